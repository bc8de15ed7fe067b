/*
 * Sends the service's requests and turns every answer into one kind of JSON record, which the
 * callback receives. The public calls build an address and parameters and go through rawRequest()
 * to send(); finished replies pass through handleFinished() into the queue m_finished, which
 * deliverFinished() empties in order. Bulk downloads use a DownloadPool instead, but their
 * outcomes become the same records. networkSession is shared state: login and registration fill
 * it, answers set its offline flag, and its token goes into the headers of later requests. The end
 * point must end in a slash, because paths are appended to it directly.
 */
#include "network/vantrel_network.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <stdexcept>

#include "document/document_shape.h"
#include "network/download_pool.h"
#include "network/form.h"
#include "shell/debug.h"

namespace {

const QString kPrefix = QStringLiteral("(E) Vantrel Network - ");
// The status in a record for which no HTTP status is known: a refused or failed request, or
// progress before the answer's headers have come.
constexpr int kNoConnection = 113;
// Used for single requests and for the download pool alike, so both give up on a silent server
// after 60 seconds.
constexpr int kTransferTimeoutMs = 60000;
// Bodies from this size on (whole playbooks) are parsed off the app's thread.
constexpr qsizetype kParseAsideBytes = 32 * 1024;

// Answers are outside input too: read within the document reader's nesting limit, so that no
// answer can exhaust the stack of whatever copies or writes it later.
Json parseBody(const QByteArray& text) {
    // Unreadable text becomes a discarded value instead of an exception; the callers test for it
    // and put false into the record's data.
    std::optional<Json> parsed = document::parseJson(text);
    return parsed ? std::move(*parsed) : Json(Json::value_t::discarded);
}

// The starting point of every record. All the keys must be here, because callbacks read them with
// [] on a const Json, which is undefined for a missing key. With success and error both left false
// the record is a progress record, neither a success nor a failure.
Json record(const QString& action) {
    return Json{{"action", action.toStdString()},
                {"data", false},
                {"success", false},
                {"status", kNoConnection},
                {"error", false},
                {"message", false},
                {"current", 0},
                {"total", 0}};
}

// Errors below 200 are transport failures; the others come from an HTTP status.
bool isNetworkError(QNetworkReply* reply) {
    // Qt's codes for HTTP refusals start above 200: a 404 arrives as error 203 with a valid status
    // and is an answer. A connection closed halfway through a body has error 2 and counts as a
    // network error even though the status 200 had already come.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto code = reply->error();
    return !status.isValid() || (code != QNetworkReply::NoError && code < 200);
}

QString statusLine(int status, const QUrl& url) {
    switch (status) {
        case 400:
            return QStringLiteral("rawRequest Error - Server returned 400: Bad Request");
        case 401:
            return QStringLiteral("rawRequest Error - Server returned 401: Unauthorized");
        case 403:
            return QStringLiteral("rawRequest Error - Server returned 403: Forbidden");
        case 404:
            // The query may hold a password: it never reaches the log.
            return QStringLiteral("rawRequest Error - Server returned 404: File not found: ") +
                   url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
        case 409:
            return QStringLiteral("rawRequest Error - Server returned 409: Conflict");
        default:
            return QStringLiteral("rawRequest Error - Server returned unhandled error: ") +
                   QString::number(status);
    }
}

bool isLoopback(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// An answer outside 200-299: the service's code and message, else the HTTP status, so that the
// caller sees a failure either way.
void takeRefusal(Json& result, int status, const QByteArray& text) {
    Json decoded = parseBody(text);
    // A body such as {"code": 12, "message": "full"} gives error 12 and message "full". An
    // unreadable body, or one without a code, with status 500 gives error 500 and leaves message
    // false. success stays false in both cases, as record() set it.
    if (decoded.is_object() && decoded.contains("code")) {
        result["error"] = decoded["code"];
        result["message"] = decoded.value("message", Json(false));
    } else {
        result["error"] = status;
    }
}

// The debug lines of a final answer.
void logAnswer(bool networkError, int status, const QUrl& url, const QByteArray& text) {
    // A status below 400 prints nothing, so successful answers leave no line in the log.
    if (networkError) {
        debug::consolePrint(kPrefix +
                            QStringLiteral("rawRequest Function Error - network connection "
                                           "problem"));
    } else if (status >= 400) {
        debug::consolePrint(kPrefix + statusLine(status, url));
        if (!text.isEmpty())
            debug::consolePrint(kPrefix + QStringLiteral("The Error Message was: ") +
                                QString::fromUtf8(text));
    }
}

QString queryText(const Json& value) {
    // Strings go in without the quotes that dump() would add; other values are written as JSON, so
    // 5 becomes "5" and an array becomes its JSON text.
    return value.is_string() ? QString::fromStdString(value.get<std::string>())
                             : QString::fromStdString(value.dump());
}

bool nonEmptyText(const Json& record, const char* key) {
    // False also for a key that is present but holds an empty string or another type, which lets
    // login() fall back to the e-mail address.
    const auto it = record.find(key);
    return it != record.end() && it->is_string() && !it->get<std::string>().empty();
}

}  // namespace

// Every environment except exactly "development" counts as production, so a missing or misspelt
// setting gets the strict HTTPS rule. The network manager is a child of this object and goes with
// it.
VantrelNetwork::VantrelNetwork(const AppConfig& config, QObject* parent)
    : QObject(parent),
      m_endPoint(config.api.endPoint),
      m_appId(config.api.appId),
      m_production(config.environment != QStringLiteral("development")),
      m_debug(debug::getDebugMode()),
      m_manager(new QNetworkAccessManager(this)) {}

VantrelNetwork::~VantrelNetwork() = default;

bool VantrelNetwork::allowed(const QUrl& url) const {
    // The password and the token travel in every request: production speaks HTTPS only.
    if (!m_production) return true;
    // Loopback hosts are let through without HTTPS because such a request does not leave the
    // machine.
    return url.scheme() == QStringLiteral("https") || isLoopback(url.host());
}

// Built anew for each request, so a token received by a login is carried from the next request on.
// Before that, and after logout(), the session header is left out altogether.
QList<std::pair<QByteArray, QByteArray>> VantrelNetwork::commonHeaders() const {
    QList<std::pair<QByteArray, QByteArray>> headers{{"Vantrel-Application-Id", m_appId.toUtf8()},
                                                     {"Accept-Version", "2.0.0"},
                                                     {"Accept", "application/json"}};
    if (!networkSession.sessionToken.isEmpty())
        headers.append(std::pair<QByteArray, QByteArray>("Vantrel-Session-Id",
                                                         networkSession.sessionToken.toUtf8()));
    return headers;
}

// The common way for calls that want progress records: the callback may run several times, with
// progress first and the final record last. Callers tell them apart with isSuccess() and
// isFailure(), which are both false for progress.
void VantrelNetwork::rawRequest(const QString& method, const Json& url, const Json& parameters,
                                const QString& action, Callback callback,
                                const QList<std::pair<QByteArray, QByteArray>>& headers) {
    send(method, url, parameters, action, std::move(callback), nullptr, true, {}, headers);
}

// Checks the request, sends it and connects the reply to the handlers. A wrong method or address
// type is a caller's mistake and throws before anything is sent; whatever goes wrong later arrives
// through the callback. GET parameters become the query, POST and PUT parameters the JSON body,
// and those of DELETE are ignored.
void VantrelNetwork::send(const QString& method, const Json& url, const Json& parameters,
                          const QString& action, Callback callback, Prepare prepare, bool progress,
                          std::function<void()> answered,
                          const QList<std::pair<QByteArray, QByteArray>>& headers) {
    static const QStringList kMethods = {QStringLiteral("DELETE"), QStringLiteral("GET"),
                                         QStringLiteral("POST"), QStringLiteral("PUT")};
    if (!kMethods.contains(method))
        throw std::logic_error(QStringLiteral("(E) The method parameter must be one of %1")
                                   .arg(kMethods.join(QStringLiteral(", ")))
                                   .toStdString());
    if (!url.is_string()) throw std::logic_error("(E) The url parameter must be a string");

    QUrl address(QString::fromStdString(url.get<std::string>()));
    const bool hasBody = method == QStringLiteral("POST") || method == QStringLiteral("PUT");
    // With no parameters a query already in the address is kept; otherwise setQuery() replaces it.
    // A value "a+b&c" travels as "a%2Bb%26c", so it can neither turn into a blank nor split into
    // two items.
    if (method == QStringLiteral("GET") && parameters.is_object() && !parameters.empty()) {
        QUrlQuery query;
        // Every reserved character of a query component is encoded, so values come back whole.
        for (const auto& [key, value] : parameters.items())
            query.addQueryItem(QString::fromStdString(key),
                               QString::fromLatin1(QUrl::toPercentEncoding(queryText(value))));
        address.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    }

    if (!allowed(address)) {
        // The refusal is delivered from the event loop, so the callback runs after send() has
        // returned, as it does for a real answer. With this as context the call is dropped if the
        // client is destroyed first. The record keeps status 113 and has error true, which makes
        // it a failure for isFailure().
        QTimer::singleShot(0, this, [this, action, callback] {
            networkSession.offline = true;
            Json result = record(action);
            result["error"] = true;
            result["message"] = "Vantrel Network is reached over HTTPS only";
            debug::consolePrint(kPrefix + QStringLiteral("refused a request without HTTPS"));
            if (callback) callback(result);
        });
        return;
    }

    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    for (const auto& [name, value] : commonHeaders()) request.setRawHeader(name, value);
    // The timeout runs while no bytes move and not over the whole transfer, so a large playbook on
    // a slow line may take longer than a minute.
    request.setTransferTimeout(kTransferTimeoutMs);
    // Callers read only the id and the time of an update's answer: the service need not
    // assemble and send the whole playbook back.
    if (action == QStringLiteral("update")) request.setRawHeader("Prefer", "return=minimal");
    // Set last, so that a caller's header replaces a common one of the same name.
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);

