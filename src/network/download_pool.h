// Many GETs to one server on worker threads, each worker with its own kept-alive connection
// (cpp-httplib's blocking client): a worker sends the request, reads the answer and hands a
// successful body to `prepare` on a thread of its own pool, so that the connection goes on to
// the next request while the body is checked and written; finished outcomes reach the
// receiver's thread in batches, one queued call for all those ready then. Owned by its caller,
// on the receiver's thread; destroying it cuts the requests under way, waits for the preparing
// threads and drops whatever was not delivered.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <thread>
#include <utility>
#include <vector>

#include "shell/json.h"

class DownloadPool {
public:
    struct Outcome {
        std::size_t tag = 0;
        QString target;          // as added
        int status = 0;          // the HTTP status; 0 when no answer came
        QString failure;         // without an answer: what went wrong (the client's words)
        QByteArray body;         // an answer outside 200-299: its body
        Json prepared;           // an answer in 200-299: what `prepare` made of its body
        qsizetype bytes = 0;     // the size of the answer's body
        std::uint64_t sent = 0;  // the order in which the requests went out, from 1
    };
    using Prepare = std::function<Json(const QByteArray& body)>;
    using Delivered = std::function<void(std::vector<Outcome>& outcomes)>;

    struct Options {
        QUrl server;  // scheme, host and port; a path in it is ignored
        QList<std::pair<QByteArray, QByteArray>> headers;
        int timeoutMs = 60000;  // connecting, and each wait for more of the answer
        int workers = 4;        // connections
        int preparing = 0;      // threads running `prepare`; 0: one per core
    };

    // `receiver` lives on the thread that gets `delivered`; nothing is delivered once it has
    // gone. HTTPS verifies the server's certificate and host name against the system's store.
    DownloadPool(Options options, Prepare prepare, QObject* receiver, Delivered delivered);
    ~DownloadPool();
    DownloadPool(const DownloadPool&) = delete;
    DownloadPool& operator=(const DownloadPool&) = delete;

    // Queues a GET of `target` (the path and query on the server); `tag` names its outcome.
    void add(std::size_t tag, const QString& target);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::vector<std::thread> m_workers;
    QThreadPool m_preparing;
};
