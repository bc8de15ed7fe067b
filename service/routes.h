// The HTTP face of the service: checks the application key and the session of each request,
// hands it to the user and playbook stores and writes their answers or errors as JSON.
// Borrows the config and the stores from the Server.
#pragma once

#include "playbook_store.h"
#include "service_config.h"
#include "user_store.h"

namespace httplib {
class Server;
}

namespace service {

class Routes {
public:
    Routes(const ServiceConfig& config, UserStore& users, PlaybookStore& playbooks);
    void install(httplib::Server& http);

private:
    const ServiceConfig& m_config;
    UserStore& m_users;
    PlaybookStore& m_playbooks;
};

}  // namespace service
