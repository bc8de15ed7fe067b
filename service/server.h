// One running vantrel-network: owns the database, the stores and the HTTP server, which
// listens on its own thread. Tests and the app's sync tests start it in-process on port 0.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include <QString>

#include "service_config.h"

namespace httplib {
class Server;
}

namespace service {

class Store;
class PasswordHasher;
class UserStore;
class PlaybookStore;
class Routes;

class Server {
public:
    explicit Server(ServiceConfig config);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the database, binds (port 0: any free port) and serves. False with `error`.
    bool start(QString* error);
    void stop();

    int port() const { return m_port; }
    // "http://HOST:PORT/api/" (https with a certificate).
    QString baseUrl() const;
    UserStore& users() { return *m_users; }
    const ServiceConfig& config() const { return m_config; }

private:
    ServiceConfig m_config;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<PasswordHasher> m_hasher;
    std::unique_ptr<UserStore> m_users;
    std::unique_ptr<PlaybookStore> m_playbooks;
    std::unique_ptr<Routes> m_routes;
    std::unique_ptr<httplib::Server> m_http;
    std::thread m_thread;
    std::atomic<bool> m_ended{false};
    int m_port = 0;
    int m_listening = -1;
};

}  // namespace service