    QByteArray body;
    // A null parameter value is sent as "{}", so a POST or PUT has a JSON object as its body even
    // when the caller has nothing to say.
    if (hasBody) {
        body =
            QByteArray::fromStdString((parameters.is_null() ? Json::object() : parameters).dump());
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    }
    QNetworkReply* reply = hasBody ? m_manager->sendCustomRequest(request, method.toLatin1(), body)
                                   : m_manager->sendCustomRequest(request, method.toLatin1());
    // Raised once per reply and lowered in the finished handler; refused requests return earlier
    // and are not counted.
    ++m_inFlight;
    if (!progress) {
        // No progress records: the reply's chunks wake nobody on the app's thread.
    } else if (hasBody) {
        connect(reply, &QNetworkReply::uploadProgress, this,
                [this, reply, action, callback](qint64 sent, qint64 total) {
                    handleEvent(reply, action, callback, sent, total);
                });
    } else if (method == QStringLiteral("GET")) {
        connect(reply, &QNetworkReply::downloadProgress, this,
                [this, reply, action, callback](qint64 received, qint64 total) {
                    handleEvent(reply, action, callback, received, total);
                });
    }
    // The reply is only marked for deletion here and stays readable until control returns to the
    // event loop, so handleFinished() can still take its body. The count goes down before
    // answered() runs, and answered() runs before the body is parsed, so a caller can start its
    // next request while this body is still being worked on.
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, action, callback, prepare = std::move(prepare),
             answered = std::move(answered)] {
                reply->deleteLater();
                --m_inFlight;
                if (answered) answered();
                handleFinished(reply, action, callback, prepare);
            });
}

