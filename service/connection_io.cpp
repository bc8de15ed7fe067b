/*
 * Brings the results of OpenSSL and of plain sockets to one set of outcomes, so that callers treat
 * both kinds of connection alike. readSome() and writeSome() try once; ConnectionStream adds the
 * waiting, calling waitFor() in the direction the outcome names and trying again. Its reads use up
 * what the connection already received before they turn to the socket. A failed write is
 * remembered, and later writes return at once.
 */
#include "connection_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>

namespace service {
namespace {

Io tlsOutcome(SSL* tls, int result) {
    // SSL_get_error also consults the thread's error queue, so callers clear it before each
    // operation; an old error left there would turn a mere wait into Failed. A TLS read may have
    // to wait for writing, and a write for reading.
    switch (SSL_get_error(tls, result)) {
        case SSL_ERROR_WANT_READ:
            return Io::WantRead;
        case SSL_ERROR_WANT_WRITE:
            return Io::WantWrite;
        case SSL_ERROR_ZERO_RETURN:
            return Io::End;
        default:
            return Io::Failed;
    }
}

Io socketOutcome(ssize_t result) {
    if (result == 0) return Io::End;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Io::WantRead : Io::Failed;
}

}  // namespace

// Waits until `fd` is ready for `events`, `deadline` passes (false) or `stop` is signalled
// (false).
bool waitFor(int fd, short events, Clock::time_point deadline, int stop) {
    for (;;) {
        // False only once the deadline has passed, so that callers asking the clock afterwards
        // see it passed: a remainder below a millisecond is waited for, not rounded away.
        const auto now = Clock::now();
        if (now >= deadline) return false;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        pollfd fds[2] = {{fd, events, 0}, {stop, POLLIN, 0}};
        // At most 60 seconds a turn, which keeps the count within poll's int; the loop goes on
        // until the deadline itself has passed.
        const int ready = ::poll(fds, 2, int(std::min<long long>(left.count(), 60000)));
        if (ready < 0 && errno != EINTR) return false;
        if (fds[1].revents) return false;
        // POLLERR and POLLHUP count as ready too: the read or write that follows meets the error.
        if (fds[0].revents) return true;
    }
}

// Completes the TLS handshake as far as the socket allows.
Io handshake(Connection& c) {
    if (!c.tls || c.handshaken) return Io::Done;
    ERR_clear_error();
    const int done = SSL_do_handshake(c.tls);
    if (done != 1) return tlsOutcome(c.tls, done);
    c.handshaken = true;
    return Io::Done;
}

Io readSome(Connection& c, char* buffer, size_t size, size_t* got) {
    if (c.tls) {
        ERR_clear_error();
        // OpenSSL takes an int; a larger size is cut and comes back as a short read.
        const int n = SSL_read(c.tls, buffer, int(std::min<size_t>(size, 1 << 30)));
        if (n <= 0) return tlsOutcome(c.tls, n);
        *got = size_t(n);
        return Io::Done;
    }
    const ssize_t n = ::recv(c.fd, buffer, size, MSG_DONTWAIT);
    if (n <= 0) return socketOutcome(n);
    *got = size_t(n);
    return Io::Done;
}

Io writeSome(Connection& c, const char* data, size_t size, size_t* sent) {
    if (c.tls) {
        ERR_clear_error();
        const int n = SSL_write(c.tls, data, int(std::min<size_t>(size, 1 << 30)));
        if (n <= 0) return tlsOutcome(c.tls, n);
        *sent = size_t(n);
        return Io::Done;
    }
    const ssize_t n = ::send(c.fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) {
        const Io outcome = socketOutcome(n);
        // socketOutcome() answers for reading; a full send buffer must be waited for with POLLOUT,
        // as POLLIN would depend on the client sending something.
        return outcome == Io::WantRead ? Io::WantWrite : outcome;
    }
    *sent = size_t(n);
    return Io::Done;
}

ConnectionStream::ConnectionStream(Connection& c, std::chrono::milliseconds bodyTime,
                                   std::chrono::milliseconds writeTime, size_t budget, int stop)
    : m_c(c),
      m_bodyDeadline(Clock::now() + bodyTime),
      m_writeTime(writeTime),
      m_budget(budget),
      m_stop(stop) {}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
    // What was written must be out before waiting for the client (an interim "100 Continue").
    if (!flush()) return readFail();
    if (m_c.waiting() > 0) {
        const size_t n = std::min(size, m_c.waiting());
        std::memcpy(ptr, m_c.input.data() + m_c.consumed, n);
        m_c.consumed += n;
        return ssize_t(n);
    }
    // Only bytes from the socket are charged: with a budget of 100 and 30 already received, up to
    // 130 can be read.
    if (m_budget == 0) return readFail();
    for (;;) {
        size_t got = 0;
        const Io io = readSome(m_c, ptr, std::min(size, m_budget), &got);
        if (io == Io::Done) {
            m_budget -= got;
            return ssize_t(got);
        }
        if (io == Io::End) return 0;
        if (io == Io::Failed) return readFail();
        if (!waitFor(m_c.fd, io == Io::WantWrite ? POLLOUT : POLLIN, m_bodyDeadline, m_stop)) {
            // waitFor() is also false on stop or when poll fails; the clock tells a passed
            // deadline from these.
            m_c.timedOut = Clock::now() >= m_bodyDeadline;
            return readFail();
        }
    }
}

// Gathered while it stays small; sent whole otherwise, as a blocking socket would (the library
// takes a short write for a whole one).
ssize_t ConnectionStream::write(const char* ptr, size_t size) {
    constexpr size_t kGathered = 16 * 1024;
    if (m_writeFailed) return -1;
    if (m_gathered.size() + size <= kGathered) {
        m_gathered.append(ptr, size);
        return ssize_t(size);
    }
    // What was gathered goes first, to keep the order. With 10 KiB gathered, a write of 8 KiB
    // sends the 10 and gathers the 8, while one of 20 KiB sends both.
    if (!flush()) return -1;
    if (size <= kGathered) {
        m_gathered.append(ptr, size);
        return ssize_t(size);
    }
    return writeAll(ptr, size) ? ssize_t(size) : -1;
}

bool ConnectionStream::flush() {
    if (m_writeFailed) return false;
    if (m_gathered.empty()) return true;
    const bool sent = writeAll(m_gathered.data(), m_gathered.size());
    m_gathered.clear();
    return sent;
}

bool ConnectionStream::writeAll(const char* ptr, size_t size) {
    size_t done = 0;
    auto deadline = Clock::now() + m_writeTime;
    while (done < size) {
        size_t sent = 0;
        const Io io = writeSome(m_c, ptr + done, size - done, &sent);
        if (io == Io::Done) {
            done += sent;
            // The time starts anew with progress, so it bounds a stall and not the whole answer: a
            // slow client that keeps taking data is served to the end.
            deadline = Clock::now() + m_writeTime;
            continue;
        }
        if (io == Io::End || io == Io::Failed ||
            !waitFor(m_c.fd, io == Io::WantRead ? POLLIN : POLLOUT, deadline, m_stop)) {
            m_writeFailed = true;
            return false;
        }
    }
    return true;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    ip = m_c.address;
    port = m_c.port;
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    ip = m_c.localAddress;
    port = m_c.localPort;
}

}  // namespace service
