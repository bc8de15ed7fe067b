#include "routes.h"

#include <chrono>
#include <cstdio>

#include <httplib.h>

#include "api_error.h"

namespace service {
namespace {

using httplib::Request;
using httplib::Response;

constexpr const char* kJson = "application/json; charset=utf-8";

void sendError(Response& res, int status, const std::string& code, const std::string& message) {
    res.status = status;
    res.set_content(Json{{"code", code}, {"message", message}}.dump(), kJson);
}

void sendJson(Response& res, const Json& body, int status = 200) {
    res.status = status;
    res.set_content(body.dump(), kJson);
}

void sendText(Response& res, std::string body, int status = 200) {
    res.status = status;
    res.set_content(std::move(body), kJson);
}

Json bodyOf(const Request& req) {
    Json body = Json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        throw ApiError::badRequest("The body must be a JSON object.");
    return body;
}

qint64 idOf(const Request& req) {
    bool ok = false;
    const qint64 id = QString::fromStdString(req.matches[1].str()).toLongLong(&ok);
    if (!ok) throw ApiError::notFound();
    return id;
}

std::string tokenOf(const Request& req) {
    return req.get_header_value("Vantrel-Session-Id");
}

QString param(const Request& req, const char* key) {
    return QString::fromStdString(req.get_param_value(key));
}

// Failures of the service itself are logged without anything the request carried.
template <typename Handler>
httplib::Server::Handler guarded(Handler handler) {
    return [handler](const Request& req, Response& res) {
        try {
            handler(req, res);
        } catch (const ApiError& e) {
            sendError(res, e.status(), e.code(), e.what());
        } catch (const Json::exception&) {
            sendError(res, 400, "BadRequestError", "The request holds a value of the wrong type.");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "(E) %s %s failed: %s\n", req.method.c_str(), req.path.c_str(),
                         e.what());
            sendError(res, 500, "InternalServerError", "The service could not do that.");
        }
    };
}

const char* codeOfStatus(int status) {
    switch (status) {
        case 400:
            return "BadRequestError";
        case 401:
            return "UnauthorizedError";
        case 403:
            return "ForbiddenError";
        case 404:
            return "NotFoundError";
        case 413:
            return "PayloadTooLargeError";
        default:
            return "ServerError";
    }
}

}  // namespace

Routes::Routes(const ServiceConfig& config, UserStore& users, PlaybookStore& playbooks)
    : m_config(config), m_users(users), m_playbooks(playbooks) {}

void Routes::install(httplib::Server& http) {
    http.set_pre_routing_handler([this](const Request& req, Response& res) {
        if (req.path.rfind("/api/", 0) != 0) return httplib::Server::HandlerResponse::Unhandled;
        const QString appId =
            QString::fromStdString(req.get_header_value("Vantrel-Application-Id"));
        if (appId.isEmpty() || !m_config.appIds.contains(appId)) {
            sendError(res, 400, "InvalidApplicationError", "Unknown application.");
            return httplib::Server::HandlerResponse::Handled;
        }
        const std::string version = req.get_header_value("Accept-Version");
        if (!version.empty() && version != "2.0.0") {
            sendError(res, 400, "UnsupportedVersionError", "This service speaks version 2.0.0.");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_error_handler([](const Request&, Response& res) {
        if (res.body.empty())
            sendError(res, res.status, codeOfStatus(res.status), "The request was refused.");
    });
    if (m_config.accessLog) {
        // The path only: log-in carries the password in its query.
        http.set_logger([](const Request& req, const Response& res) {
            std::fprintf(stderr, "(I) %s %s %d\n", req.method.c_str(), req.path.c_str(),
                         res.status);
        });
    }

    http.Get("/api/users", guarded([this](const Request& req, Response& res) {
                 if (req.has_param("password")) {
                     const QString username = param(req, "username");
                     const bool byEmail = username.isEmpty();
                     sendJson(res, m_users.login(byEmail ? param(req, "email") : username, byEmail,
                                                 req.get_param_value("password"),
                                                 QString::fromStdString(req.remote_addr)));
                     return;
                 }
                 m_users.authenticate(tokenOf(req));
                 if (!req.has_param("where"))
                     throw ApiError::badRequest("Say where or how to log in.");
                 const Json where = Json::parse(req.get_param_value("where"), nullptr, false);
                 if (!where.is_object()) throw ApiError::badRequest("where must be a JSON object.");
                 if (where.contains("email")) {
                     sendJson(res, m_users.find(QStringLiteral("email"),
                                                jsonutil::text(where, "email")));
                 } else if (where.contains("username")) {
                     sendJson(res, m_users.find(QStringLiteral("username"),
                                                jsonutil::text(where, "username")));
                 } else {
                     throw ApiError::badRequest("where names email or username.");
                 }
             }));
    http.Post("/api/users", guarded([this](const Request& req, Response& res) {
                  sendJson(res, m_users.registerUser(bodyOf(req)), 201);
              }));
    http.Delete("/api/users/session", guarded([this](const Request& req, Response& res) {
                    m_users.authenticate(tokenOf(req));
                    m_users.logout(tokenOf(req));
                    sendJson(res, Json::object());
                }));
    http.Get(R"(/api/users/(\d+))", guarded([this](const Request& req, Response& res) {
                 const SessionUser user = m_users.authenticate(tokenOf(req));
                 bool withTeam = false;
                 if (req.has_param("include")) {
                     const Json include =
                         Json::parse(req.get_param_value("include"), nullptr, false);
                     if (!include.is_array())
                         throw ApiError::badRequest("include must be a JSON list.");
                     for (const Json& item : include) withTeam = withTeam || item == "team";
                 }
                 sendJson(res, m_users.info(user, idOf(req), withTeam));
             }));

    http.Get("/api/playbooks", guarded([this](const Request& req, Response& res) {
                 sendJson(res, m_playbooks.list(m_users.authenticate(tokenOf(req))));
             }));
    http.Post("/api/playbooks", guarded([this](const Request& req, Response& res) {
                  const SessionUser user = m_users.authenticate(tokenOf(req));
                  sendText(res, m_playbooks.create(user, bodyOf(req)), 201);
              }));
    http.Get(R"(/api/playbooks/(\d+))", guarded([this](const Request& req, Response& res) {
                 const SessionUser user = m_users.authenticate(tokenOf(req));
                 sendText(res, m_playbooks.get(user, idOf(req)));
             }));
    http.Put(R"(/api/playbooks/(\d+))", guarded([this](const Request& req, Response& res) {
                 const SessionUser user = m_users.authenticate(tokenOf(req));
                 sendText(res, m_playbooks.update(user, idOf(req), bodyOf(req)));
             }));
    http.Delete(R"(/api/playbooks/(\d+))", guarded([this](const Request& req, Response& res) {
                    const SessionUser user = m_users.authenticate(tokenOf(req));
                    const qint64 id = idOf(req);
                    m_playbooks.remove(user, id);
                    sendJson(res, {{"id", id}});
                }));
}

}  // namespace service