void VantrelNetwork::handleEvent(QNetworkReply* reply, const QString& action,
                                 const Callback& callback, qint64 current, qint64 total) {
    // A progress event has no network error of its own.
    networkSession.offline = false;
    // An unknown size comes as -1 and gives no progress record. Events of a reply that has already
    // finished are skipped too, because handleFinished() makes the final record.
    if (total <= 0 || reply->isFinished()) return;
    if (!callback) return;
    Json result = record(action);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) result["status"] = status.toInt();
    result["current"] = current;
    result["total"] = total;
    callback(result);
}

// Builds the final record of a reply and queues it. Small bodies and refusals are decoded here at
// once; a successful body that has a prepare function, or holds 32768 bytes or more, is decoded on
// the global thread pool while its place in the queue is kept.
void VantrelNetwork::handleFinished(QNetworkReply* reply, const QString& action,
                                    const Callback& callback, const Prepare& prepare) {
    const bool networkError = isNetworkError(reply);
    networkSession.offline = networkError;
    Json result = record(action);
    result["error"] = networkError;
    // After a network error any part of the body that did arrive is ignored, so half a document is
    // never parsed.
    const QByteArray text = networkError ? QByteArray() : reply->readAll();
    int status = kNoConnection;
    if (!networkError) {
        status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result["status"] = status;
        result["current"] = text.size();
        result["total"] = text.size();
        if (status >= 200 && status <= 299 && (prepare || text.size() >= kParseAsideBytes)) {
            result["success"] = true;
            // One queued call per reply, once its body is ready; posted to the application
            // object, which outlives this client, and dropped when the client has gone.
            auto parsed = std::make_shared<Parsed>();
            QThreadPool::globalInstance()->start(
                [parsed, text, prepare, self = QPointer<VantrelNetwork>(this)] {
                    // prepare runs on a pool thread, so it must not touch the client or other
                    // objects of the app's thread. The text is captured by value and stays valid
                    // after the reply is deleted.
                    parsed->value = prepare ? prepare(text) : parseBody(text);
                    // The release store pairs with the acquire load in deliverFinished(): whoever
                    // sees done as true also sees the complete value. It must come after the value
                    // is written and before the call is posted, or that call could find the entry
                    // unfinished and nothing would wake the queue again.
                    parsed->done.store(true, std::memory_order_release);
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [self] {
                            if (self) self->deliverFinished();
                        },
                        Qt::QueuedConnection);
                });
            // The entry is queued before the posted call can run, since that call needs this same
            // thread. Returning before logAnswer() loses no log line, because only successful
            // answers come this way.
            m_finished.push_back({std::move(result), std::move(parsed), callback});
            deliverFinished();
            return;
        }
        if (status >= 200 && status <= 299) {
            Json decoded = parseBody(text);
            // An answer in 200-299 is a success even if its body cannot be read; data is then
            // false, so callers that need a record must check its type.
            result["success"] = true;
            result["data"] = decoded.is_discarded() ? Json(false) : std::move(decoded);
        } else {
            takeRefusal(result, status, text);
        }
    }
    if (m_debug) logAnswer(networkError, status, reply->url(), text);
    m_finished.push_back({std::move(result), nullptr, callback});
    deliverFinished();
}

