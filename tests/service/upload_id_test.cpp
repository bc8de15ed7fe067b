// A change set sent again under the same Vantrel-Upload-Id, after its answer was lost, is merged
// once, whichever instance it reaches.
#include "service_fixture.h"

using namespace service_test;

namespace {

class UploadIdTest : public ServiceTest {};

std::size_t playsNamed(const Json& playbook, const std::string& name) {
    std::size_t count = 0;
    for (const Json& play : playbook["plays"]) count += play.value("name", "") == name ? 1 : 0;
    return count;
}

TEST_P(UploadIdTest, AChangeSetSentAgainUnderItsIdIsMergedOnce) {
    Client ann = user("ann");
    const Json created = ann.post("playbooks", {{"name", "Book"}}).body;
    const std::string path = "playbooks/" + std::to_string(created["id"].get<qint64>());
    const std::string other =
        "playbooks/" +
        std::to_string(ann.post("playbooks", {{"name", "Other"}}).body["id"].get<qint64>());
    const Json added{{"plays", Json::array({Json{{"_new", true}, {"name", "Slant"}}})}};

    // A second instance on the same database gets the repeat, as after a lost answer.
    service::ServiceConfig config = server->config();
    config.port = 0;
    service::Server second(config);
    ASSERT_TRUE(second.start(nullptr));
    Client again(second.port());
    again.token = ann.token;

    struct Case {
        Client* client;
        std::string path;
        std::string uploadId;
        std::size_t slantsAfter;  // on `path`
    };
    const Case cases[] = {
        {&ann, path, "a1", 1},    // merged
        {&ann, path, "a1", 1},    // the same upload again: answered, not merged
        {&again, path, "a1", 1},  // again, through another instance
        {&ann, path, "a2", 2},    // a new upload with the same content is merged
        {&ann, path, "", 3},      // without an id, every upload is merged
        {&ann, other, "a1", 1},   // ids are per playbook
    };
    for (const Case& c : cases) {
        c.client->uploadId = c.uploadId;
        const Answer a = c.client->put(c.path, added);
        ASSERT_EQ(a.status, 200) << c.uploadId << " " << a.body.dump();
        // The answer is the stored playbook in both cases.
        EXPECT_EQ(playsNamed(a.body, "Slant"), c.slantsAfter) << c.path << " " << c.uploadId;
        c.client->uploadId.clear();
        EXPECT_EQ(playsNamed(ann.get(c.path).body, "Slant"), c.slantsAfter) << c.uploadId;
    }
}

TEST_P(UploadIdTest, AnIdDoesNotOpenWhatTheSharingClosesAndMustBeVisibleText) {
    Client ann = user("ann");
    Client bob = user("bob");
    const qint64 id = ann.post("playbooks", {{"name", "Book"}}).body["id"].get<qint64>();
    const std::string path = "playbooks/" + std::to_string(id);
    ASSERT_EQ(ann.put(path, {{"sharings", Json::array({Json{{"withUser", ids["bob"]},
                                                            {"permission", "Read only"}}})}})
                  .status,
              200);
    const Json added{{"plays", Json::array({Json{{"_new", true}, {"name", "Slant"}}})}};
    ann.uploadId = "k1";
    ASSERT_EQ(ann.put(path, added).status, 200);
    bob.uploadId = "k1";
    EXPECT_EQ(bob.put(path, added).status, 403);
    for (const std::string& bad :
         {std::string("has space"), std::string(129, 'x'), std::string("tab\there")}) {
        ann.uploadId = bad;
        const Answer refused = ann.put(path, added);
        EXPECT_EQ(refused.status, 400) << bad;
        EXPECT_EQ(refused.code(), "BadRequestError");
    }
    ann.uploadId.clear();
    EXPECT_EQ(playsNamed(ann.get(path).body, "Slant"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Backends, UploadIdTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

}  // namespace
