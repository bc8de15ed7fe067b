/*
 * Serves HTTP connections with one doorway thread, which polls those waiting for a request, and a
 * fixed set of workers, which run the requests. The library's accepting thread gives each socket
 * to admit(), which counts it and leaves it for the doorway; once a head is complete the
 * connection goes to a worker, and comes back when the worker has no further request to run.
 * Ownership moves along with the unique_ptr, so one thread works on a connection at a time.
 * Stopping sets a flag, wakes the threads, joins them and closes what is left.
 */
#include "connections.h"

#include "connection_io.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <semaphore>
#include <thread>
#include <unordered_map>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace service {
namespace {

using Owned = std::unique_ptr<Connection>;

// The connection whose request runs on this thread, set by serve() around process_request();
// through it the functions of namespace connection reach it from inside a handler. Null otherwise.
thread_local Connection* t_current = nullptr;

std::string addressText(const sockaddr_storage& address, int* port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        *port = ntohs(in6.sin6_port);
    } else {
        const auto& in4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &in4.sin_addr, text, sizeof text);
        *port = ntohs(in4.sin_port);
    }
    return text;
}

// An error answer written before any request was routed (the same form as the handlers').
std::string refusal(int status, const char* reason, const char* code, const char* message) {
    // The texts go in unescaped, so they must hold no quotes or backslashes.
    const std::string body =
        std::string("{\"code\":\"") + code + "\",\"message\":\"" + message + "\"}";
    return "HTTP/1.1 " + std::to_string(status) + ' ' + reason +
           "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

// The threads and the connections they share.
class ConnectionServer::Pool {
public:
    Pool(ConnectionServer& server, ConnectionLimits limits)
        : m_server(server),
          m_limits(limits),
          m_wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
          m_stop(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
        // Started in the body, when the mutex and the lists the threads use have been constructed.
        m_doorway = std::thread([this] { receive(); });
        for (int i = 0; i < std::max(1, m_limits.workers); ++i)
            m_workers.emplace_back([this] { work(); });
    }

    ~Pool() {
        stop();
        if (m_tls) SSL_CTX_free(m_tls);
        ::close(m_wake);
        ::close(m_stop);
    }

    // Once; a second caller waits until the first is done.
    void stop() {
        std::call_once(m_stopped, [this] { stopOnce(); });
    }

private:
    void stopOnce() {
        {
            // Set under the lock before the idle workers are released: a worker then either sees
            // the flag or is already in m_idle. Otherwise one could fall asleep after the release,
            // and its join would not return.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        // m_stop ends the waits of workers on their clients, m_wake the doorway's poll.
        notify(m_stop);
        notify(m_wake);
        {
            std::lock_guard lock(m_mutex);
            // Released without a connection, which work() takes as the end. A worker already given
            // one has left this list and serves it first.
            for (Idle* worker : m_idle) worker->ready.release();
            m_idle.clear();
        }
        if (m_doorway.joinable()) m_doorway.join();
        for (auto& worker : m_workers) worker.join();
        // close() takes m_mutex, so it is not held here. With the threads joined and m_stopping
        // set, nothing adds to these lists.
        for (auto& c : m_arrivals) close(std::move(c));
        for (auto& c : m_queue) close(std::move(c));
        m_arrivals.clear();
        m_queue.clear();
    }

public:
    bool useTls(const std::string& certificateFile, const std::string& keyFile) {
        SSL_CTX* tls = SSL_CTX_new(TLS_server_method());
        if (!tls) return false;
        SSL_CTX_set_min_proto_version(tls, TLS1_2_VERSION);
        SSL_CTX_set_options(tls, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
        // Partial writes let SSL_write return after part of the data, so that writeAll() sees
        // progress and renews its deadline. The second mode lets a write be repeated from another
        // buffer address.
        SSL_CTX_set_mode(tls, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        if (SSL_CTX_use_certificate_chain_file(tls, certificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(tls, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(tls) != 1) {
            SSL_CTX_free(tls);
            ERR_clear_error();
            return false;
        }
        // Set only when certificate and key were loaded and match; a failure above leaves m_tls as
        // it was.
        m_tls = tls;
        return true;
    }

    // On the library's accepting thread: counted, then handed to the doorway.
    void admit(int fd) {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        sockaddr_storage address{};
        socklen_t size = sizeof address;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            c->address = addressText(address, &c->port);
        size = sizeof address;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            c->localAddress = addressText(address, &c->localPort);
        {
            // Limits and counts share one lock with close(), which lowers the counts from other
            // threads. With maxPerAddress at 10, the eleventh open connection of an address gets
            // 429; 0 sets no such limit.
            std::lock_guard lock(m_mutex);
            const bool full = m_open >= m_limits.maxConnections;
            const bool crowded =
                m_limits.maxPerAddress > 0 && m_perAddress[c->address] >= m_limits.maxPerAddress;
            if (m_stopping || full || crowded) {
                // Over TLS nothing can be said before a handshake.
                const std::string answer =
                    crowded ? refusal(429, "Too Many Requests", "TooManyRequestsError",
                                      "Too many connections from this address.")
                            : refusal(503, "Service Unavailable", "ServiceUnavailableError",
                                      "The service has too many connections.");
                // One attempt without waiting, so that a slow client does not hold up accepting.
                // The socket is then closed directly, as close() would lower counts that were not
                // raised.
                if (!m_tls) ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                ::close(fd);
                return;
            }
            ++m_open;
            ++m_perAddress[c->address];
        }
        if (m_tls) {
            c->tls = SSL_new(m_tls);
            SSL_set_fd(c->tls, fd);
            SSL_set_accept_state(c->tls);
        }
        // For the first request this time covers the TLS handshake as well as the head.
        c->deadline = Clock::now() + m_limits.headerTime;
        toDoorway(std::move(c));
    }

private:
    static void notify(int fd) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
    }

    void toDoorway(Owned c) {
        {
            std::lock_guard lock(m_mutex);
            // Once stopping, the doorway may have looked at m_arrivals for the last time. The
            // connection then stays in `c` and is closed below, outside the lock that close()
            // takes.
            if (!m_stopping) {
                m_arrivals.push_back(std::move(c));
                c = nullptr;
            }
        }
        if (c)
            close(std::move(c));
        else
            notify(m_wake);
    }

    // The end of a head is in what arrived (searched once per byte).
    static bool headComplete(Connection& c) {
        // Goes back three bytes, as the four-byte end mark may be split between reads: with 100
        // bytes searched, the next search starts at 97. It does not go back before `consumed`,
        // into bytes already taken.
        const size_t from = std::max(c.consumed, c.scanned < 3 ? 0 : c.scanned - 3);
        const size_t end = c.input.find("\r\n\r\n", from);
        c.scanned = c.input.size();
        return end != std::string::npos;
    }

    // Closes at once, or first lingers (in the doorway) reading what the client still sends.
    void finish(Owned c, bool linger) {
        // Closing a socket with unread input makes TCP send a reset, which can destroy the answer
        // before the client has read it. Lingering ends only the sending side and reads on until
        // the client closes or lingerTime passes.
        if (!linger) return close(std::move(c));
        if (c->tls) {
            ERR_clear_error();
            SSL_shutdown(c->tls);
        }
        ::shutdown(c->fd, SHUT_WR);
        c->lingering = true;
        c->deadline = Clock::now() + m_limits.lingerTime;
        toDoorway(std::move(c));
    }

    void close(Owned c) {
        // SSL_set_fd leaves the descriptor to its caller, so SSL_free does not close it.
        if (c->tls) SSL_free(c->tls);
        ::close(c->fd);
        std::lock_guard lock(m_mutex);
        --m_open;
        auto it = m_perAddress.find(c->address);
        // The entry goes with the address's last connection, so that the map does not keep clients
        // long gone.
        if (it != m_perAddress.end() && --it->second == 0) m_perAddress.erase(it);
    }

    // What the doorway does next: keep polling, hand over to a worker, close, or refuse the head.
    enum class Step { Wait, Ready, Closed, TooLarge };

    // Reads what the socket has without waiting.
    Step advance(Connection& c) {
        c.wantsToWrite = false;
        if (c.lingering) {
            char sink[16384];
            // At most 16 reads of 16 KiB, 256 KiB a turn, so that one client cannot hold the
            // doorway. The bytes are thrown away, so over TLS they are not even decrypted.
            for (int turn = 0; turn < 16; ++turn) {
                const ssize_t n = ::recv(c.fd, sink, sizeof sink, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                    return Step::Closed;
                if (n < 0) return Step::Wait;
            }
            return Step::Wait;  // a client sending on gets its turn again with the others
        }
        // Waiting, with what the socket must be ready for; or closed.
        auto waitOrClose = [&c](Io io) {
            c.wantsToWrite = io == Io::WantWrite;
            return io == Io::WantRead || io == Io::WantWrite ? Step::Wait : Step::Closed;
        };
        if (const Io io = handshake(c); io != Io::Done) return waitOrClose(io);
        for (;;) {
            if (c.waiting() > 0 && !c.headStarted) {
                // The first head is due within its time of the connection's start.
                c.headStarted = true;
                // A later request's idle deadline gives way here to that of its head, once:
                // headStarted keeps further bytes from renewing it, so a client sending byte by
                // byte gains no time.
                if (c.requests > 0) c.deadline = Clock::now() + m_limits.headerTime;
            }
            // Looked at before the size, because the input may already hold part of a body, which
            // would count against maxHeadBytes.
            if (c.waiting() > 0 && headComplete(c)) return Step::Ready;
            if (c.waiting() > m_limits.maxHeadBytes) return Step::TooLarge;
            char buffer[16384];
            size_t got = 0;
            const Io io = readSome(c, buffer, sizeof buffer, &got);
            // Reading goes on until nothing more comes: bytes already decrypted inside OpenSSL
            // would not make poll report the socket.
            if (io != Io::Done) return waitOrClose(io);
            c.input.append(buffer, got);
        }
    }

    // Best effort: the client may already be gone.
    static void tell(Connection& c, const std::string& answer) {
        size_t sent = 0;
        // Before the handshake is complete SSL_write would carry on with the handshake instead of
        // sending the answer.
        if (!c.tls || c.handshaken) writeSome(c, answer.data(), answer.size(), &sent);
    }

    // The doorway: waits for heads, hands complete ones to the workers, ends idle and slow
    // connections.
    void receive() {
        std::vector<Owned> waiting;
        std::vector<bool> fresh;  // arrived since the last turn: read before waiting
        std::vector<pollfd> fds;
        while (true) {
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping) break;
                for (auto& c : m_arrivals) {
                    waiting.push_back(std::move(c));
                    fresh.push_back(true);
                }
                m_arrivals.clear();
            }
            const auto now = Clock::now();
            auto next = now + std::chrono::seconds(60);
            bool anyFresh = false;
            // Place 0 is the wake descriptor, so connection i is at fds[i + 1].
            fds.assign(1, pollfd{m_wake, POLLIN, 0});
            for (size_t i = 0; i < waiting.size(); ++i) {
                next = std::min(next, waiting[i]->deadline);
                // A connection handed back by a worker may have input inside OpenSSL that poll
                // cannot see, so one fresh connection is enough to make this turn's poll return at
                // once.
                anyFresh = anyFresh || fresh[i];
                fds.push_back(
                    {waiting[i]->fd, short(waiting[i]->wantsToWrite ? POLLOUT : POLLIN), 0});
            }
            // The cast drops the fraction, so one millisecond is added: with 2.7 ms left poll
            // waits 3, and the deadline has passed when it returns. Without it the last fraction
            // would go by in polls of 0 ms.
            const long long timeout =
                anyFresh ? 0
                         : std::max<long long>(
                               0, std::chrono::duration_cast<std::chrono::milliseconds>(next - now)
                                          .count() +
                                      1);
            ::poll(fds.data(), fds.size(), int(timeout));
            if (fds[0].revents) {
                uint64_t count = 0;
                // One read empties the counter, however many arrivals were announced. m_arrivals
                // is taken after it, on the next turn, so none is missed.
                [[maybe_unused]] const ssize_t n = ::read(m_wake, &count, sizeof count);
            }
            const auto after = Clock::now();
            size_t kept = 0;
            // Connections that stay move to the front: when 1 and 3 of 0 to 4 leave, 0, 2 and 4
            // end in places 0, 1 and 2. `kept` does not pass i, so none still to be looked at is
            // overwritten.
            for (size_t i = 0; i < waiting.size(); ++i) {
                Owned c = std::move(waiting[i]);
                Step step = Step::Wait;
                if (fresh[i] || fds[i + 1].revents) step = advance(*c);
                if (step == Step::Ready) {
                    toWorkers(std::move(c));
                } else if (step == Step::Closed) {
                    close(std::move(c));
                } else if (step == Step::TooLarge) {
                    tell(*c, refusal(431, "Request Header Fields Too Large", "HeaderTooLargeError",
                                     "The head of the request is too large."));
                    finish(std::move(c), true);
                } else if (after >= c->deadline) {
                    // Reached only when the connection is still waiting, so a head completed at
                    // the last moment is served. An idle client awaits no answer, and a lingering
                    // one has had it.
                    if (c->headStarted && !c->lingering)
                        tell(*c, refusal(408, "Request Timeout", "RequestTimeoutError",
                                         "The request did not arrive in time."));
                    close(std::move(c));
                } else {
                    waiting[kept] = std::move(c);
                    fresh[kept] = false;
                    ++kept;
                }
            }
            waiting.resize(kept);
            fresh.resize(kept);
        }
        // These are in neither shared list, so stopOnce() would not find them.
        for (auto& c : waiting) close(std::move(c));
    }

    // To the worker that became idle last: its caches (and its database connection's) are the
    // warmest, and a lone client keeps being served by one thread.
    void toWorkers(Owned c) {
        Idle* worker = nullptr;
        {
            std::lock_guard lock(m_mutex);
            // A worker goes idle only when the queue is empty, and a connection is queued only
            // when no worker is idle; both are decided under m_mutex, so no connection waits
            // beside an idle worker.
            if (m_idle.empty()) {
                m_queue.push_back(std::move(c));
                return;
            }
            worker = m_idle.back();
            m_idle.pop_back();
            worker->connection = std::move(c);
        }
        // Outside the lock, so that the woken worker does not run straight into it. The worker
        // cannot be gone: it waits for this very release.
        worker->ready.release();
    }

    void work() {
        // Lives on the thread's stack while m_idle points to it; it is taken off that list before
        // it is released, so no pointer outlives it.
        Idle self;
        for (;;) {
            Owned c;
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping) return;
                if (!m_queue.empty()) {
                    c = std::move(m_queue.front());
                    m_queue.pop_front();
                } else {
                    m_idle.push_back(&self);
                }
            }
            if (!c) {
                // The semaphore keeps an earlier release, so a hand-over between the unlocking and
                // this line is not lost.
                self.ready.acquire();
                // Woken without a connection: the pool stops.
                if (!self.connection) return;
                c = std::move(self.connection);
            }
            serve(std::move(c));
        }
    }

    // Runs the requests whose heads have arrived, then hands the connection back or ends it.
    void serve(Owned c) {
        for (;;) {
            // New for each request, as the body's deadline, the byte budget and the failure flags
            // hold for one.
            ConnectionStream stream(*c, m_limits.bodyTime, m_limits.writeTime,
                                    m_limits.maxBodyBytes, m_stop);
            c->closeAfter = false;
            c->timedOut = false;
            // With maxRequests at 100, the request that finds 99 before it is the last, and the
            // library is told so before it answers.
            const bool last = c->requests + 1 >= m_limits.maxRequests;
            bool closedByRequest = false;
            t_current = c.get();
            // Without the flush a small answer would stay gathered in the stream.
            const bool answered =
                m_server.process_request(stream, last, closedByRequest, nullptr) && stream.flush();
            t_current = nullptr;
            ++c->requests;
            // What lies beyond `consumed` belongs to a next request sent ahead; it moves to the
            // front and is searched from its start.
            c->input.erase(0, c->consumed);
            c->consumed = 0;
            c->scanned = 0;
            // After a failed write nothing more can reach the client, so there is no lingering. In
            // the cases below the answer is out and needs time to arrive.
            if (!answered || stream.writeFailed()) return close(std::move(c));
            if (stream.readFailed() || closedByRequest || last || c->closeAfter)
                return finish(std::move(c), true);
            c->headStarted = c->waiting() > 0;
            // A whole next head is run at once, part of one goes to the doorway, and only with
            // nothing received is the client waited for here.
            if (c->headStarted && headComplete(*c)) continue;
            if (!c->headStarted && awaitNext(*c)) continue;
            // Decided after awaitNext(), which may have received part of a head and set
            // headStarted.
            c->deadline = Clock::now() + (c->headStarted ? m_limits.headerTime : m_limits.idleTime);
            toDoorway(std::move(c));
            return;
        }
    }

    // A client that sends its next request as soon as it has read the answer is served on by
    // this worker, without the two hand-overs through the doorway; only while no other request
    // waits for a worker, and for nextRequestTime at most. True when a whole head arrived;
    // whatever else arrived stays in the connection's input for the doorway.
    bool awaitNext(Connection& c) {
        if (m_limits.nextRequestTime.count() <= 0) return false;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping || !m_queue.empty()) return false;
        }
        // Only the first bytes are waited for; the rest of an incomplete head is left to the
        // doorway, so that a slow client does not hold a worker.
        if (!waitFor(c.fd, POLLIN, Clock::now() + m_limits.nextRequestTime, m_stop)) return false;
        char buffer[16384];
        while (c.waiting() <= m_limits.maxHeadBytes) {
            size_t got = 0;
            // An end or failure also leaves the loop here; the doorway meets it again at its own
            // read and closes the connection.
            if (readSome(c, buffer, sizeof buffer, &got) != Io::Done) break;
            c.input.append(buffer, got);
        }
        c.headStarted = c.waiting() > 0;
        return c.headStarted && headComplete(c);
    }

    ConnectionServer& m_server;
    const ConnectionLimits m_limits;
    // Null for plain HTTP. Read without the lock, so useTls() must come before the first
    // connection is accepted.
    SSL_CTX* m_tls = nullptr;
    const int m_wake;  // new arrivals for the doorway
    const int m_stop;  // signalled once, never drained
    std::once_flag m_stopped;
    // A worker waiting for a connection, handed over by toWorkers.
    struct Idle {
        std::binary_semaphore ready{0};
        Owned connection;
    };
    std::mutex m_mutex;
    bool m_stopping = false;
    std::vector<Owned> m_arrivals;
    std::deque<Owned> m_queue;  // complete heads waiting for a worker
    std::vector<Idle*> m_idle;  // the one idle longest first
    // Admitted and not yet closed, lingering connections included; guarded by m_mutex like the
    // lists.
    int m_open = 0;
    std::unordered_map<std::string, int> m_perAddress;
    std::thread m_doorway;
    std::vector<std::thread> m_workers;
};