// Hands out finished records strictly in the order in which the replies finished. If a large
// answer A is still being parsed when a small answer B finishes, B waits; the call posted for A
// then delivers both, A first.
void VantrelNetwork::deliverFinished() {
    while (!m_finished.empty() && (!m_finished.front().body ||
                                   m_finished.front().body->done.load(std::memory_order_acquire))) {
        // The entry leaves the queue before its callback runs, so a callback that leads back into
        // this method finds the next entry and not the same one again.
        Finished next = std::move(m_finished.front());
        m_finished.pop_front();
        if (next.body) {
            Json decoded = std::move(next.body->value);
            next.result["data"] = decoded.is_discarded() ? Json(false) : std::move(decoded);
        }
        if (next.callback) next.callback(next.result);
    }
}

// Copies only the fields the record has, so a partial answer keeps what the session already knows.
// The display name is taken once, while it is still empty, and later calls leave it alone. An id
// that is not an integer is ignored.
void VantrelNetwork::fillSession(const Json& user) {
    if (networkSession.displayUsername.isEmpty())
        networkSession.displayUsername = jsonutil::text(user, "username");
    if (user.contains("password")) networkSession.password = jsonutil::text(user, "password");
    if (user.contains("username")) networkSession.username = jsonutil::text(user, "username");
    if (user.contains("fullname")) networkSession.fullname = jsonutil::text(user, "fullname");
    if (user.contains("email")) networkSession.email = jsonutil::text(user, "email");
    const auto id = user.find("id");
    if (id != user.end() && id->is_number_integer()) networkSession.id = id->get<qint64>();
}

// Signs in by user name or, if that is missing or empty, by e-mail address; when both are given
// only the name is sent. Missing keys throw before any request goes out. On success the session is
// filled before the callback runs, so the callback can already send requests with the new token.
void VantrelNetwork::login(const Json& credentials, Callback callback) {
    if (!credentials.is_object())
        throw std::logic_error("(E) Vantrel Network - First argument to login must be a table");
    if (!credentials.contains("password") ||
        (!credentials.contains("username") && !credentials.contains("email")))
        throw std::logic_error("(E) Vantrel Network - Missing login credentials");
    const QString password = jsonutil::scalarText(credentials, "password");
    Json query = Json::object();
    if (nonEmptyText(credentials, "username"))
        query["username"] = credentials["username"];
    else
        query["email"] = credentials.value("email", Json(""));
    query["password"] = password;
    rawRequest(QStringLiteral("GET"), (m_endPoint + QStringLiteral("users")).toStdString(), query,
               QStringLiteral("login"), [this, password, callback](const Json& result) {
                   if (result["success"] == true) {
                       Json answer = result;
                       Json& data = answer["data"];
                       // A success may carry false as its data when the body could not be read; an
                       // empty object takes its place so that the password can be added and the
                       // session filled.
                       if (!data.is_object()) data = Json::object();
                       networkSession.sessionToken = jsonutil::text(data, "sessionToken");
                       // The password that was sent is put into the record, over any value in the
                       // answer, and fillSession() stores it from there. The callback's copy of
                       // the record therefore holds it as well.
                       data["password"] = password;
                       fillSession(data);
                       if (callback) callback(answer);
                       return;
                   }
                   // Progress records and failures pass through unchanged.
                   if (callback) callback(result);
               });
}

