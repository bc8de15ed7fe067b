/*
 * Relays single HTTP exchanges over blocking sockets and breaks those that a rule selects. The
 * acceptor thread hands each connection to a worker, which reads the request, takes at most one
 * fault for it, contacts the service and then relays, cuts or replaces the answer. Rules and the
 * worker list are guarded by one mutex, while flags and counters are atomic. Both directions are
 * rewritten to close the connection, because the end of an answer is recognised by the service
 * closing its socket.
 */
#include "reliability/fault_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <random>

namespace reliability {
namespace {

// Limits each single wait, not a whole message: every arriving chunk starts the 30 seconds anew.
constexpr int kIoTimeoutMs = 30000;

bool waitReadable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    // A hang-up or socket error also counts as readable, so the recv that follows reports it. A
    // timeout (0) and a failed poll (-1) both give false.
    return ::poll(&p, 1, ms) > 0;
}

bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed peer into an error return; otherwise SIGPIPE would end the whole test process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

bool sendAll(int fd, const std::string& bytes) {
    return sendAll(fd, bytes.data(), bytes.size());
}

std::string lower(std::string text) {
    // tolower is undefined for negative values, so bytes above 127 must arrive as unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The head with every Connection header replaced by "Connection: close", so that each
// connection carries exactly one exchange and its end is the end of the answer.
std::string closingHead(const std::string& head) {
    std::string out;
    std::size_t at = 0;
    bool first = true;
    while (at < head.size()) {
        std::size_t end = head.find("\r\n", at);
        if (end == std::string::npos) end = head.size();
        const std::string line = head.substr(at, end - at);
        at = end + 2;
        // Dropping the blank line that ends the head lets the new header go in before a fresh
        // terminator.
        if (line.empty()) continue;
        if (!first && lower(line.substr(0, 11)) == "connection:") continue;
        out += line + "\r\n";
        first = false;
    }
    return out + "Connection: close\r\n\r\n";
}

long contentLength(const std::string& head) {
    const std::string low = lower(head);
    const std::size_t at = low.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    // 17 is the length of the searched text including its leading line break. Lowercasing keeps
    // every offset, so the position found in the copy is valid in the original; strtol skips the
    // space and stops at the line end.
    return std::strtol(head.c_str() + at + 17, nullptr, 10);
}

// Reads until the head ends (and the body of `Content-Length` bytes when `withBody`).
bool readMessage(int fd, std::string& head, std::string& body) {
    std::string buffer;
    char chunk[65536];
    std::size_t headEnd = std::string::npos;
    while (headEnd == std::string::npos) {
        if (!waitReadable(fd, kIoTimeoutMs)) return false;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer.append(chunk, std::size_t(n));
        headEnd = buffer.find("\r\n\r\n");
    }
    head = buffer.substr(0, headEnd + 4);
    // The last chunk may already hold part of the body. With a Content-Length of 10 and 4 bytes
    // after the blank line, the loop below waits for 6 more.
    body = buffer.substr(headEnd + 4);
    const long length = contentLength(head);
    while (long(body.size()) < length) {
        if (!waitReadable(fd, kIoTimeoutMs)) return false;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        body.append(chunk, std::size_t(n));
    }
    return true;
}

// Relies on the sender closing its side; on a connection kept open it would return only after the
// timeout. A timeout or error also ends the reading, with the bytes received so far.
std::string readToEnd(int fd) {
    std::string out;
    char chunk[65536];
    while (waitReadable(fd, kIoTimeoutMs)) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        out.append(chunk, std::size_t(n));
    }
    return out;
}

// The host must be a dotted IPv4 address, since inet_pton resolves no names. The caller owns the
// returned descriptor; -1 means no connection and nothing left to close.
int connectTo(const std::string& host, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// A part of the target, or with a final "$" its end (before any query).
bool matches(const std::string& pattern, const std::string& target) {
    if (pattern.empty()) return true;
    if (pattern.back() != '$') return target.find(pattern) != std::string::npos;
    // The pattern "/playbooks/7$" matches "/api/playbooks/7?full=1" but not
    // "/api/playbooks/7/plays"; without the "$" it would match both, and "/api/playbooks/70" too.
    const std::string path = target.substr(0, target.find('?'));
    const std::string end = pattern.substr(0, pattern.size() - 1);
    return path.size() >= end.size() &&
           path.compare(path.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

const char* faultName(Fault fault) {
    switch (fault) {
        case Fault::none:
            return "none";
        case Fault::dropMidRequest:
            return "dropMidRequest";
        case Fault::dropMidResponse:
            return "dropMidResponse";
        case Fault::dropAfterApply:
            return "dropAfterApply";
        case Fault::delay:
            return "delay";
        case Fault::garbageBody:
            return "garbageBody";
        case Fault::garbageBytes:
            return "garbageBytes";
    }
    return "?";
}

FaultProxy::FaultProxy(std::string upstreamHost, int upstreamPort)
    : m_upstreamHost(std::move(upstreamHost)), m_upstreamPort(upstreamPort) {}

FaultProxy::~FaultProxy() {
    // A std::thread destroyed while still joinable terminates the program, so the threads must be
    // joined first.
    stop();
}

bool FaultProxy::start() {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listen < 0) return false;
    const int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays zero, which lets the system pick a free one; getsockname reads it back below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listen, 128) != 0)
        return false;
    socklen_t size = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
    // Must be set before the thread starts, or the accept loop could see false and end at once.
    m_running = true;
    m_acceptor = std::thread([this] { acceptLoop(); });
    return true;
}

void FaultProxy::stop() {
    // Only the first call after a successful start does the work, so the destructor may follow an
    // explicit stop.
    if (!m_running.exchange(false)) return;
    ::shutdown(m_listen, SHUT_RDWR);
    ::close(m_listen);
    // The acceptor goes first: once it has ended, no worker can be added behind the swap below.
    if (m_acceptor.joinable()) m_acceptor.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(m_mutex);
        // The workers are joined outside the lock because a running one may still need the mutex
        // in take. The joins wait for exchanges in progress, delays included.
        workers.swap(m_workers);
    }
    for (std::thread& worker : workers) worker.join();
}

