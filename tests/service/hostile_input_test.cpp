// Bodies an attacker may send: each is refused with its status and code, the service keeps
// answering, and the playbook it aimed at reads back as it was.
#include <sys/socket.h>
#include <unistd.h>

#include "play_rows.h"
#include "service_fixture.h"
#include "store.h"

using namespace service_test;

namespace {

std::string repeated(const std::string& piece, int times) {
    std::string out;
    out.reserve(piece.size() * size_t(times));
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// A plain field holding `depth` nested lists: `depth` + 1 containers with the body itself.
std::string nestedLists(int depth) {
    return "{\"x\":" + repeated("[", depth) + repeated("]", depth) + "}";
}

// Record lists inside records, `levels` deep.
std::string nestedRecords(int levels) {
    return repeated("{\"plays\":[", levels) + "{}" + repeated("]}", levels);
}

// The records (objects) in a value.
int records(const Json& value) {
    int count = value.is_object() ? 1 : 0;
    if (value.is_structured())
        for (const Json& child : value) count += records(child);
    return count;
}

// `count` copies of `element` in the list `key`.
std::string listOf(const char* key, const std::string& element, int count) {
    std::string out = std::string("{\"") + key + "\":[";
    for (int i = 0; i < count; ++i) out += (i ? "," : "") + element;
    return out + "]}";
}

class HostileInputTest : public ServiceTest {
protected:
    // ann's playbook holding one play of one player with one pass step; its path.
    std::string book(Client& ann) {
        Answer created = ann.post("playbooks", {{"name", "Book"}});
        const std::string path = "playbooks/" + std::to_string(created.body["id"].get<qint64>());
        EXPECT_EQ(ann.put(path, Json::parse(R"({"plays":[{"_new":true,"name":"Slant",
                            "players":[{"type":"QB","playPasses":[{"PassOrd":1,"moveType":0}]}]}]})"))
                      .status,
                  200);
        return path;
    }

    // Replaces the stored document of every playbook, as an earlier version let uploads do.
    void storeAsBefore(const char* document) {
        service::Store store(server->config().database);
        ASSERT_TRUE(store.open(nullptr));
        for (const service::Row& row : store.select(QStringLiteral("SELECT id FROM playbooks")))
            service::rows::replaceDocument(store, row[0].toLongLong(), QByteArray(document));
        store.exec(QStringLiteral("UPDATE playbooks SET revision = revision + 1"));
    }
};

TEST_P(HostileInputTest, BodiesBeyondTheLimitsAreRefusedAndTheStoredPlaybookStaysAsItWas) {
    startServer([](service::ServiceConfig& c) {
        c.maxBodyValues = 5000;
        c.maxBodyRecords = 1000;
    });
    Client ann = user("ann");
    const std::string path = book(ann);
    const Json before = ann.get(path).body;
    const int room = 1000 - records(before);  // records an upload may still add

    const struct {
        const char* what;
        std::string body;
        int status;
        const char* code;
    } cases[] = {
        {"30,000 nested lists in a plain field", nestedLists(30000), 400, "BadRequestError"},
        {"record lists 3,000 levels deep", nestedRecords(3000), 400, "BadRequestError"},
        {"one container deeper than allowed", nestedLists(32), 400, "BadRequestError"},
        {"more values than allowed", listOf("x", "0", 5001), 413, "PayloadTooLargeError"},
        // The body itself is a record too.
        {"more records than allowed", listOf("plays", "{}", 1000), 413, "PayloadTooLargeError"},
        {"a playbook grown past the record limit", listOf("plays", R"({"_new":true})", room + 1),
         413, "PayloadTooLargeError"},
    };
    for (const auto& c : cases) {
        Answer a = ann.putRaw(path, c.body);
        EXPECT_EQ(a.status, c.status) << c.what << ": " << a.body.dump();
        EXPECT_EQ(a.code(), c.code) << c.what;
        EXPECT_FALSE(a.body.value("message", std::string()).empty()) << c.what;
        EXPECT_EQ(ann.get(path).body, before) << c.what;
    }

    // Right at the limits a body is merged.
    Answer deepest = ann.putRaw(path, nestedLists(31));
    EXPECT_EQ(deepest.status, 200) << deepest.body.dump();
    Answer most = ann.putRaw(path, listOf("plays", R"({"_new":true})", room));
    EXPECT_EQ(most.status, 200) << most.body.dump();
    EXPECT_EQ(ann.get(path).body["plays"].size(), size_t(room + 1));
}