// Turns a stored session into credentials. Empty fields are left out, so a session with neither
// name nor e-mail address makes the other overload throw std::logic_error.
void VantrelNetwork::login(const NetworkSession& session, Callback callback) {
    Json credentials{{"password", session.password}};
    if (!session.username.isEmpty()) credentials["username"] = session.username;
    if (!session.email.isEmpty()) credentials["email"] = session.email;
    login(credentials, std::move(callback));
}

void VantrelNetwork::registerUser(Json form, Callback callback) {
    if (!form.is_object()) form = Json::object();
    // The user name is sent in lower case; a value that is not a string is left as it is.
    if (form.contains("username") && form["username"].is_string())
        form["username"] = jsonutil::text(form, "username").toLower();
    const QString fullname = jsonutil::text(form, "fullname");
    if (!fullname.isEmpty()) {
        // "Ann Mary Lee" gives the first name "Ann" and the last name "Mary Lee"; a single word
        // gives an empty last name. Repeated blanks disappear, and a name of blanks alone adds
        // neither field. The full name itself stays in the form.
        QStringList pieces = fullname.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!pieces.isEmpty()) {
            form["firstName"] = pieces.takeFirst();
            form["lastName"] = pieces.join(QLatin1Char(' '));
        }
    }
    const QString password = jsonutil::scalarText(form, "password");
    rawRequest(QStringLiteral("POST"), (m_endPoint + QStringLiteral("users")).toStdString(), form,
               QStringLiteral("register"), [this, password, callback](const Json& result) {
                   if (result["success"] == true) {
                       Json answer = result;
                       Json& data = answer["data"];
                       if (!data.is_object()) data = Json::object();
                       networkSession.sessionToken = jsonutil::text(data, "session_token");
                       // As in login(), the password sent goes into the record so that
                       // fillSession() can keep it.
                       data["password"] = password;
                       fillSession(data);
                       if (callback) callback(answer);
                       return;
                   }
                   if (callback) callback(result);
               });
}

// The filter travels as JSON text inside one query item: "coach7" gives
// where={"username":"coach7"} before encoding. Text that holds an e-mail address anywhere is
// looked up whole as an e-mail address.
void VantrelNetwork::findUser(const QString& nameOrEmail, Callback callback) {
    const Json where = form::isValidEmail(nameOrEmail) ? Json{{"email", nameOrEmail}}
                                                       : Json{{"username", nameOrEmail}};
    rawRequest(QStringLiteral("GET"), (m_endPoint + QStringLiteral("users")).toStdString(),
               Json{{"where", where.dump()}}, QStringLiteral("findUser"), std::move(callback));
}

// The include item is JSON text as well, here the array ["team"], so dump() is called on it before
// it becomes a query value.
void VantrelNetwork::getUserInfo(qint64 userId, Callback callback) {
    rawRequest(QStringLiteral("GET"),
               (m_endPoint + QStringLiteral("users/") + QString::number(userId)).toStdString(),
               Json{{"include", Json::array({"team"}).dump()}}, QStringLiteral("userInfo"),
               std::move(callback));
}

void VantrelNetwork::list(Callback callback) {
    rawRequest(QStringLiteral("GET"), (m_endPoint + QStringLiteral("playbooks")).toStdString(),
               Json::object(), QStringLiteral("list"), std::move(callback));
}

void VantrelNetwork::get(qint64 playbookId, Callback callback) {
    rawRequest(
        QStringLiteral("GET"),
        (m_endPoint + QStringLiteral("playbooks/") + QString::number(playbookId)).toStdString(),
        Json::object(), QStringLiteral("get"), std::move(callback));
}

// Asks for the same address as get(), but without progress records and with the body going to
// prepare off the app's thread. answered runs as soon as the reply has finished, before prepare is
// done; the callback follows when the record's turn in the queue comes.
void VantrelNetwork::download(qint64 playbookId, Prepare prepare, Callback callback,
                              std::function<void()> answered) {
    send(QStringLiteral("GET"),
         (m_endPoint + QStringLiteral("playbooks/") + QString::number(playbookId)).toStdString(),
         Json::object(), QStringLiteral("get"), std::move(callback), std::move(prepare), false,
         std::move(answered));
}

