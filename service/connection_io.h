// One client connection of the HTTP server and the non-blocking reads and writes on it, plain
// or TLS; and the stream through which cpp-httplib reads a request from it and answers, with a
// deadline for the body and for each write. A Connection owns nothing by itself: the pool that
// holds it closes its socket and frees its TLS state.
#pragma once

#include <chrono>
#include <string>

#include <httplib.h>
#include <openssl/ssl.h>

namespace service {

using Clock = std::chrono::steady_clock;

// A client's socket, what it sent and the state of its request; one thread holds it at a time.
struct Connection {
    int fd = -1;
    SSL* tls = nullptr;
    bool handshaken = false;
    std::string address;
    int port = 0;
    std::string localAddress;
    int localPort = 0;
    std::string input;    // received and not yet taken by a request
    size_t consumed = 0;  // of `input`, by the request being read
    size_t scanned = 0;   // of `input`, searched for the end of a head
    bool headStarted = false;
    bool lingering = false;
    bool wantsToWrite = false;  // TLS waits for the socket to take data before reading on
    Clock::time_point deadline;
    size_t requests = 0;
    // Of the request being run.
    bool closeAfter = false;
    bool timedOut = false;

    size_t waiting() const { return input.size() - consumed; }
};

// What one non-blocking read or write on a connection came to.
enum class Io { Done, WantRead, WantWrite, End, Failed };

// Completes the TLS handshake as far as the socket allows (Done at once without TLS).
Io handshake(Connection& c);
Io readSome(Connection& c, char* buffer, size_t size, size_t* got);
Io writeSome(Connection& c, const char* data, size_t size, size_t* sent);
// Waits until `fd` is ready for `events`, `deadline` passes (false) or `stop` is signalled
// (false).
bool waitFor(int fd, short events, Clock::time_point deadline, int stop);

// The stream of one request: what the doorway already received first, then the socket. Reads
// end at `bodyTime` from the start of the request or after `budget` bytes from the socket;
// a write ends after `writeTime` without progress; both end when `stop` is signalled. Small
// writes (an answer's head, a small body) are gathered and go out together, at the next read
// or at flush(), so that a small answer leaves in one packet.
class ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(Connection& c, std::chrono::milliseconds bodyTime,
                     std::chrono::milliseconds writeTime, size_t budget, int stop);

    // Sends what was gathered; false when writing failed.
    bool flush();
    // Reading failed (the connection may still take an answer) or writing did.
    bool readFailed() const { return m_readFailed; }
    bool writeFailed() const { return m_writeFailed; }

    bool is_readable() const override { return m_c.waiting() > 0; }
    bool is_writable() const override { return !m_writeFailed; }
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_c.fd; }

private:
    ssize_t readFail() {
        m_readFailed = true;
        return -1;
    }
    bool writeAll(const char* ptr, size_t size);
    Connection& m_c;
    const Clock::time_point m_bodyDeadline;
    const std::chrono::milliseconds m_writeTime;
    size_t m_budget;
    const int m_stop;
    bool m_readFailed = false;
    bool m_writeFailed = false;
    std::string m_gathered;  // written and not yet sent
};

}  // namespace service
