// Clients that connect and then send slowly or not at all: they are cut off after their time,
// capped per address, and never keep other users waiting. Raw loopback sockets play them.
#include <chrono>
#include <thread>

#include "connection_io.h"
#include "service_fixture.h"

using namespace service_test;
using namespace std::chrono_literals;

namespace {

// Adds nothing to the fixture, but as a type of its own it can be instantiated at the end of the
// file for SQLite alone.
class SlowClientTest : public ServiceTest {};

TEST_P(SlowClientTest, SilentAndTricklingClientsDoNotKeepOthersWaiting) {
    // With 2 threads for 40 slow connections, a server that kept a thread waiting on each would
    // have none left for ann. The 60 seconds keep the slow ones from being cut off during the
    // test, and the 0 lifts the cap, as they all share one address.
    startServer([](service::ServiceConfig& c) {
        c.threads = 2;
        c.headerSeconds = 60;
        c.maxConnectionsPerAddress = 0;
    });
    // The vector keeps the sockets open until the test ends, so the slow clients are still
    // connected while ann works.
    std::vector<RawConnection> slow;
    for (int i = 0; i < 40; ++i) {
        slow.emplace_back(server->port());
        // The 20 odd ones send a head without its closing blank line, so the request stays
        // incomplete; the 20 even ones stay silent.
        if (i % 2) slow.back().send("GET /api/playbooks HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    std::this_thread::sleep_for(100ms);  // let them all be accepted first
    Client ann(server->port(), 5);
    Answer registered =
        ann.post("users", {{"username", "ann"}, {"password", "pw"}, {"email", "ann@club.example"}});
    ASSERT_EQ(registered.status, 201);
    // Registration names the token "session_token", whereas the answer to a log-in calls it
    // "sessionToken".
    ann.token = registered.body["session_token"];
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ann.post("playbooks", {{"name", "B"}}).status, 201);
    EXPECT_EQ(ann.get("playbooks").body.size(), 5u);
}

TEST_P(SlowClientTest, AHeadOrABodyThatTakesLongerThanItsTimeIsCutOff) {
    startServer([](service::ServiceConfig& c) {
        c.headerSeconds = 1;
        c.bodySeconds = 1;
        c.idleSeconds = 1;
    });
    Client ann = user("ann");
    const std::string path =
        "/api/playbooks/" +
        std::to_string(ann.post("playbooks", {{"name", "B"}}).body["id"].get<qint64>());
    // This head lacks the blank line that would end it, so each dripped line is one more header
    // and the head is never complete.
    const std::string head = "PUT " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // This head is complete and promises 100 bytes. At one byte per 200 ms the body would need 20
    // seconds, far beyond its one second.
    const std::string fullHead = head + "Vantrel-Application-Id: " + kAppId +
                                 "\r\nVantrel-Session-Id: " + ann.token +
                                 "\r\nContent-Length: 100\r\n\r\n";
    // The silent client expects an empty text, which find locates in any answer at position 0, so
    // that case checks just that the connection closes.
    const struct {
        const char* what;
        std::string start;  // sent at once
        std::string drip;   // then sent every 200 ms
        const char* answer;
    } cases[] = {
        {"nothing at all", "", "", ""},
        {"a head line by line", head, "X-Drip: 1\r\n", " 408 "},
        {"a body byte by byte", fullHead, " ", " 408 "},
    };
    for (const auto& c : cases) {
        RawConnection slow(server->port());
        slow.send(c.start);
        std::string answer;
        bool closed = false;
        // Up to 20 turns of 200 ms give the server about 4 seconds for limits of 1 second. The
        // wait in receive also sets the pace of the drip, and the result of send is ignored
        // because the server may already have closed.
        for (int drops = 0; drops < 20 && !closed; ++drops) {
            if (!c.drip.empty()) slow.send(c.drip);
            answer += slow.receive(200ms, &closed);
        }
        EXPECT_TRUE(closed) << c.what << ": still open after 4 s";
        EXPECT_NE(answer.find(c.answer), std::string::npos) << c.what << ": " << answer;
    }
}

TEST(ConnectionWait, AWaitThatGivesUpDoesSoOnlyOnceItsDeadlineHasPassed) {
    // A remainder below a millisecond was once rounded to nothing: the wait gave up early, and
    // a body cut off by its time was answered 400 instead of 408.
    int sockets[2];
    // Nothing is written to the pair or to the stop pipe, so neither can end the wait early and
    // the deadline alone remains.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    // The values cover a deadline already reached (0), remainders below a millisecond (300 and
    // 900), one whole millisecond with a rest (1500) and whole milliseconds (5000).
    for (const std::chrono::microseconds ahead : {0us, 300us, 900us, 1500us, 5000us}) {
        const auto deadline = service::Clock::now() + ahead;
        EXPECT_FALSE(service::waitFor(sockets[0], POLLIN, deadline, stop[0]));
        EXPECT_GE(service::Clock::now(), deadline) << ahead.count() << " us ahead";
    }
    for (int fd : {sockets[0], sockets[1], stop[0], stop[1]}) ::close(fd);
}

TEST_P(SlowClientTest, OneAddressHoldsAtMostItsShareOfConnections) {
    // The three held connections send nothing, so the long header time must keep them open while
    // the fourth one is tried.
    startServer([](service::ServiceConfig& c) {
        c.maxConnectionsPerAddress = 3;
        c.headerSeconds = 60;
    });
    std::vector<RawConnection> held;
    for (int i = 0; i < 3; ++i) held.emplace_back(server->port());
    // This client sends nothing either: the 429 has to come for the connection itself, without a
    // request.
    RawConnection refused(server->port());
    bool closed = false;
    const std::string answer = refused.receive(2000ms, &closed);
    EXPECT_TRUE(closed);
    EXPECT_NE(answer.find(" 429 "), std::string::npos) << answer;
    EXPECT_NE(answer.find("TooManyRequestsError"), std::string::npos) << answer;

    // A connection that ends gives its place to the next one.
    held.pop_back();
    int status = 0;
    // The server notices the closed socket in its own time, so the registration is tried up to 50
    // times, 20 ms apart, for about one second of pauses. The first 201 ends the loop, so ann is
    // not registered twice.
    for (int attempt = 0; attempt < 50 && status != 201; ++attempt) {
        if (attempt) std::this_thread::sleep_for(20ms);
        Client anon(server->port(), 5);
        status = anon.post("users", {{"username", "ann"}, {"password", "pw"}, {"email", "a@x.org"}})
                     .status;
    }
    EXPECT_EQ(status, 201);
}

TEST_P(SlowClientTest, AKeptAliveConnectionsNextRequestIsAnsweredHoweverAndWheneverItComes) {
    startServer([](service::ServiceConfig& c) { c.threads = 2; });
    Client ann = user("ann");
    // HTTP/1.1 keeps a connection open unless told otherwise, and this request has no Connection:
    // close.
    const std::string request = std::string("GET /api/playbooks HTTP/1.1\r\nHost: 127.0.0.1\r\n") +
                                "Vantrel-Application-Id: " + kAppId +
                                "\r\nVantrel-Session-Id: " + ann.token + "\r\n\r\n";
    const std::string half = request.substr(0, request.size() / 2);
    const std::string rest = request.substr(request.size() / 2);
    // The answers include that to the first request. The last case thus expects 1 + 2 + 1 = 4, the
    // two in the middle having arrived in one piece.
    const struct {
        const char* what;
        std::chrono::milliseconds pause;  // after the first answer
        std::vector<std::string> pieces;  // then sent 30 ms apart
        int answers;                      // expected in all
    } cases[] = {
        {"whole, right after the answer", 0ms, {request}, 2},
        {"in two pieces, the first right after the answer", 0ms, {half, rest}, 2},
        {"whole, after a pause", 50ms, {request}, 2},
        {"two at once, then one", 0ms, {request + request, request}, 4},
    };
    for (const auto& c : cases) {
        RawConnection kept(server->port());
        ASSERT_TRUE(kept.send(request));
        std::string received;
        // Counts the status lines in all the text received so far, so one that was split between
        // two reads is counted once its rest has come.
        auto answered = [&received] {
            int n = 0;
            for (size_t at = received.find("HTTP/1.1 200 "); at != std::string::npos;
                 at = received.find("HTTP/1.1 200 ", at + 1))
                ++n;
            return n;
        };
        bool closed = false;
        // The first answer must be in before the pause starts, or the pieces would not follow an
        // answer. The loop gives it up to 40 turns of 50 ms, 2 seconds.
        for (int turn = 0; turn < 40 && answered() < 1 && !closed; ++turn)
            received += kept.receive(50ms, &closed);
        std::this_thread::sleep_for(c.pause);
        for (const std::string& piece : c.pieces) {
            ASSERT_TRUE(kept.send(piece)) << c.what;
            // The gap makes the pieces likely to arrive as separate reads instead of being joined
            // on the way.
            std::this_thread::sleep_for(30ms);
        }
        for (int turn = 0; turn < 40 && answered() < c.answers && !closed; ++turn)
            received += kept.receive(50ms, &closed);
        EXPECT_EQ(answered(), c.answers) << c.what << ": " << received;
        EXPECT_FALSE(closed) << c.what;
    }
}

TEST_P(SlowClientTest, AClientThatAwaitsContinueGetsItBeforeItSendsTheBody) {
    Client ann = user("ann");
    const std::string body = R"({"name":"Waited for"})";
    RawConnection waiting(server->port());
    // Just the head goes out; the body is held back until the interim answer has been read.
    ASSERT_TRUE(waiting.send(
        std::string("POST /api/playbooks HTTP/1.1\r\nHost: 127.0.0.1\r\n") +
        "Vantrel-Application-Id: " + kAppId + "\r\nVantrel-Session-Id: " + ann.token +
        "\r\nContent-Type: application/json\r\n" +
        "Expect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"));
    const std::string interim = waiting.receive(500ms);
    // rfind from position 0 can match at the very start alone, so nothing may come before the 100.
    EXPECT_EQ(interim.rfind("HTTP/1.1 100 ", 0), 0u) << interim;
    ASSERT_TRUE(waiting.send(body));
    const std::string answer = waiting.receive(500ms);
    EXPECT_NE(answer.find("HTTP/1.1 201 "), std::string::npos) << answer;
    EXPECT_NE(answer.find("Waited for"), std::string::npos) << answer;
}

INSTANTIATE_TEST_SUITE_P(Backends, SlowClientTest, ::testing::Values(Backend::Sqlite), backendName);

}  // namespace