// Returns an object that the caller owns and that must live as long as answers are wanted. If the
// address is not allowed it has no pool, and its add() goes through download(), where each request
// gets the usual refusal record.
std::unique_ptr<VantrelNetwork::Downloads> VantrelNetwork::downloadMany(
    Prepare prepare, std::function<void(Records&)> delivered, int workers) {
    std::unique_ptr<Downloads> downloads(
        new Downloads(*this, std::move(prepare), std::move(delivered)));
    const QUrl server(m_endPoint);
    // The pool takes the server and the path apart: an end point whose path is "/v2/" gives
    // "/v2/playbooks/", and add() appends the id.
    downloads->m_path = server.path(QUrl::FullyEncoded) + QStringLiteral("playbooks/");
    // Refused addresses go the way of every request, which answers them without connecting.
    if (!allowed(server)) return downloads;
    DownloadPool::Options options;
    options.server = server;
    // The headers are copied into the pool once, so a token that changes later does not reach
    // downloads from this object.
    options.headers = commonHeaders();
    options.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    options.timeoutMs = kTransferTimeoutMs;
    options.workers = workers;
    downloads->m_pool = std::make_unique<DownloadPool>(
        std::move(options), downloads->m_prepare, this,
        [target = downloads.get()](std::vector<DownloadPool::Outcome>& outcomes) {
            Records records;
            records.reserve(outcomes.size());
            for (DownloadPool::Outcome& outcome : outcomes) {
                // Answers come back in the order their bodies were written: the request sent
                // last tells whether the service can be reached.
                if (outcome.sent > target->m_lastSent) {
                    // If request 5 was answered and the failure of request 4 is delivered
                    // afterwards, 4 is not above 5 and the offline flag stays false.
                    target->m_lastSent = outcome.sent;
                    target->m_network.networkSession.offline = outcome.status == 0;
                }
                records.emplace_back(outcome.tag, target->m_network.downloaded(outcome));
            }
            // The handler may destroy the downloads, so nothing may use target after this call.
            target->received(records);
        });
    return downloads;
}

// The handler sits behind a shared pointer so that callbacks of single downloads can hold it
// weakly and notice when this object has gone.
VantrelNetwork::Downloads::Downloads(VantrelNetwork& network, Prepare prepare,
                                     std::function<void(Records&)> delivered)
    : m_network(network),
      m_prepare(std::move(prepare)),
      m_delivered(std::make_shared<std::function<void(Records&)>>(std::move(delivered))) {}

// Single downloads still under way in the client are not cancelled; their callbacks find the weak
// pointer expired and drop the answer.
VantrelNetwork::Downloads::~Downloads() {
    // The workers stop before the handler they call goes.
    m_pool.reset();
    *m_delivered = nullptr;
}

void VantrelNetwork::Downloads::received(Records& records) {
    // A copy: the handler may destroy these downloads.
    const auto handler = *m_delivered;
    if (handler) handler(records);
}

// Queues one playbook; the tag comes back with its record, since answers may arrive in another
// order than they were added. Without a pool the request goes through the client and its one final
// record is delivered as a batch of its own.
void VantrelNetwork::Downloads::add(std::size_t tag, qint64 playbookId) {
    if (m_pool) {
        m_pool->add(tag, m_path + QString::number(playbookId));
        return;
    }
    m_network.download(playbookId, m_prepare,
                       [tag, weak = std::weak_ptr(m_delivered)](const Json& result) {
                           const auto delivered = weak.lock();
                           if (!delivered || !*delivered || !isFinal(result)) return;
                           Records one{{tag, result}};
                           const auto handler = *delivered;
                           handler(one);
                       });
}

// Gives a pool outcome the same shape as the final record of get(), so handlers need not know
// which way an answer came. Status 0 means that no answer came, which leaves status 113 and sets
// error to true. A body that prepare could not use gives a success with data false.
Json VantrelNetwork::downloaded(const DownloadPool::Outcome& outcome) {
    const bool networkError = outcome.status == 0;
    Json result = record(QStringLiteral("get"));
    result["error"] = networkError;
    if (!networkError) {
        result["status"] = outcome.status;
        result["current"] = outcome.bytes;
        result["total"] = outcome.bytes;
        if (outcome.status >= 200 && outcome.status <= 299) {
            result["success"] = true;
            result["data"] = outcome.prepared.is_discarded() ? Json(false) : outcome.prepared;
        } else {
            takeRefusal(result, outcome.status, outcome.body);
        }
    }
    if (m_debug) {
        // The target is put back onto the end point only to give the log line a full address.
        QUrl url(m_endPoint);
        url.setPath(outcome.target);
        logAnswer(networkError, outcome.status, url, outcome.body);
        if (networkError && !outcome.failure.isEmpty())
            debug::consolePrint(kPrefix + outcome.failure);
    }
    return result;
}

