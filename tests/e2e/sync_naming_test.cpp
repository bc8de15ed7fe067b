// Renaming and deleting playbooks kept on a real vantrel-network, and the account's team fields.
#include <QFileInfo>

#include "support/network_fixture.h"
#include "sync/confirmed_copies.h"
#include "user_store.h"

using network_test::Device;
using network_test::waitFor;

namespace {

// The last result decides, as earlier ones may only report progress. An empty list means that
// nothing was reported and counts as a failure.
bool succeeded(const std::vector<SyncResult>& results) {
    return !results.empty() && results.back().succeeded();
}

// A set ignores order and merges equal names, so a doubled play doesn't show here; a test that
// cares must also check the size of "plays".
std::set<std::string> playNames(const Json& document) {
    std::set<std::string> names;
    for (const Json& play : document["plays"]) names.insert(play["name"]);
    return names;
}

}  // namespace

// Fixture for tests that run devices against one service. Each Device has its own directory,
// settings and network client, so two devices signed in as the same user stand for two machines of
// one account, and they learn of each other's changes only through the service.
class SyncNamingTest : public network_test::NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        // The base set-up has to run first, because registering needs the running service. The
        // answer is kept for the user's id, which sharing and the owner checks need.
        coachUser = registerUser("coach");
    }

    // Relies on the account's password being "pw-" plus its name, and on the name having been
    // registered already.
    std::unique_ptr<Device> signedIn(const std::string& name) {
        auto d = device();
        d->signIn(name, "pw-" + name);
        return d;
    }

    // Creates a playbook with two plays on the device and keeps it on the service.
    qint64 keep(Device& d, const QString& name) {
        Playbook created = d.manager().createPlaybook(name);
        for (const char* play : {"Slant", "Post"}) created.newPlay({{"name", play}});
        // The plays must be saved before the upload. keepActive takes no playbook, so this counts
        // on createPlaybook having made the new one the active one.
        created.save();
        return network_test::keepActive(d);
    }

    // Returns the whole answer and not just its "data", so that a test can also check for an error
    // such as NotFoundError. It asks with the device's own account, so the answer depends on who
    // is signed in.
    static Json serviceAnswer(Device& d, qint64 networkId) {
        return d.last([&](auto cb) { d.network().get(networkId, cb); });
    }

    // Reads the registry straight from the settings database, past the manager's own list. Gives
    // null when no row has that file name, which tests use to show that a playbook is gone.
    static Json row(Device& d, const QString& filename) {
        const auto rows = d.context->settings.rows(
            QStringLiteral("SELECT * FROM Playbooks WHERE filename = ?"), {filename});
        return rows.empty() ? Json() : rows.back();
    }

    // There must be exactly one row, also after a second user has signed in on the device: the
    // account is replaced, not added.
    static Json owner(Device& d) {
        const auto rows = d.context->settings.rows(QStringLiteral("SELECT * FROM owner"));
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? Json() : rows.front();
    }

    // The service's work of a rename or a delete ends when the manager is no longer busy.
    static void settle(Device& d) {
        // A timeout is recorded as a failure but doesn't end the test, so the checks after it
        // still run.
        EXPECT_TRUE(waitFor([&] { return !d.manager().isBusy(); })) << "still busy";
    }

    Json coachUser;
};

TEST_F(SyncNamingTest, RenamingAKeptPlaybookRenamesTheServiceCopy) {
    auto d = signedIn("coach");
    const qint64 id = keep(*d, QStringLiteral("Trips"));
    ASSERT_TRUE(d->manager().renamePlaybookFromName(QStringLiteral("Trips"),
                                                    QStringLiteral("Trips Right")));
    // The rename returns while the service's part is still under way. If the manager weren't busy
    // yet, settle would return at once and the checks below would run too early.
    EXPECT_TRUE(d->manager().isBusy());
    settle(*d);

    const Json answer = serviceAnswer(*d, id);
    ASSERT_EQ(answer["success"], true) << answer.dump();
    EXPECT_EQ(answer["data"]["name"], "Trips Right");
    const Json renamed = row(*d, QStringLiteral("Trips_Right.json"));
    EXPECT_EQ(renamed["networkId"], id);
    // The device takes over the service's time stamp for the rename, so both sides agree on when
    // the playbook last changed.
    EXPECT_EQ(renamed["updatedAt"], answer["data"]["updatedAt"]);

    // Another device of the coach sees only the new name.
    auto other = signedIn("coach");
    // This device starts without the playbook, so the row can only come from the synchronisation.
    ASSERT_TRUE(succeeded(other->sync()));
    EXPECT_EQ(row(*other, QStringLiteral("Trips_Right.json"))["networkId"], id);
    EXPECT_TRUE(row(*other, QStringLiteral("Trips.json")).is_null());
}

