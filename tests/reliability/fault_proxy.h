// A loopback HTTP proxy that breaks chosen requests on purpose: it sits between the app's client
// and a real vantrel-network and drops, delays or garbles one exchange at a time. It owns its
// listening socket and one thread per client connection; every connection carries one request.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace reliability {

enum class Fault {
    none,
    dropMidRequest,   // half the request reaches the service, then both ends close
    dropMidResponse,  // the whole answer comes back from the service, half of it reaches the client
    dropAfterApply,   // the service answered (the change is stored); the client gets nothing
    delay,            // the answer is held back for `delayMs`, then delivered whole
    garbageBody,      // a well-formed 200 head whose body is not JSON
    garbageBytes,     // bytes that are no HTTP at all
};

const char* faultName(Fault fault);

struct FaultRule {
    std::string method;  // "" matches every method
    std::string path;    // a part of the request target, or with a final "$" its end; "" any
    Fault fault = Fault::none;
    int times = 1;  // how many matching requests it breaks
    int delayMs = 0;
};

class FaultProxy {
public:
    FaultProxy(std::string upstreamHost, int upstreamPort);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    bool start();
    void stop();
    int port() const { return m_port; }
    std::string baseUrl() const;

    // The next matching requests get the rule's fault; rules are tried in the order added.
    void add(const FaultRule& rule);
    void clear();
    // While offline every connection is refused at once (the device has no network).
    void setOffline(bool offline) { m_offline = offline; }

    int faultsInjected() const { return m_injected; }
    int requestsSeen() const { return m_seen; }
    // Faults of the rules not yet used up.
    int rulesLeft() const;

private:
    void acceptLoop();
    void serve(int client);
    Fault take(const std::string& method, const std::string& target, int* delayMs);

    std::string m_upstreamHost;
    int m_upstreamPort;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_offline{false};
    std::atomic<int> m_injected{0};
    std::atomic<int> m_seen{0};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::deque<FaultRule> m_rules;
    std::vector<std::thread> m_workers;
};

}  // namespace reliability