// Works in two steps: a POST with only the name, owner and categories obtains the ids, then
// update() sends the rest under the new playbook id. After a successful POST the caller sees the
// records of the update; a failed POST is passed on, and its progress records are dropped.
void VantrelNetwork::create(Json document, Callback callback) {
    Json body = Json::object();
    body["name"] = document.value("name", Json(""));
    if (document.contains("ownerId")) body["ownerId"] = document["ownerId"];
    if (document.contains("categories")) body["categories"] = document["categories"];
    rawRequest(QStringLiteral("POST"), (m_endPoint + QStringLiteral("playbooks")).toStdString(),
               body, QStringLiteral("create"),
               [this, document = std::move(document), callback](const Json& result) mutable {
                   if (result["success"] == true) {
                       mergeNetworkIds(document, result["data"]);
                       // mergeNetworkIds() removes a list only if the answer has it too; these
                       // lines make sure that neither is sent again with the update.
                       document.erase("backgrounds");
                       document.erase("categories");
                       // Read before stripLocalIds(), which removes the id from the document. The
                       // plays' categoryId and backgroundId are not among the stripped fields, so
                       // the references just merged are sent.
                       const qint64 id = jsonutil::integer(document, "id");
                       update(id, stripLocalIds(document, true), callback);
                   } else if (result["error"] != false) {
                       if (callback) callback(result);
                   }
               });
}

// Sends the document in one PUT, or in two if a category is marked "_new". Plays refer to
// categories by id, so a new category must first get its id from the service, and the plays must
// be moved to it, before the document itself can go.
void VantrelNetwork::update(qint64 playbookId, Json document, const QString& uploadId,
                            Callback callback) {
    const QString url = m_endPoint + QStringLiteral("playbooks/") + QString::number(playbookId);
    bool newCategory = false;
    if (document.contains("categories") && document["categories"].is_array())
        for (const Json& category : document["categories"])
            if (category.is_object() && category.value("_new", Json(false)) == Json(true))
                newCategory = true;
    // The new categories go first, under an id of their own.
    const auto key = [&uploadId](const char* step) {
        // An upload id "u7" marks the document's request as "u7" and the categories' request as
        // "u7-categories"; an empty id adds no header.
        QList<std::pair<QByteArray, QByteArray>> headers;
        if (!uploadId.isEmpty()) headers.append({"Vantrel-Upload-Id", uploadId.toLatin1() + step});
        return headers;
    };
    // The headers are worked out now and held by value, because key refers to uploadId, which may
    // be gone when the answer to the categories arrives.
    const auto send = [this, url, callback, headers = key("")](const Json& changes) {
        rawRequest(QStringLiteral("PUT"), url.toStdString(), stripLocalIds(changes),
                   QStringLiteral("update"), callback, headers);
    };
    if (!newCategory) {
        send(document);
        return;
    }
    // Copied out before the document is moved into the callback below. Categories already known to
    // the service keep their ids; only those marked "_new" lose them.
    const Json categories = stripLocalIds(Json{{"categories", document["categories"]}});
    rawRequest(
        QStringLiteral("PUT"), url.toStdString(), categories, QStringLiteral("createCategories"),
        [document = std::move(document), send, callback](const Json& result) mutable {
            // Progress records of this first request match neither branch and are dropped, so the
            // document is merged and sent once, on the final success. A failure ends the update
            // here and the document is not sent.
            if (result["success"] == true) {
                mergeNetworkIds(document, result["data"]);
                send(document);
            } else if (result["error"] != false) {
                if (callback) callback(result);
            }
        },
        key("-categories"));
}

// Sends only the name, so the other fields of the playbook do not travel.
void VantrelNetwork::rename(qint64 playbookId, const QString& newName, Callback callback) {
    rawRequest(
        QStringLiteral("PUT"),
        (m_endPoint + QStringLiteral("playbooks/") + QString::number(playbookId)).toStdString(),
        Json{{"name", newName}}, QStringLiteral("rename"), std::move(callback));
}

// The service takes a list, so the one sharing is wrapped in an array.
void VantrelNetwork::share(qint64 playbookId, const Json& sharing, Callback callback) {
    rawRequest(
        QStringLiteral("PUT"),
        (m_endPoint + QStringLiteral("playbooks/") + QString::number(playbookId)).toStdString(),
        Json{{"sharings", Json::array({sharing})}}, QStringLiteral("share"), std::move(callback));
}

