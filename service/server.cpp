#include "server.h"

#include <chrono>

#include <httplib.h>
#include <sys/socket.h>

#include "auth.h"
#include "connections.h"
#include "playbook_store.h"
#include "routes.h"
#include "store.h"
#include "user_store.h"

namespace service {

Server::Server(ServiceConfig config) : m_config(std::move(config)) {}

Server::~Server() {
    stop();
}

bool Server::start(QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (m_config.database.isEmpty()) m_config.database = defaultDatabasePath();
    if (m_config.appIds.isEmpty()) return fail(QStringLiteral("no application key is configured"));
    m_store = std::make_unique<Store>(m_config.database);
    QString why;
    if (!m_store->open(&why)) return fail(QStringLiteral("cannot open the database: ") + why);
    m_hasher = std::make_unique<PasswordHasher>(m_config.passwordHashing.toStdString());
    m_users = std::make_unique<UserStore>(*m_store, *m_hasher, m_config);
    m_playbooks = std::make_unique<PlaybookStore>(*m_store, *m_users, body::limitsOf(m_config));
    m_routes = std::make_unique<Routes>(m_config, *m_users, *m_playbooks);

    ConnectionLimits limits;
    limits.workers = std::max(2, m_config.threads);
    limits.headerTime = std::chrono::seconds(std::max(1, m_config.headerSeconds));
    limits.bodyTime = std::chrono::seconds(std::max(1, m_config.bodySeconds));
    limits.idleTime = std::chrono::seconds(std::max(1, m_config.idleSeconds));
    limits.maxPerAddress = std::max(0, m_config.maxConnectionsPerAddress);
    // Chunk sizes and line ends come on top of the body itself.
    limits.maxBodyBytes = 2 * m_config.maxBodyBytes + 64 * 1024;
    auto http = std::make_unique<ConnectionServer>(limits);
    if (!m_config.tlsCert.isEmpty() || !m_config.tlsKey.isEmpty()) {
        if (!http->useTls(m_config.tlsCert.toStdString(), m_config.tlsKey.toStdString()))
            return fail(QStringLiteral("the TLS certificate or key is not usable"));
    }
    m_http = std::move(http);
    // Bodies with a length are refused before they are read; chunked ones as they arrive.
    m_http->set_payload_max_length(m_config.maxBodyBytes);
    m_routes->install(*m_http);
    // The library's default options set SO_REUSEPORT, with which a second instance binds a port
    // the first one listens on and the kernel splits the connections between them. Only
    // SO_REUSEADDR: a restart may take a port whose old connections wait out TIME_WAIT, and a
    // port something listens on is refused. The library listens with a backlog of 5: fifty
    // coaches connecting at once would see connections reset, so the listening socket is kept
    // to widen its queue after binding.
    m_http->set_socket_options([this](socket_t sock) {
        const int on = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        m_listening = int(sock);
    });

    const std::string host = m_config.host.toStdString();
    if (m_config.port == 0) {
        m_port = m_http->bind_to_any_port(host);
        if (m_port <= 0) return fail(QStringLiteral("cannot listen on ") + m_config.host);
    } else {
        if (!m_http->bind_to_port(host, m_config.port))
            return fail(
                QStringLiteral("cannot listen on %1:%2").arg(m_config.host).arg(m_config.port));
        m_port = m_config.port;
    }
    if (m_listening >= 0) ::listen(m_listening, SOMAXCONN);
    m_thread = std::thread([this] {
        m_http->listen_after_bind();
        m_ended = true;
    });
    // stop() is only heard once the accept loop runs.
    while (!m_http->is_running() && !m_ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void Server::stop() {
    if (m_http) m_http->stop();
    if (m_thread.joinable()) m_thread.join();
}

QString Server::baseUrl() const {
    const bool tls = !m_config.tlsCert.isEmpty();
    QString host = m_config.host;
    if (host.contains(QLatin1Char(':'))) host = QLatin1Char('[') + host + QLatin1Char(']');
    return QStringLiteral("%1://%2:%3/api/")
        .arg(tls ? QStringLiteral("https") : QStringLiteral("http"), host)
        .arg(m_port);
}

}  // namespace service
