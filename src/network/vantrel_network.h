// The client of Vantrel Network: builds every request through rawRequest and hands each answer
// to its caller as one result record. It owns the network session (and its token) and the
// QNetworkAccessManager; it borrows the configuration, which must outlive it.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <utility>
#include <vector>

#include "network/download_pool.h"
#include "network/network_session.h"
#include "shell/app_config.h"
#include "shell/json.h"

class QNetworkAccessManager;
class QNetworkReply;

class VantrelNetwork : public QObject {
    Q_OBJECT
public:
    // Every record of a request: progress records, then one final record.
    using Callback = std::function<void(const Json& result)>;

    explicit VantrelNetwork(const AppConfig& config, QObject* parent = nullptr);
    ~VantrelNetwork() override;

    NetworkSession networkSession;

    // `method` one of DELETE, GET, POST, PUT and `url` a text, else std::logic_error.
    // `headers` are added to the request's own.
    void rawRequest(const QString& method, const Json& url, const Json& parameters,
                    const QString& action, Callback callback,
                    const QList<std::pair<QByteArray, QByteArray>>& headers = {});

    // `credentials`: a record with `password` and `username` or `email`.
    void login(const Json& credentials, Callback callback);
    // Reopens the stored session with its own name (or address) and password.
    void login(const NetworkSession& session, Callback callback);
    // `register` of the account form: username, password, fullname, email.
    void registerUser(Json form, Callback callback);
    void findUser(const QString& nameOrEmail, Callback callback);
    void getUserInfo(qint64 userId, Callback callback);
    void list(Callback callback);
    void get(qint64 playbookId, Callback callback);
    // Runs on a worker thread with the body of a successful answer; what it returns is the
    // result's `data`. It may keep the bytes (write them to a file) and hand back a small record
    // instead of the parsed document, so that the app's thread never holds the tree.
    using Prepare = std::function<Json(const QByteArray& body)>;
    // A `get` of a whole playbook without progress records, its body given to `prepare`.
    // `answered` runs as soon as the answer is in, before `prepare`: the connection is free for
    // the next request while the body is still being read.
    void download(qint64 playbookId, Prepare prepare, Callback callback,
                  std::function<void()> answered = {});

    // The final records (as `download` gives them) of finished downloads, each with its tag.
    using Records = std::vector<std::pair<std::size_t, Json>>;
    // Downloads of many whole playbooks, as `download` does them but on worker threads that
    // each keep a connection of their own: `prepare` runs there on each successful body, and
    // all records ready at once reach `delivered` in one call on this client's thread. With the
    // same headers, timeout, HTTPS rule, offline flag and debug lines as every request.
    // Destroying it stops the downloads and drops their undelivered records.
    class Downloads {
    public:
        ~Downloads();
        void add(std::size_t tag, qint64 playbookId);

    private:
        friend class VantrelNetwork;
        Downloads(VantrelNetwork& network, Prepare prepare,
                  std::function<void(Records&)> delivered);
        void received(Records& records);

        VantrelNetwork& m_network;
        Prepare m_prepare;
        std::shared_ptr<std::function<void(Records&)>> m_delivered;
        std::unique_ptr<DownloadPool> m_pool;  // none when the address is refused
        QString m_path;                        // of the playbooks on the server
        std::uint64_t m_lastSent = 0;          // of the answer that set `offline` last
    };
    std::unique_ptr<Downloads> downloadMany(Prepare prepare,
                                            std::function<void(Records&)> delivered, int workers);
    void create(Json document, Callback callback);
    void update(qint64 playbookId, Json document, Callback callback) {
        update(playbookId, std::move(document), QString(), std::move(callback));
    }
    // `uploadId` names the change set (Vantrel-Upload-Id): the service merges one id once, so
    // a change set sent again after its answer was lost is not applied twice.
    void update(qint64 playbookId, Json document, const QString& uploadId, Callback callback);
    void rename(qint64 playbookId, const QString& newName, Callback callback);
    void share(qint64 playbookId, const Json& sharing, Callback callback);
    // The service's `delete` (a C++ keyword).
    void deletePlaybook(qint64 playbookId, Callback callback);
    void logout();
    bool hasValidSession() const { return networkSession.hasValidSession(); }

    const QString& endPoint() const { return m_endPoint; }
    // A request has been sent whose final result has not reached its caller yet.
    bool hasRequestsInFlight() const { return m_inFlight > 0 || !m_finished.empty(); }

    // How callers read a result record: `success` true is done; otherwise `error` set is a
    // failure; otherwise it is progress. A final record is a success or a failure.
    static bool isSuccess(const Json& result);
    static bool isFailure(const Json& result);
    static bool isFinal(const Json& result) { return isSuccess(result) || isFailure(result); }

    // A copy prepared for upload: new records lose their local identifiers.
    static Json stripLocalIds(const Json& record, bool isNew = false);
    // Takes the service's ids of categories and backgrounds into `document` (plays follow),
    // then removes those lists from it.
    static void mergeNetworkIds(Json& document, const Json& serviceRecord);

private:
    // rawRequest with the body of a successful answer handed to `prepare` on a worker thread
    // (when given), and progress records only when `progress` is set.
    void send(const QString& method, const Json& url, const Json& parameters, const QString& action,
              Callback callback, Prepare prepare, bool progress,
              std::function<void()> answered = {},
              const QList<std::pair<QByteArray, QByteArray>>& headers = {});
    void handleEvent(QNetworkReply* reply, const QString& action, const Callback& callback,
                     qint64 current, qint64 total);
    void handleFinished(QNetworkReply* reply, const QString& action, const Callback& callback,
                        const Prepare& prepare);
    // Hands finished results to their callbacks in the order the replies finished, once the
    // body of the one in front has been parsed.
    void deliverFinished();
    void fillSession(const Json& user);
    bool allowed(const QUrl& url) const;
    // The headers of every request (application id, version, accepted type, session).
    QList<std::pair<QByteArray, QByteArray>> commonHeaders() const;
    // The final record of a download done by a worker thread (`offline` is its caller's).
    Json downloaded(const DownloadPool::Outcome& outcome);

    QString m_endPoint;
    QString m_appId;
    bool m_production = false;
    bool m_debug = false;
    QNetworkAccessManager* m_manager;
    // A body parsed (or prepared) on a worker thread; `value` is read once `done` is set.
    struct Parsed {
        std::atomic<bool> done{false};
        Json value;
    };
    struct Finished {
        Json result;
        std::shared_ptr<Parsed> body;  // set for a body handled on a worker thread
        Callback callback;
    };
    std::deque<Finished> m_finished;
    int m_inFlight = 0;  // replies not finished yet
};