void VantrelNetwork::deletePlaybook(qint64 playbookId, Callback callback) {
    rawRequest(
        QStringLiteral("DELETE"),
        (m_endPoint + QStringLiteral("playbooks/") + QString::number(playbookId)).toStdString(),
        Json::object(), QStringLiteral("delete"), std::move(callback));
}

// Only forgets the user locally; no request is sent. Clearing the token also takes the session
// header off later requests.
void VantrelNetwork::logout() {
    networkSession = NetworkSession{};
    networkSession.offline = true;
}

bool VantrelNetwork::isSuccess(const Json& result) {
    return result.is_object() && result.value("success", Json(false)) == Json(true);
}

// An error may be true, an HTTP status or a code of the service, so everything except false and
// null counts. Progress records have error false and are therefore no failures.
bool VantrelNetwork::isFailure(const Json& result) {
    if (!result.is_object() || isSuccess(result)) return false;
    const auto error = result.find("error");
    return error != result.end() && *error != Json(false) && !error->is_null();
}

// Copies a record without the ids that mean something only on this device. A record is fresh if
// the caller says so or if it is marked "_new", and everything in its lists is fresh with it. In a
// playbook with id 7 that holds a play {"_new": true, "id": 3}, the 7 stays and the 3 is dropped,
// along with the ids in that play's own lists.
Json VantrelNetwork::stripLocalIds(const Json& record, bool isNew) {
    static const char* const kIdFields[] = {"id",       "passId",     "ownerId",
                                            "playId",   "playbookId", "routeId",
                                            "playerId", "PlayerID",   "PlayID"};
    if (!record.is_object()) return record;
    const bool fresh = isNew || record.value("_new", Json(false)) == Json(true);
    Json out = Json::object();
    for (const auto& [key, value] : record.items()) {
        // Lists are handled before the id check, so they are kept under whatever key. An object
        // directly inside a record is copied whole, without looking for ids in it.
        if (value.is_array() && !value.empty()) {
            Json list = Json::array();
            for (const Json& element : value) list.push_back(stripLocalIds(element, fresh));
            out[key] = std::move(list);
            continue;
        }
        if (fresh &&
            std::find(std::begin(kIdFields), std::end(kIdFields), key) != std::end(kIdFields))
            continue;
        out[key] = value;
    }
    return out;
}

// Takes over the service's ids after a create or a first categories request. Entries are matched
// by name, the first match winning; the plays are then moved from the old ids to the new ones. A
// list is handled only if both sides have it, and is then removed from the document.
void VantrelNetwork::mergeNetworkIds(Json& document, const Json& serviceRecord) {
    if (!document.is_object() || !serviceRecord.is_object()) return;
    if (serviceRecord.contains("id")) document["id"] = serviceRecord["id"];
    for (const char* listName : {"categories", "backgrounds"}) {
        const auto service = serviceRecord.find(listName);
        if (service == serviceRecord.end() || !service->is_array()) continue;
        const auto local = document.find(listName);
        if (local == document.end()) continue;
        // All assignments first, so that a play is moved once, from the value it had.
        std::vector<std::pair<Json, Json>> moves;
        if (local->is_array()) {
            for (const Json& element : *local) {
                if (!element.is_object() || !element.contains("name")) continue;
                for (const Json& theirs : *service) {
                    if (!theirs.is_object() || theirs.value("name", Json()) != element["name"])
                        continue;
                    // A missing id becomes null and is passed over below, where both sides must be
                    // numbers.
                    moves.emplace_back(element.value("id", Json()), theirs.value("id", Json()));
                    break;
                }
            }
        }
        const std::string reference =
            std::string(listName) == "categories" ? "categoryId" : "backgroundId";
        if (document.contains("plays") && document["plays"].is_array()) {
            for (Json& play : document["plays"]) {
                if (!play.is_object() || !play.contains(reference)) continue;
                const Json& before = play[reference];
                if (!before.is_number()) continue;
                for (const auto& [oldId, newId] : moves) {
                    // Compared as doubles, so that 3 and 3.0 are the same id. With the moves 1 to
                    // 2 and 2 to 3, a play that has 1 gets 2 and the break stops it from going on
                    // to 3.
                    if (oldId.is_number() && oldId.get<double>() == before.get<double>() &&
                        newId.is_number()) {
                        play[reference] = newId;
                        break;
                    }
                }
            }
        }
        document.erase(listName);
    }
}