TEST_F(SyncNamingTest, ARenameOfAPlaybookTheServiceLostCreatesItAgain) {
    auto d = signedIn("coach");
    const qint64 lost = keep(*d, QStringLiteral("Trips"));
    // Deletes through the network client, behind the manager's back, so the device still holds the
    // lost id when the rename starts.
    ASSERT_EQ(d->last([&](auto cb) { d->network().deletePlaybook(lost, cb); })["success"], true);

    ASSERT_TRUE(d->manager().renamePlaybookFromName(QStringLiteral("Trips"),
                                                    QStringLiteral("Trips Right")));
    settle(*d);
    const Json renamed = row(*d, QStringLiteral("Trips_Right.json"));
    const qint64 created = jsonutil::integer(renamed, "networkId");
    ASSERT_GT(created, 0);
    EXPECT_NE(created, lost);
    bool listed = false;
    // The id is held in the settings table and in the manager's list. The row above proves the
    // first, this loop the second.
    for (const PlaybookRow& entry : d->manager().playbookList())
        if (entry.networkId == created) listed = true;
    EXPECT_TRUE(listed) << "the list keeps the lost id";

    const Json answer = serviceAnswer(*d, created);
    ASSERT_EQ(answer["success"], true) << answer.dump();
    EXPECT_EQ(answer["data"]["name"], "Trips Right");
    EXPECT_EQ(playNames(answer["data"]), (std::set<std::string>{"Slant", "Post"}));
    EXPECT_EQ(renamed["updatedAt"], answer["data"]["updatedAt"]);

    // An edit made afterwards reaches the new copy, and no play is doubled.
    Playbook* active = d->manager().getActivePlaybook();
    ASSERT_TRUE(active);
    // data() gives access to the playbook's own document, so the play is changed in place; it must
    // be saved before the synchronisation can pick it up.
    for (Json& play : active->data()["plays"])
        if (play["name"] == "Slant") play["name"] = "Quick Slant";
    ASSERT_TRUE(active->save());
    ASSERT_TRUE(succeeded(d->sync(QStringLiteral("active"))));
    const Json after = serviceAnswer(*d, created)["data"];
    // The size is checked next to the names because the set would hide a second play of the same
    // name.
    EXPECT_EQ(after["plays"].size(), 2u) << after["plays"].dump();
    EXPECT_EQ(playNames(after), (std::set<std::string>{"Quick Slant", "Post"}));
}

