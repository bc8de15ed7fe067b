// The HTTP server and its connections. One thread waits for every connection's next request
// head, within a time limit and without holding a worker; complete heads go to a fixed pool of
// workers, where cpp-httplib parses and routes the request through a stream that bounds the
// time and the bytes of the body. Connections per client address are capped, and TLS is spoken
// when a certificate is given. Owns its sockets, threads and TLS context; the Server owns it.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <httplib.h>

namespace service {

struct ConnectionLimits {
    int workers = 64;
    // The head of a request, from its first byte (from the connection's start for the first).
    std::chrono::milliseconds headerTime{5000};
    // The body, after the head.
    std::chrono::milliseconds bodyTime{60000};
    // A kept-alive connection between requests.
    std::chrono::milliseconds idleTime{5000};
    // After an answer, the worker waits this long for the connection's next request before it
    // hands the connection back to the doorway (0: at once).
    std::chrono::microseconds nextRequestTime{1000};
    // One write of an answer that the client does not take.
    std::chrono::milliseconds writeTime{60000};
    // After the service closes, what the client still sends is read and dropped for this long,
    // so that it reads the last answer instead of a reset.
    std::chrono::milliseconds lingerTime{2000};
    int maxPerAddress = 32;  // 0: no cap
    int maxConnections = 4096;
    size_t maxHeadBytes = 64 * 1024;
    // Bytes a body may take as sent (its framing included); bodies are limited more exactly
    // where they are read.
    size_t maxBodyBytes = 64u * 1024 * 1024;
    size_t maxRequests = 100000;  // per connection
};

class ConnectionServer : public httplib::Server {
public:
    explicit ConnectionServer(ConnectionLimits limits);
    ~ConnectionServer() override;
    ConnectionServer(const ConnectionServer&) = delete;
    ConnectionServer& operator=(const ConnectionServer&) = delete;

    // Speaks TLS with this certificate chain and key (PEM files); false when they are unusable.
    bool useTls(const std::string& certificateFile, const std::string& keyFile);

private:
    class Pool;
    // The library hands over each accepted socket here (on its accepting thread).
    bool process_and_close_socket(socket_t sock) override;

    std::unique_ptr<Pool> m_pool;
};

// For the handlers, about the connection of the request they are handling.
namespace connection {

// The connection closes once this answer is written (the rest of a refused body is not read);
// the answer says so.
void closeAfterAnswer(httplib::Response& res);
// The body of this request stopped arriving within its time.
bool timedOut();
// The whole body of this request (sent with a length) has been received already: reading it
// does not wait for the client.
bool bodyReceived(const httplib::Request& req);

}  // namespace connection
}  // namespace service