TEST_P(HostileInputTest, UploadsThatWouldBreakTheShapeOfTheDocumentAreRefused) {
    Client ann = user("ann");
    const std::string path = book(ann);
    const Json before = ann.get(path).body;
    const char* const refused[] = {
        R"({"plays":5})",
        R"({"plays":[{"id":1},5]})",
        R"({"plays":[{"id":1,"players":"none"}]})",
        R"({"categories":[{"_new":true,"name":7}]})",
        R"({"plays":[{"id":1,"categoryId":"two"}]})",
        R"({"plays":[{"id":1,"categoryId":9007199254740993}]})",
    };
    for (const char* body : refused) {
        Answer a = ann.putRaw(path, body);
        EXPECT_EQ(a.status, 400) << body << ": " << a.body.dump();
        EXPECT_EQ(a.code(), "BadRequestError") << body;
        EXPECT_EQ(ann.get(path).body, before) << body;
    }
    EXPECT_EQ(
        ann.post("playbooks", Json::parse(R"({"name":"B","categories":[{"name":[]}]})")).status,
        400);

    // An id at the top of 32 bits is a whole number like any other: the next one is one more.
    storeAsBefore(R"({"plays":[{"id":2147483647,"name":"Slant"}]})");
    Answer next = ann.putRaw(path, R"({"plays":[{"_new":true,"name":"Dive"}]})");
    ASSERT_EQ(next.status, 200) << next.body.dump();
    EXPECT_EQ(next.body["plays"][1]["id"], 2147483648LL);
}

TEST_P(HostileInputTest, ValuesOfTheWrongShapeStoredEarlierAreDroppedByTheNextUpload) {
    Client ann = user("ann");
    const std::string path = book(ann);
    storeAsBefore(R"({"plays":[{"id":1,"name":"Slant"},5],"categories":"none"})");
    Answer merged = ann.put(path, Json::parse(R"({"plays":[{"_new":true,"name":"Dive"}]})"));
    ASSERT_EQ(merged.status, 200) << merged.body.dump();
    EXPECT_EQ(merged.body["plays"],
              Json::parse(R"([{"id":1,"name":"Slant"},{"id":2,"name":"Dive"}])"));
    EXPECT_FALSE(merged.body.contains("categories"));
    EXPECT_EQ(ann.get(path).body, merged.body);

    // A minimal answer tells the client the stored document is not its own merge.
    storeAsBefore(R"({"plays":[{"id":1,"name":"Slant"},5]})");
    ann.preferMinimal = true;
    for (bool exact : {false, true}) {
        Answer repaired = ann.put(path, Json::parse(R"({"plays":[{"id":1,"name":"Post"}]})"));
        ASSERT_EQ(repaired.status, 200) << repaired.body.dump();
        EXPECT_EQ(repaired.body["exact"], exact);
        EXPECT_TRUE(repaired.body["basedOn"].is_string());
    }
}

// A raw exchange on a fresh connection: what the service answered before closing, or before
// `waitMs` passed.
std::string exchange(int port, const std::string& request, int waitMs = 5000) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    timeval timeout{waitMs / 1000, (waitMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, size_t(n));
    ::close(fd);
    return answer;
}

std::string gzipped(const std::string& text) {
    std::string out;
    httplib::detail::gzip_compressor().compress(text.data(), text.size(), true,
                                                [&](const char* data, size_t size) {
                                                    out.append(data, size);
                                                    return true;
                                                });
    return out;
}

std::string chunked(const std::string& body, size_t chunk) {
    std::string out;
    char size[32];
    for (size_t at = 0; at < body.size(); at += chunk) {
        const std::string piece = body.substr(at, chunk);
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        out += size + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

TEST_P(HostileInputTest, TheBodyLimitHoldsHoweverTheBodyIsFramed) {
    startServer([](service::ServiceConfig& c) {
        c.maxBodyBytes = 2000;
        c.headerSeconds = 1;  // what follows a body without a length waits to be a head
    });
    Client ann = user("ann");
    const std::string path = book(ann);
    const Json before = ann.get(path).body;
    const std::string large = "{\"x\":\"" + std::string(3000, 'a') + "\"}";
    const std::string head = "PUT /api/" + path +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nVantrel-Application-Id: " + kAppId +
                             "\r\nVantrel-Session-Id: " + ann.token + "\r\n";
    const struct {
        const char* what;
        std::string request;
        const char* status;
    } cases[] = {
        {"chunked", head + "Transfer-Encoding: chunked\r\n\r\n" + chunked(large, 500), " 413 "},
        {"compressed",
         head + "Content-Encoding: gzip\r\nContent-Length: " +
             std::to_string(gzipped(large).size()) + "\r\n\r\n" + gzipped(large),
         " 415 "},
        {"declared too long", head + "Content-Length: 1000000000\r\n\r\n" + large, " 413 "},
        // Without a length a request has no body, whatever follows it.
        {"without a length", head + "\r\n" + large, " 400 "},
    };
    for (const auto& c : cases) {
        const std::string answer = exchange(server->port(), c.request);
        EXPECT_NE(answer.find(c.status), std::string::npos) << c.what << ": " << answer;
        // What is left of a refused body is not taken for another request.
        if (std::string(c.status) != " 400 ") {
            EXPECT_NE(answer.find("Connection: close"), std::string::npos) << c.what;
        }
        EXPECT_EQ(ann.get(path).body, before) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, HostileInputTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

}  // namespace