std::string FaultProxy::baseUrl() const {
    // Valid only after start, when the port is known.
    return "http://127.0.0.1:" + std::to_string(m_port) + "/api/";
}

void FaultProxy::add(const FaultRule& rule) {
    std::lock_guard lock(m_mutex);
    m_rules.push_back(rule);
}

void FaultProxy::clear() {
    std::lock_guard lock(m_mutex);
    m_rules.clear();
}

int FaultProxy::rulesLeft() const {
    std::lock_guard lock(m_mutex);
    int left = 0;
    for (const FaultRule& rule : m_rules) left += rule.times;
    return left;
}

Fault FaultProxy::take(const std::string& method, const std::string& target, int* delayMs) {
    std::lock_guard lock(m_mutex);
    for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
        if (!it->method.empty() && it->method != method) continue;
        if (!matches(it->path, target)) continue;
        // Copied before the erase, which invalidates the iterator. A rule with times 3 drops to 2,
        // then 1, and is removed as the third request takes its fault; the lock keeps two workers
        // from using the same last one.
        const Fault fault = it->fault;
        *delayMs = it->delayMs;
        if (--it->times <= 0) m_rules.erase(it);
        return fault;
    }
    return Fault::none;
}

void FaultProxy::acceptLoop() {
    while (m_running) {
        // The short wait lets the loop notice a cleared m_running within about 100 ms even when no
        // client connects.
        if (!waitReadable(m_listen, 100)) continue;
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0) continue;
        if (m_offline) {
            ::close(client);
            continue;
        }
        std::lock_guard lock(m_mutex);
        // Finished threads stay in the list until stop joins them.
        m_workers.emplace_back([this, client] { serve(client); });
    }
}

// Owns the client socket and closes it on every path.
void FaultProxy::serve(int client) {
    std::string head;
    std::string body;
    if (!readMessage(client, head, body)) {
        ::close(client);
        return;
    }
    ++m_seen;
    const std::size_t methodEnd = head.find(' ');
    const std::string method = head.substr(0, methodEnd);
    // The target lies between the first two spaces: in "PUT /api/x HTTP/1.1" the method ends at 3
    // and the target starts at 4.
    const std::string target =
        head.substr(methodEnd + 1, head.find(' ', methodEnd + 1) - methodEnd - 1);
    int delayMs = 0;
    // Taken before the service is contacted, so a rule is used up even if that connection fails.
    const Fault fault = take(method, target, &delayMs);
    if (fault != Fault::none) ++m_injected;

    const int upstream = connectTo(m_upstreamHost, m_upstreamPort);
    if (upstream < 0) {
        ::close(client);
        return;
    }
    const std::string request = closingHead(head) + body;
    if (fault == Fault::dropMidRequest) {
        // The head and half the body (or half the head when there is no body).
        const std::size_t cut =
            body.empty() ? head.size() / 2 : closingHead(head).size() + body.size() / 2;
        // With a 100-byte body the service gets the head and 50 bytes, while Content-Length still
        // promises 100.
        sendAll(upstream, request.data(), cut);
        ::close(upstream);
        ::close(client);
        return;
    }
    if (fault == Fault::garbageBytes || fault == Fault::garbageBody) {
        // The request still reaches the service: the client cannot tell what happened.
        sendAll(upstream, request);
        // Waiting for the answer, which is thrown away, gives the service time to finish the
        // request before the client sees garbage.
        readToEnd(upstream);
        ::close(upstream);
        // Seeded with the request count, so requests sent one after another in the same order get
        // the same noise on each run.
        std::mt19937 random(unsigned(m_seen.load()));
        std::string noise(777, '\0');
        for (char& c : noise) c = char(random() & 0xff);
        if (fault == Fault::garbageBody)
            sendAll(client,
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                        std::to_string(noise.size()) + "\r\nConnection: close\r\n\r\n" + noise);
        else
            sendAll(client, noise);
        ::close(client);
        return;
    }
    sendAll(upstream, request);
    std::string answer = readToEnd(upstream);
    ::close(upstream);
    const std::size_t headEnd = answer.find("\r\n\r\n");
    if (headEnd != std::string::npos)
        answer = closingHead(answer.substr(0, headEnd + 4)) + answer.substr(headEnd + 4);
    switch (fault) {
        case Fault::dropAfterApply:
            break;
        case Fault::dropMidResponse:
            // Half is counted over head and body together: a 200-byte head with an 800-byte body
            // is cut after 500 bytes, inside the body.
            sendAll(client, answer.data(), answer.size() / 2);
            break;
        case Fault::delay:
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            sendAll(client, answer);
            break;
        // Reached for requests without a fault; the remaining faults have returned above.
        default:
            sendAll(client, answer);
    }
    ::shutdown(client, SHUT_WR);
    ::close(client);
}

}  // namespace reliability