namespace {

// Runs each accepted socket's hand-over at once on the accepting thread; the pool ends with
// the library's accept loop.
class HandOver : public httplib::TaskQueue {
public:
    explicit HandOver(std::function<void()> onEnd) : m_onEnd(std::move(onEnd)) {}
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override { m_onEnd(); }

private:
    std::function<void()> m_onEnd;
};

}  // namespace

ConnectionServer::ConnectionServer(ConnectionLimits limits)
    : m_pool(std::make_unique<Pool>(*this, limits)) {
    // The library calls this when it starts listening and deletes the queue itself. Its shutdown()
    // stops the pool for good, so the server does not serve again after it.
    new_task_queue = [this] { return new HandOver([this] { m_pool->stop(); }); };
    set_tcp_nodelay(true);
    set_keep_alive_max_count(limits.maxRequests);
    // Whole seconds: 2500 ms become 2, and 500 ms would become 0 but are raised to 1.
    set_keep_alive_timeout(std::max<time_t>(1, time_t(limits.idleTime.count() / 1000)));
}

ConnectionServer::~ConnectionServer() {
    // Joins the workers while the object is still whole, since they call process_request() on it.
    m_pool->stop();
}

bool ConnectionServer::useTls(const std::string& certificateFile, const std::string& keyFile) {
    return m_pool->useTls(certificateFile, keyFile);
}

bool ConnectionServer::process_and_close_socket(socket_t sock) {
    // Takes the place of the library's own request loop; closing the socket is now up to the pool.
    m_pool->admit(int(sock));
    return true;
}

namespace connection {

void closeAfterAnswer(httplib::Response& res) {
    res.set_header("Connection", "close");
    // The header informs the client; this flag makes serve() end the connection.
    if (t_current) t_current->closeAfter = true;
}

bool timedOut() {
    // Cleared by serve() before each request and set by the stream's read(), so a handler can tell
    // a late body from a broken one.
    return t_current && t_current->timedOut;
}

bool bodyReceived(const httplib::Request& req) {
    if (!t_current || req.has_header("Transfer-Encoding")) return false;
    // To be asked before the body is read, as reading lowers waiting(). With 500 bytes announced
    // and 300 received it is false; without the header the length counts as 0 and it is true.
    return req.get_header_value<uint64_t>("Content-Length") <= t_current->waiting();
}

}  // namespace connection
}  // namespace service