TEST_F(SyncNamingTest, DeletingAKeptPlaybookRemovesItForTheOwnerAndTheSharedUser) {
    const Json ann = registerUser("ann");
    auto d = signedIn("coach");
    const qint64 id = keep(*d, QStringLiteral("Trips"));
    // The share names the other user by id, not by user name, and must exist before her
    // synchronisation below can fetch the playbook.
    ASSERT_EQ(d->last([&](auto cb) {
        d->network().share(id, Json{{"withUser", ann["id"]}, {"permission", "Read only"}}, cb);
    })["success"],
              true);
    auto annDevice = signedIn("ann");
    // Her own kept playbook: a service list that names nothing removes nothing on the device.
    keep(*annDevice, QStringLiteral("Defense"));
    ASSERT_TRUE(succeeded(annDevice->sync()));
    const Json shared = row(*annDevice, QStringLiteral("Trips.json"));
    ASSERT_EQ(shared["networkId"], id);

    // The shared user may not delete it: the alert, and the copy stays on both sides.
    annDevice->manager().deletePlaybook(jsonutil::integer(shared, "id"));
    // The refusal comes as an alert right after the call, with no wait for the service.
    ASSERT_TRUE(annDevice->alerts.current());
    EXPECT_EQ(annDevice->alerts.current()->text,
              QStringLiteral("You can't delete a shared playbook not owned by you."));
    annDevice->alerts.press(QStringLiteral("Ok"));
    EXPECT_TRUE(QFileInfo::exists(annDevice->dir.filePath(QStringLiteral("Trips.json"))));
    EXPECT_EQ(serviceAnswer(*annDevice, id)["success"], true);

    // The owner deletes it after the question.
    d->manager().deletePlaybook(jsonutil::integer(row(*d, QStringLiteral("Trips.json")), "id"));
    ASSERT_TRUE(d->alerts.current());
    EXPECT_EQ(d->alerts.current()->text,
              QStringLiteral("Are you sure you want to delete playbook 'Trips'?"));
    // Only the answer "Yes" starts the delete; until then the question is all that has happened.
    // The service's part then runs on, hence the wait.
    d->alerts.press(QStringLiteral("Yes"));
    settle(*d);
    EXPECT_TRUE(row(*d, QStringLiteral("Trips.json")).is_null());
    EXPECT_FALSE(QFileInfo::exists(d->dir.filePath(QStringLiteral("Trips.json"))));
    EXPECT_EQ(serviceAnswer(*d, id)["error"], "NotFoundError");
    const Json listed = d->last([&](auto cb) { d->network().list(cb); });
    ASSERT_EQ(listed["success"], true);
    for (const Json& playbook : listed["data"]) EXPECT_NE(playbook["id"], id);

    // The shared user's next synchronisation removes the copy without asking, and keeps hers.
    const std::size_t alertsBefore = annDevice->alerts.shown().size();
    ASSERT_TRUE(succeeded(annDevice->sync()));
    EXPECT_EQ(annDevice->alerts.shown().size(), alertsBefore);
    EXPECT_TRUE(row(*annDevice, QStringLiteral("Trips.json")).is_null());
    EXPECT_FALSE(QFileInfo::exists(annDevice->dir.filePath(QStringLiteral("Trips.json"))));
    EXPECT_EQ(serviceAnswer(*annDevice, id)["error"], "NotFoundError");
    // Her own playbook is still marked as kept on the service, so the clean-up took only the one
    // that had been deleted there.
    EXPECT_EQ(row(*annDevice, QStringLiteral("Defense.json"))["sync"], 1);
}

TEST_F(SyncNamingTest, TheAccountKeepsTheTeamTheServiceNamesAndLosesItWithoutOne) {
    const Json ann = registerUser("ann");
    const qint64 team = server->users().addTeam(QStringLiteral("Eagles"));
    // The user must be registered before she can be made a member, and the membership must stand
    // before she signs in, since the sign-in is what brings the team to the device.
    ASSERT_TRUE(server->users().setMember(QStringLiteral("Eagles"), QStringLiteral("ann"),
                                          QStringLiteral("coach")));

    auto d = signedIn("ann");
    Json stored = owner(*d);
    EXPECT_EQ(stored["teamId"], team);
    EXPECT_EQ(stored["teamRole"], "coach");
    EXPECT_EQ(stored["teamName"], "Eagles");
    EXPECT_EQ(stored["networkId"], ann["id"]);
    EXPECT_EQ(stored["username"], "ann");
    EXPECT_EQ(stored["displayUsername"], "ann");
    // The password column of the owner row stays empty; the password itself is read back with
    // loadPassword.
    EXPECT_EQ(stored["password"], "");
    EXPECT_EQ(d->context->settings.loadPassword(), QStringLiteral("pw-ann"));

    // The same device signed in as someone in no team: the team fields are cleared.
    d->signIn("coach", "pw-coach");
    stored = owner(*d);
    EXPECT_EQ(stored["username"], "coach");
    EXPECT_EQ(stored["networkId"], coachUser["id"]);
    EXPECT_TRUE(stored["teamId"].is_null()) << stored.dump();
    EXPECT_TRUE(stored["teamRole"].is_null());
    EXPECT_TRUE(stored["teamName"].is_null());
}

