/*
 * Answers the HTTP requests of the API by calling the user and playbook stores. install registers
 * a check that runs ahead of the routes, then the routes themselves; their handlers run inside
 * answer, which turns what they throw into a JSON error. Handlers of requests with a body get a
 * function that reads it, so they can check the session first. A body refused or left unread makes
 * the connection close after the answer. The handlers hold this, so the Routes object must live as
 * long as the server may call them.
 */
#include "routes.h"

#include <cstdio>
#include <functional>

#include <httplib.h>

#include "api_error.h"
#include "connections.h"
#include "request_body.h"

namespace service {
namespace {

using httplib::Request;
using httplib::Response;

constexpr const char* kJson = "application/json; charset=utf-8";

// Sets both status and content, so it replaces whatever answer a handler had begun before it
// threw.
void sendError(Response& res, int status, const std::string& code, const std::string& message) {
    res.status = status;
    res.set_content(Json{{"code", code}, {"message", message}}.dump(), kJson);
}

void sendJson(Response& res, const Json& body, int status = 200) {
    res.status = status;
    res.set_content(body.dump(), kJson);
}

// For bodies that are JSON text already, as the playbook store returns them: they go out without
// being parsed and written again.
void sendText(Response& res, std::string body, int status = 200) {
    res.status = status;
    res.set_content(std::move(body), kJson);
}

ApiError tooLarge(size_t maxBytes) {
    return {413, "PayloadTooLargeError",
            "The body is larger than " + std::to_string(maxBytes) + " bytes."};
}

// The body as it arrives, refused as soon as it passes `maxBytes` however it is framed. What is
// left unread of a refused body would be taken for the next request: the connection closes.
std::string readBody(const Request& req, Response& res, const httplib::ContentReader& reader,
                     size_t maxBytes) {
    // Chunks announce no total length, so for them only the count kept while reading can enforce
    // the limit.
    const bool chunked = req.has_header("Transfer-Encoding");
    // A request with neither a length nor chunks has no body.
    if (!chunked && !req.has_header("Content-Length")) return {};
    // A declared length is refused before anything is read. The limit itself is allowed: with
    // maxBytes 1000, a length of 1000 passes and 1001 does not.
    if (!chunked && req.get_header_value<uint64_t>("Content-Length") > maxBytes) {
        connection::closeAfterAnswer(res);
        throw tooLarge(maxBytes);
    }
    std::string text;
    bool over = false;
    const bool complete = reader([&](const char* data, size_t size) {
        // Checked before appending, so text never grows past maxBytes. With a limit of 10 and 8
        // bytes held, a piece of 3 makes 11: it is dropped, and returning false stops the reader.
        over = text.size() + size > maxBytes;
        if (!over) text.append(data, size);
        return !over;
    });
    if (complete) return text;
    connection::closeAfterAnswer(res);
    // The reader also reports failure when the callback stopped it, so the size must be ruled out
    // before a timeout or a broken body is blamed.
    if (over) throw tooLarge(maxBytes);
    if (connection::timedOut())
        throw ApiError(408, "RequestTimeoutError", "The body did not arrive in time.");
    throw ApiError::badRequest("The body could not be read.");
}

// A query value holding JSON.
Json queryJson(const Request& req, const char* key) {
    // Text that is no JSON, or nests too deep, becomes null. The callers test for an object or a
    // list, which null fails, so it ends as their 400.
    return body::parseValue(req.get_param_value(key)).value_or(Json());
}

// Needs a route whose pattern captures the id as its first group. The pattern admits digits of any
// length; 9223372036854775808 is one too many for qint64 and is answered as not found.
qint64 idOf(const Request& req) {
    bool ok = false;
    const qint64 id = QString::fromStdString(req.matches[1].str()).toLongLong(&ok);
    if (!ok) throw ApiError::notFound();
    return id;
}

// The key a client gives a change set (Vantrel-Upload-Id): up to 128 visible ASCII characters.
std::string uploadIdOf(const Request& req) {
    const std::string key = req.get_header_value("Vantrel-Upload-Id");
    // An absent header gives an empty key, which passes. Bytes above 127 fail whether char is
    // signed or not: they are either negative or not below 127.
    if (key.size() > 128 ||
        !std::all_of(key.begin(), key.end(), [](char c) { return c > ' ' && c < 127; }))
        throw ApiError::badRequest("Vantrel-Upload-Id must be up to 128 visible characters.");
    return key;
}

std::string tokenOf(const Request& req) {
    return req.get_header_value("Vantrel-Session-Id");
}

// Whether a Prefer header asks for "return=minimal" among its preferences.
bool prefersMinimal(const Request& req) {
    // The header may be repeated and each line may list several preferences, so "respond-async,
    // Return=Minimal" counts as well.
    const auto [from, to] = req.headers.equal_range("Prefer");
    for (auto it = from; it != to; ++it)
        for (const QString& preference : QString::fromStdString(it->second).split(QLatin1Char(',')))
            if (preference.trimmed().compare(QLatin1String("return=minimal"),
                                             Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

// An absent parameter gives an empty string; where the difference matters, the caller has to ask
// has_param.
QString param(const Request& req, const char* key) {
    return QString::fromStdString(req.get_param_value(key));
}

// Failures of the service itself are logged without anything the request carried.
template <typename Handler>
void answer(const Request& req, Response& res, Handler&& handler) {
    // Json::exception derives from std::exception, so it has to be caught ahead of it; otherwise a
    // value of the wrong type would be answered with 500 instead of 400.
    try {
        handler();
    } catch (const ApiError& e) {
        sendError(res, e.status(), e.code(), e.what());
    } catch (const Json::exception&) {
        sendError(res, 400, "BadRequestError", "The request holds a value of the wrong type.");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "(E) %s %s failed: %s\n", req.method.c_str(), req.path.c_str(),
                     e.what());
        // The client gets a fixed sentence; the text of the exception goes to the log only.
        sendError(res, 500, "InternalServerError", "The service could not do that.");
    }
}

// The handler is copied into the returned function because it is called long after guarded has
// returned.
template <typename Handler>
httplib::Server::Handler guarded(Handler handler) {
    return [handler](const Request& req, Response& res) {
        answer(req, res, [&] { handler(req, res); });
    };
}

using BodyText = std::function<std::string()>;

// The same for a request with a body: the handler reads its text when it needs it (after the
// session is checked). A body left unread would be taken for the next request.
template <typename Handler>
httplib::Server::HandlerWithContentReader guardedWithBody(size_t maxBytes, Handler handler) {
    return [maxBytes, handler](const Request& req, Response& res,
                               const httplib::ContentReader& reader) {
        bool read = false;
        // Refers to locals of this call, so a handler must not keep it. It consumes the
        // connection's input and can therefore deliver the body only once.
        const BodyText text = [&] {
            // Set before reading: if readBody fails, it has already asked for the connection to
            // close itself.
            read = true;
            return readBody(req, res, reader, maxBytes);
        };
        answer(req, res, [&] { handler(req, res, text); });
        // Reached after a failed handler too, since answer catches its exceptions. It covers a
        // body nobody asked for, as when the session check throws first; a length of 0 leaves
        // nothing behind.
        if (!read && (req.has_header("Transfer-Encoding") ||
                      req.get_header_value<uint64_t>("Content-Length") > 0))
            connection::closeAfterAnswer(res);
    };
}

// The code of an answer the library made itself (every code here is in the API reference).
const char* codeOfStatus(int status) {
    switch (status) {
        case 401:
            return "UnauthorizedError";
        case 403:
            return "ForbiddenError";
        case 404:
            return "NotFoundError";
        case 408:
            return "RequestTimeoutError";
        case 413:
            return "PayloadTooLargeError";
        case 414:
            return "UriTooLongError";
        case 415:
            return "UnsupportedMediaTypeError";
        case 416:
            return "RangeNotSatisfiableError";
        case 429:
            return "TooManyRequestsError";
        // Statuses not listed fall back on their class: 405 becomes BadRequestError, 501
        // InternalServerError.
        default:
            return status < 500 ? "BadRequestError" : "InternalServerError";
    }
}

}  // namespace

Routes::Routes(const ServiceConfig& config, UserStore& users, PlaybookStore& playbooks)
    : m_config(config), m_users(users), m_playbooks(playbooks) {}

void Routes::install(httplib::Server& http) {
    // Runs before a route is chosen and before the body is read. Handled sends the answer as it
    // stands, Unhandled lets the request go on to the routes.
    http.set_pre_routing_handler([this](const Request& req, Response& res) {
        // Decoded before a handler could count it, a compressed body has no size limit; and a
        // transfer coding the library does not read would be read to the connection's end.
        const QString encoding = QString::fromStdString(req.get_header_value("Content-Encoding"));
        const QString transfer = QString::fromStdString(req.get_header_value("Transfer-Encoding"));
        // The whole header value is compared, so a list such as "gzip, chunked" is refused as
        // well.
        if ((!encoding.isEmpty() &&
             encoding.compare(QLatin1String("identity"), Qt::CaseInsensitive) != 0) ||
            (!transfer.isEmpty() &&
             transfer.compare(QLatin1String("chunked"), Qt::CaseInsensitive) != 0)) {
            connection::closeAfterAnswer(res);
            sendError(res, 415, "UnsupportedMediaTypeError",
                      "Bodies are taken uncompressed, whole or in chunks.");
            return httplib::Server::HandlerResponse::Handled;
        }
        // Tests whether the path starts with /api/, as all routes installed below do. Other paths
        // skip the application and version checks, but not the one on codings above.
        if (req.path.rfind("/api/", 0) != 0) return httplib::Server::HandlerResponse::Unhandled;
        const QString appId =
            QString::fromStdString(req.get_header_value("Vantrel-Application-Id"));
        if (appId.isEmpty() || !m_config.appIds.contains(appId)) {
            connection::closeAfterAnswer(res);  // the body, if any, is not read
            sendError(res, 400, "InvalidApplicationError", "Unknown application.");
            return httplib::Server::HandlerResponse::Handled;
        }
        const std::string version = req.get_header_value("Accept-Version");
        // A client that names no version is accepted; one that does must match exactly, so "2.0"
        // is refused.
        if (!version.empty() && version != "2.0.0") {
            connection::closeAfterAnswer(res);
            sendError(res, 400, "UnsupportedVersionError", "This service speaks version 2.0.0.");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_error_handler([](const Request&, Response& res) {
        // The server calls this for error answers of the handlers too. Theirs already have a body
        // and must keep it; only the library's own, such as 404 for an unknown path, are filled in
        // here.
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
                 // With a password this is a log-in, which cannot ask for a session; without one
                 // it is a search for a user and does.
                 if (req.has_param("password")) {
                     const QString username = param(req, "username");
                     // A username takes precedence: the email is used only when the username is
                     // absent or empty.
                     const bool byEmail = username.isEmpty();
                     sendJson(res, m_users.login(byEmail ? param(req, "email") : username, byEmail,
                                                 req.get_param_value("password"),
                                                 QString::fromStdString(req.remote_addr)));
                     return;
                 }
                 m_users.authenticate(tokenOf(req));
                 if (!req.has_param("where"))
                     throw ApiError::badRequest("Say where or how to log in.");
                 const Json where = queryJson(req, "where");
                 if (!where.is_object()) throw ApiError::badRequest("where must be a JSON object.");
                 // When both are given, email decides and username is ignored.
                 const char* field = where.contains("email")      ? "email"
                                     : where.contains("username") ? "username"
                                                                  : nullptr;
                 // The null test must come first, and where is const, so indexing it is allowed
                 // only for a field known to be there.
                 if (!field || !where[field].is_string())
                     throw ApiError::badRequest("where names an email or a username as text.");
                 sendJson(res,
                          m_users.find(QString::fromLatin1(field), jsonutil::text(where, field)));
             }));
    // Worked out once and copied into the handlers, whereas the application ids are looked up in
    // m_config at each request.
    const body::Limits limits = body::limitsOf(m_config);
    http.Post("/api/users",
              guardedWithBody(limits.maxBytes, [this, limits](const Request&, Response& res,
                                                              const BodyText& text) {
                  // No session is asked for here. The body is parsed in full before registerUser
                  // is called, so a refused one never reaches the store.
                  sendJson(res, m_users.registerUser(body::parseObject(text(), limits)), 201);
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
                     const Json include = queryJson(req, "include");
                     if (!include.is_array())
                         throw ApiError::badRequest("include must be a JSON list.");
                     // Other entries are ignored, whatever their type: ["team", 5] sets withTeam,
                     // ["x"] leaves it false.
                     for (const Json& item : include) withTeam = withTeam || item == "team";
                 }
                 sendJson(res, m_users.info(user, idOf(req), withTeam));
             }));

    http.Get("/api/playbooks", guarded([this](const Request& req, Response& res) {
                 sendJson(res, m_playbooks.list(m_users.authenticate(tokenOf(req))));
             }));
    http.Post("/api/playbooks",
              guardedWithBody(limits.maxBytes, [this, limits](const Request& req, Response& res,
                                                              const BodyText& text) {
                  // Comes before text(), so a request whose session is refused does not get its
                  // body read.
                  const SessionUser user = m_users.authenticate(tokenOf(req));
                  sendText(res, m_playbooks.create(user, body::parseObject(text(), limits)), 201);
              }));
    http.Get(R"(/api/playbooks/(\d+))", guarded([this](const Request& req, Response& res) {
                 const SessionUser user = m_users.authenticate(tokenOf(req));
                 sendText(res, m_playbooks.get(user, idOf(req)));
             }));
    http.Put(R"(/api/playbooks/(\d+))",
             guardedWithBody(limits.maxBytes, [this, limits](const Request& req, Response& res,
                                                             const BodyText& text) {
                 const auto caller = [&] { return m_users.authenticate(tokenOf(req)); };
                 const auto upload = [&] {
                     // Read ahead of the body, so a malformed key is refused without waiting for
                     // the upload.
                     const std::string uploadId = uploadIdOf(req);
                     return PlaybookStore::Upload{body::parseObject(text(), limits), uploadId};
                 };
                 // Also settled before the body is read: an id out of range is refused at once.
                 const qint64 id = idOf(req);
                 // "Prefer: return=minimal" (RFC 7240): the client reads only id and updatedAt,
                 // so the playbook itself is not assembled and sent back.
                 const bool minimal = prefersMinimal(req);
                 if (minimal) res.set_header("Preference-Applied", "return=minimal");
                 // A body already received is read inside the merge's snapshot, together with
                 // the session check; one still to come is waited for before any snapshot.
                 if (connection::bodyReceived(req)) {
                     sendText(res, m_playbooks.update(caller, id, upload, minimal));
                     return;
                 }
                 // The order matters: the session is checked before the service waits for a body
                 // that may be slow to arrive.
                 const SessionUser user = caller();
                 PlaybookStore::Upload received = upload();
                 // update takes functions in both cases; here they only hand over what is at hand.
                 // received is moved out, so its function can give the upload only once.
                 sendText(res, m_playbooks.update([&] { return user; }, id,
                                                  [&] { return std::move(received); }, minimal));
             }));
    http.Delete(R"(/api/playbooks/(\d+))", guarded([this](const Request& req, Response& res) {
                    const SessionUser user = m_users.authenticate(tokenOf(req));
                    const qint64 id = idOf(req);
                    m_playbooks.remove(user, id);
                    // The braces make an object, not a list: removing playbook 7 answers {"id":7}.
                    sendJson(res, {{"id", id}});
                }));
}

}  // namespace service
