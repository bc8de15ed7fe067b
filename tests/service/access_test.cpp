/*
 * Checks which requests on a playbook each kind of user may make: the owner, users it is shared
 * with directly, a member of a team it is shared with, and a stranger. The owner creates and
 * shares the playbook, then every client sends the same series of requests and the answers are
 * compared with a table of expected statuses. The clients share one playbook, so their order
 * matters: a request that succeeds changes what the next one finds. A second test sends sharings
 * that must be refused. Both run against SQLite and Postgres.
 */
#include "service_fixture.h"

using namespace service_test;

namespace {

// An empty subclass gives these tests a suite name of their own, so they are instantiated apart
// from those of ServiceTest.
class AccessTest : public ServiceTest {};

TEST_P(AccessTest, OwnerEditorsReadersAndStrangersGetWhatTheirSharingAllows) {
    Client ann = user("ann");    // owner
    Client bob = user("bob");    // "Can edit" as a user
    Client carl = user("carl");  // "Read only" as a user, though his team may edit
    Client dave = user("dave");  // "Can edit" through his team
    Client erin = user("erin");  // nobody to this playbook
    auto& users = server->users();
    const qint64 team = users.addTeam(QStringLiteral("Eagles"));
    for (const char* member : {"carl", "dave"})
        ASSERT_TRUE(users.setMember(QStringLiteral("Eagles"), QString::fromLatin1(member),
                                    QStringLiteral("coach")));

    Answer created = ann.post("playbooks", {{"name", "Book"}});
    const std::string path = "playbooks/" + std::to_string(created.body["id"].get<qint64>());
    // Each request carries a single sharing, yet three are present afterwards: a PUT adds to the
    // sharings or updates one of them, and does not replace the list.
    for (const Json& sharing : {Json{{"withUser", ids["bob"]}, {"permission", "Can edit"}},
                                Json{{"withUser", ids["carl"]}, {"permission", "Read only"}},
                                Json{{"withTeam", team}, {"permission", "Can edit"}}})
        ASSERT_EQ(ann.put(path, {{"sharings", {sharing}}}).status, 200) << sharing.dump();
    // Sharing again with the same user replaces the permission instead of adding a second one.
    Answer reshared =
        ann.put(path, {{"sharings", {{{"withUser", ids["bob"]}, {"permission", "Can edit"}}}}});
    EXPECT_EQ(reshared.body["sharings"].size(), 3u);
    EXPECT_EQ(reshared.body["shared"], true);

    struct Case {
        const char* who;
        Client* client;
        // The expected status of each request, in the order in which the loop sends them after
        // listing.
        int get, update, rename, share, remove;
    };
    // Editing covers the content only, so bob may add a play but gets 403 for a new name. A user's
    // own sharing outranks that of the team, which leaves carl with read access. The stranger gets
    // 404 and not 403, so the answer does not reveal that the playbook exists.
    const Case cases[] = {
        {"bob", &bob, 200, 200, 403, 403, 403},   {"carl", &carl, 200, 403, 403, 403, 403},
        {"dave", &dave, 200, 200, 403, 403, 403}, {"erin", &erin, 404, 404, 404, 404, 404},
        {"ann", &ann, 200, 200, 200, 200, 200},  // last: the owner finally deletes it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        if (c.client == &ann) {
            // The refused attempts left no trace; the two allowed updates are both there.
            Answer before = ann.get(path);
            EXPECT_EQ(before.body["name"], "Book");
            EXPECT_EQ(before.body["plays"].size(), 2u);
            EXPECT_EQ(before.body["sharings"].size(), 3u);
        }
        // The list has to agree with the single read: whoever may get the playbook sees exactly
        // one entry, the stranger none.
        const size_t listed = c.client->get("playbooks").body.size();
        EXPECT_EQ(listed, c.get == 200 ? 1u : 0u);
        EXPECT_EQ(c.client->get(path).status, c.get);
        Answer update =
            c.client->put(path, Json::parse(R"({"plays":[{"_new":true,"name":"By someone"}]})"));
        EXPECT_EQ(update.status, c.update);
        const char* code = update.status == 403   ? "ForbiddenError"
                           : update.status == 404 ? "NotFoundError"
                                                  : "";
        EXPECT_EQ(update.code(), code);
        // The std::string is needed because two C strings cannot be joined with +.
        EXPECT_EQ(c.client->put(path, {{"name", std::string("Book of ") + c.who}}).status,
                  c.rename);
        EXPECT_EQ(c.client
                      ->put(path, {{"sharings",
                                    {{{"withUser", ids["erin"]}, {"permission", "Read only"}}}}})
                      .status,
                  c.share);
        EXPECT_EQ(c.client->del(path).status, c.remove);
    }
    // The owner's own delete was the last request of the loop, so now even she finds nothing.
    EXPECT_EQ(ann.get(path).status, 404);
}

TEST_P(AccessTest, SharingWithAnUnknownUserOrTeamIsNotFoundAndBadPermissionsAreRefused) {
    Client ann = user("ann");
    Answer created = ann.post("playbooks", {{"name", "Book"}});
    const std::string path = "playbooks/" + std::to_string(created.body["id"].get<qint64>());
    // A well-formed sharing whose user or team does not exist gives 404. The others are malformed
    // and give 400: a permission that cannot be granted, no target at all, and a name where a
    // numeric id belongs.
    const struct {
        Json sharing;
        int status;
    } cases[] = {
        {{{"withUser", 9999}, {"permission", "Can edit"}}, 404},
        {{{"withTeam", 9999}, {"permission", "Can edit"}}, 404},
        {{{"withUser", ids["ann"]}, {"permission", "Owner"}}, 400},
        {{{"permission", "Can edit"}}, 400},
        {{{"withUser", "ann"}, {"permission", "Can edit"}}, 400},
    };
    for (const auto& c : cases) {
        Answer a = ann.put(path, {{"sharings", {c.sharing}}});
        EXPECT_EQ(a.status, c.status) << c.sharing.dump();
    }
    // None of the refused requests may have stored a part of its sharing.
    EXPECT_EQ(ann.get(path).body["sharings"], Json::array());
}

// Runs each test of the suite once per backend, with backendName supplying the suffix that tells
// the runs apart in the output.
INSTANTIATE_TEST_SUITE_P(Backends, AccessTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

}  // namespace
