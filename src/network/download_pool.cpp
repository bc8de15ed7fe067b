#include "network/download_pool.h"

#include <httplib.h>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <QCoreApplication>
#include <QPointer>

struct DownloadPool::Shared {
    struct Job {
        std::size_t tag = 0;
        std::string target;
        std::uint64_t sent = 0;
    };

    Options options;
    Prepare prepare;
    QPointer<QObject> receiver;  // read on the receiver's thread only
    Delivered delivered;         // likewise

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    std::vector<Outcome> ready;
    std::vector<httplib::Client*> clients;  // of the running workers, for stopping
    bool stopping = false;
    std::uint64_t sent = 0;  // requests taken by the workers

    void work(const std::shared_ptr<Shared>& self, QThreadPool* preparing);
    // The outcome of one GET; a successful body is left in `body` for `prepare`.
    Outcome fetch(httplib::Client& client, const httplib::Headers& headers, Job job,
                  std::string* body) const;
    void prepareBody(Outcome& outcome, const std::string& body) const;
    void hand(Outcome outcome, const std::shared_ptr<Shared>& self);
    void deliver();
};

DownloadPool::Outcome DownloadPool::Shared::fetch(httplib::Client& client,
                                                  const httplib::Headers& headers, Job job,
                                                  std::string* body) const {
    Outcome outcome;
    outcome.tag = job.tag;
    outcome.target = QString::fromStdString(job.target);
    outcome.sent = job.sent;
    auto answer = client.Get(job.target, headers);
    if (!answer) {
        outcome.failure = QString::fromStdString(httplib::to_string(answer.error()));
        return outcome;
    }
    outcome.status = answer->status;
    outcome.bytes = qsizetype(answer->body.size());
    if (outcome.status < 200 || outcome.status > 299)
        outcome.body = QByteArray(answer->body.data(), qsizetype(answer->body.size()));
    else
        *body = std::move(answer->body);
    return outcome;
}

void DownloadPool::Shared::prepareBody(Outcome& outcome, const std::string& body) const {
    // The body is read where it lies; `prepare` may keep what it needs.
    const QByteArray view = QByteArray::fromRawData(body.data(), qsizetype(body.size()));
    try {
        outcome.prepared = prepare ? prepare(view) : Json();
    } catch (const std::exception&) {
        // Outside input never ends the program: the caller sees an answer it cannot use.
        outcome.prepared = Json(Json::value_t::discarded);
    }
}

void DownloadPool::Shared::work(const std::shared_ptr<Shared>& self, QThreadPool* preparing) {
    // Scheme, host (an IPv6 literal in brackets) and port, as the client reads them.
    httplib::Client client(options.server
                               .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath |
                                         QUrl::RemoveQuery | QUrl::RemoveFragment)
                               .toString()
                               .toStdString());
    const auto timeout = std::chrono::milliseconds(options.timeoutMs);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_connection_timeout(timeout);
    client.set_read_timeout(timeout);
    client.set_write_timeout(timeout);
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    client.enable_server_certificate_verification(true);
#endif
    httplib::Headers headers;
    for (const auto& [name, value] : options.headers)
        headers.emplace(name.toStdString(), value.toStdString());
    {
        std::lock_guard lock(mutex);
        if (stopping) return;
        clients.push_back(&client);
    }
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping) break;
            job = std::move(queue.front());
            queue.pop_front();
            job.sent = ++sent;
        }
        std::string body;
        Outcome outcome = fetch(client, headers, std::move(job), &body);
        if (outcome.status < 200 || outcome.status > 299) {
            hand(std::move(outcome), self);
            continue;
        }
        preparing->start([self, outcome = std::move(outcome), body = std::move(body)]() mutable {
            {
                std::lock_guard lock(self->mutex);
                if (self->stopping) return;
            }
            self->prepareBody(outcome, body);
            self->hand(std::move(outcome), self);
        });
    }
    std::lock_guard lock(mutex);
    std::erase(clients, &client);
}

void DownloadPool::Shared::hand(Outcome outcome, const std::shared_ptr<Shared>& self) {
    bool first = false;
    {
        std::lock_guard lock(mutex);
        if (stopping) return;
        first = ready.empty();
        ready.push_back(std::move(outcome));
    }
    // One queued call for every outcome ready until it runs; posted to the application object,
    // which outlives any pool, and dropped on its thread once the pool has gone.
    if (first)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak = std::weak_ptr<Shared>(self)] {
                if (auto shared = weak.lock()) shared->deliver();
            },
            Qt::QueuedConnection);
}

void DownloadPool::Shared::deliver() {
    std::vector<Outcome> batch;
    {
        std::lock_guard lock(mutex);
        if (stopping) return;
        batch.swap(ready);
    }
    if (batch.empty() || !receiver) return;
    // A copy: the handler may destroy the pool.
    const Delivered handler = delivered;
    if (handler) handler(batch);
}

DownloadPool::DownloadPool(Options options, Prepare prepare, QObject* receiver, Delivered delivered)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->options = std::move(options);
    m_shared->prepare = std::move(prepare);
    m_shared->receiver = receiver;
    m_shared->delivered = std::move(delivered);
    if (m_shared->options.preparing > 0) m_preparing.setMaxThreadCount(m_shared->options.preparing);
    for (int i = 0; i < std::max(1, m_shared->options.workers); ++i)
        m_workers.emplace_back(
            [shared = m_shared, preparing = &m_preparing] { shared->work(shared, preparing); });
}

DownloadPool::~DownloadPool() {
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
        m_shared->queue.clear();
        m_shared->ready.clear();
        // A request under way ends now rather than at its timeout.
        for (httplib::Client* client : m_shared->clients) client->stop();
    }
    m_shared->wake.notify_all();
    for (std::thread& worker : m_workers) worker.join();
    // A body being prepared finishes (a file being written is not cut short); the others are
    // dropped.
    m_preparing.clear();
    m_preparing.waitForDone();
    m_shared->delivered = nullptr;
}

void DownloadPool::add(std::size_t tag, const QString& target) {
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->queue.push_back({tag, target.toStdString()});
    }
    m_shared->wake.notify_one();
}