TEST_F(SyncNamingTest, TwoServicePlaybooksOfOneNameBothComeToTheDeviceAndStayApart) {
    const Json other = registerUser("sameb");
    auto coach = signedIn("coach");
    const qint64 own = keep(*coach, QStringLiteral("Week 1"));
    auto theirs = signedIn("sameb");
    const qint64 shared = keep(*theirs, QStringLiteral("Week 1"));
    ASSERT_NE(shared, own);
    Playbook* sharedCopy = theirs->manager().getActivePlaybook();
    ASSERT_TRUE(sharedCopy);
    // Both playbooks start with Slant and Post. Renaming the first play gives the shared one Dive
    // and Post, so the two can be told apart by content on the coach's device.
    sharedCopy->data()["plays"][0]["name"] = "Dive";
    ASSERT_TRUE(sharedCopy->save());
    ASSERT_TRUE(succeeded(theirs->sync(QStringLiteral("active"))));
    ASSERT_EQ(theirs->last([&](auto cb) {
        theirs->network().share(
            shared, Json{{"withUser", coachUser["id"]}, {"permission", "Can edit"}}, cb);
    })["success"],
              true);

    ASSERT_TRUE(succeeded(coach->sync()));
    const Json ownRow = row(*coach, QStringLiteral("Week_1.json"));
    // "Week_1.json" is taken by the coach's own playbook, so the shared one gets a number: file
    // "Week_1_1.json" and friendly name "Week 1 1".
    const Json sharedRow = row(*coach, QStringLiteral("Week_1_1.json"));
    EXPECT_EQ(ownRow["networkId"], own);
    ASSERT_FALSE(sharedRow.is_null()) << "the second playbook has no file of its own";
    EXPECT_EQ(ownRow["owner"], "coach");
    EXPECT_EQ(sharedRow["networkId"], shared);
    EXPECT_EQ(sharedRow["owner"], "sameb");
    EXPECT_EQ(sharedRow["friendlyName"], "Week 1 1");
    EXPECT_EQ(playNames(coach->manager().openPlaybook(QStringLiteral("Week_1.json"))->data()),
              (std::set<std::string>{"Slant", "Post"}));
    EXPECT_EQ(playNames(coach->manager().openPlaybook(QStringLiteral("Week_1_1.json"))->data()),
              (std::set<std::string>{"Dive", "Post"}));

    // Later synchronisations find each by its id and leave both files as they are.
    const QDateTime before =
        QFileInfo(coach->dir.filePath(QStringLiteral("Week_1_1.json"))).lastModified();
    // Nothing has changed on either side, so an unchanged modification time shows that the file
    // wasn't written again.
    ASSERT_TRUE(succeeded(coach->sync()));
    EXPECT_EQ(QFileInfo(coach->dir.filePath(QStringLiteral("Week_1_1.json"))).lastModified(),
              before);
    EXPECT_EQ(row(*coach, QStringLiteral("Week_1.json"))["networkId"], own);

    // Edits of each copy reach its own playbook, and the device's name stays on the device.
    for (const auto& [file, networkId, play] :
         {std::tuple{"Week_1.json", own, "Quick Slant"},
          std::tuple{"Week_1_1.json", shared, "Dive Right"}}) {
        // Synchronising "active" needs the right playbook to be active, so each pass first
        // activates its own by the device's row id.
        coach->manager().activatePlaybook(
            jsonutil::integer(row(*coach, QString::fromLatin1(file)), "id"));
        Playbook* active = coach->manager().getActivePlaybook();
        ASSERT_TRUE(active);
        // Changes the first play of each: Slant becomes Quick Slant in the coach's own, Dive
        // becomes Dive Right in the shared one.
        active->data()["plays"][0]["name"] = play;
        ASSERT_TRUE(active->save());
        ASSERT_TRUE(succeeded(coach->sync(QStringLiteral("active")))) << file;
        const Json answer = serviceAnswer(*coach, networkId)["data"];
        EXPECT_TRUE(playNames(answer).count(play)) << file;
        // On the service both are still called "Week 1", though this device calls the second "Week
        // 1 1": the upload must not carry the local name along.
        EXPECT_EQ(answer["name"], "Week 1") << file;
    }
    EXPECT_EQ(other["username"], "sameb");
}
