// The account panel and "My PlayBooks" over a real editor, driven by touches and typing, against
// a real vantrel-network on a loopback port.
#include <QDeadlineTimer>
#include <QDir>

#include "app/editor_features.h"
#include "platform/controls.h"
#include "scenes/editor/editor_scene.h"
#include "scenes/editor/playbook_list.h"
#include "scenes/network/my_playbooks.h"
#include "scenes/network/vantrel_network_scene.h"
#include "scenes/signup_message.h"
#include "support/control_tap.h"
#include "support/network_fixture.h"
#include "support/program_run.h"
#include "scenes/scene_services.h"

using namespace platform;

namespace {

const char* const kSam = "password-of-sam";

}  // namespace

// Puts the editor, the account panel and the sign-up reminder on one stage and connects them to
// the service of NetworkTest. Tests act through tapOn and fill, then wait with until, idle or
// pump, since answers arrive only while the event loop turns and animations move only while the
// app's clock is advanced. A failed ASSERT inside a helper leaves that helper but not the test,
// which then runs on.
class AccountPanelTest : public network_test::NetworkTest, public SceneServices {
protected:
    void SetUp() override {
        // The order matters: the base class comes first because endPoint goes into the
        // configuration, the configuration is set before prepare(), and storage and context are
        // used only after it.
        NetworkTest::SetUp();
        app_config::Overrides overrides;
        overrides.endPoint = endPoint;
        overrides.debugMode = false;
        config = app_config::load(QStringLiteral("development"), overrides);
        prepare();
        startup::run(*storage);
        // The factories keep a reference to the context and use it whenever a scene is made, so
        // the context has to outlive the scene manager's use of them.
        SceneContext& shared = *context;
        scenes.registerScene(QStringLiteral("editor"), [&shared] {
            return std::make_unique<EditorScene>(shared, editor_features::all());
        });
        scenes.registerScene(QStringLiteral("vantrel_network"),
                             [&shared] { return std::make_unique<VantrelNetworkScene>(shared); });
        scenes.registerScene(QStringLiteral("signup_message"),
                             [&shared] { return std::make_unique<SignupMessageScene>(shared); });
        scenes.gotoScene(QStringLiteral("editor"));
        // Gives the editor time to finish opening. The sign-up reminder is up as an overlay
        // afterwards, which the first test starts from and others hide.
        pump(700);
    }

    // Runs the loop and the app's clock until `done` holds (at most 20 s of real time).
    bool until(const std::function<bool()>& done) {
        // The limit counts real time because the server answers in real time, while the app's
        // clock moves 16 ms a turn however long the turn took.
        QDeadlineTimer deadline(20000);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            timeline.advance(16);
        }
        // Asked once more, so that a condition met during the last turn still counts although the
        // deadline has passed.
        return done();
    }
    // Advances the app's clock in whole steps of 16 ms, rounding up: pump(50) takes 4 steps and so
    // 64 ms. It waits for no answer from the service; until and idle are for that.
    void pump(double ms) {
        for (double t = 0; t < ms; t += 16) {
            QCoreApplication::processEvents();
            timeline.advance(16);
        }
    }
    // Idle: no request in flight and no synchronisation running.
    bool idle() {
        // Both are asked in the same turn, so a synchronisation that is between two requests does
        // not pass for idle.
        const bool done = until([this] {
            return !storage->network.hasRequestsInFlight() && !storage->playbooks.isBusy();
        });
        EXPECT_TRUE(done) << "requests: " << storage->network.hasRequestsInFlight()
                          << ", busy: " << storage->playbooks.isBusy();
        return done;
    }

    EditorScene* editor() const {
        // The cast is unchecked; it holds because SetUp registers an EditorScene under this name.
        return static_cast<EditorScene*>(scenes.getScene(QStringLiteral("editor")));
    }
    VantrelNetworkScene* panel() const {
        // Gives null when there is no overlay or when it is another scene, such as the reminder,
        // so tests can use it to ask whether the panel is up.
        return dynamic_cast<VantrelNetworkScene*>(scenes.overlay());
    }
    VantrelNetworkScene& openPanel(const Json& params = Json::object()) {
        editor()->showVantrelNetworkOverlay(params);
        pump(600);
        EXPECT_NE(panel(), nullptr);
        return *panel();
    }

    // Taps the topmost visible control of that name or label.
    void tapOn(const QString& name) {
        ASSERT_TRUE(tapControl(stage, timeline, name)) << name.toStdString();
        QCoreApplication::processEvents();
    }
    // Every display object under `root`, depth first.
    static std::vector<DisplayObject*> tree(DisplayObject* root) {
        // The vector is its own work list: the children of a group go to its end while the index
        // moves on, and the loop ends when no group adds more. An index is used because growing
        // the vector would invalidate iterators.
        std::vector<DisplayObject*> found{root};
        for (size_t i = 0; i < found.size(); ++i)
            if (auto* group = qobject_cast<Group*>(found[i]))
                found.insert(found.end(), group->children().begin(), group->children().end());
        return found;
    }
    // The log-in and registration forms use the same field names, so a match counts only if it can
    // be touched at the moment. Null means that no such field is in use.
    TextField* field(const char* name) const {
        for (DisplayObject* object : tree(stage.root()))
            if (auto* input = qobject_cast<TextField*>(object);
                input && input->objectName() == QLatin1String(name) && input->receivesTouches())
                return input;
        return nullptr;
    }
    // Replaces the whole text at once. Tests that need typing as the keyboard delivers it call
    // type() on the field instead.
    void fill(const char* name, const QString& text) {
        TextField* input = field(name);
        ASSERT_NE(input, nullptr) << name;
        input->setText(text);
    }
    // Signs in through the log-in form and waits for the home page's synchronisation.
    void signInWithForm(const QString& name, const QString& password) {
        // Expects a registered user and no account on the device yet, since it needs the panel to
        // come up with the log-in form.
        VantrelNetworkScene& shown = openPanel();
        pump(600);  // the log-in fields come after a moment
        fill("usernameField", name);
        fill("passwordField", password);
        tapOn(QStringLiteral("login"));
        ASSERT_TRUE(until([&] { return shown.page() == VantrelNetworkScene::Page::home; }));
        ASSERT_TRUE(idle());
        pump(100);
    }
    // Signs in on this device without the panel, as the app would have at an earlier run.
    void storeAccount(const std::string& name, const std::string& password) {
        Json answer;
        storage->network.login(Json{{"username", name}, {"password", password}},
                               [&](const Json& r) {
                                   // The callback can be called with answers that are not final;
                                   // keeping only the final one lets a null value mean "still
                                   // waiting" below.
                                   if (VantrelNetwork::isFinal(r)) answer = r;
                               });
        ASSERT_TRUE(until([&] { return !answer.is_null(); }));
        ASSERT_EQ(answer["success"], true) << answer.dump();
        bool stored = false;
        // Takes the account from the service's answer, not from the arguments, and finishes later,
        // so the helper waits for its callback before a test relies on the stored account.
        storage->playbooks.updateUserInfo(answer["data"], [&] { stored = true; });
        ASSERT_TRUE(until([&] { return stored; }));
    }
    // Creates a playbook and keeps it on the service, as an earlier run would have.
    void keepNew(const QString& name) {
        storage->playbooks.createPlaybook(name);
        // Empty until the final result comes, which keeps "no answer yet" apart from an answer
        // that reports a failure. The id to keep is that of the active playbook, which creating
        // one has just set.
        std::optional<SyncResult> kept;
        storage->playbooks.keepPlaybook(*storage->playbooks.activeId(), [&](const SyncResult& r) {
            if (r.isFinal()) kept = r;
        });
        ASSERT_TRUE(until([&] { return kept.has_value(); }));
        ASSERT_TRUE(kept->succeeded()) << kept->errorCode.toStdString();
    }
    // Names of the rows in the network section, in the order shown; rows of the device section are
    // left out.
    static Json serviceRows(const PlaybookListView& list) {
        Json names = Json::array();
        for (const Json& row : list.dumpRows())
            if (row["section"] == "network") names.push_back(row["name"]);
        return names;
    }
    std::vector<QString> alertTexts() const {
        std::vector<QString> texts;
        for (const auto& alert : alerts.shown()) texts.push_back(alert.text);
        return texts;
    }
    // The newest matching row by position, or null when there is none. Tests use the null to see
    // that a playbook has left the registry.
    Json registryRow(const QString& name) {
        const auto rows = storage->settings.rows(
            QStringLiteral("SELECT * FROM Playbooks WHERE friendlyName = ?"), {name});
        return rows.empty() ? Json() : rows.back();
    }
    MyPlaybooks& home() { return *panel()->myPlaybooks(); }
    // Null when the list has no such row, so a comparison with true also fails for a playbook that
    // is not listed.
    Json selectedOf(const QString& name) {
        for (const Json& row : home().list()->dumpRows())
            if (row["name"] == Json(name)) return row["selected"];
        return Json();
    }
};

TEST_F(AccountPanelTest, SigningUpFromTheReminderRegistersTheTypedNameInLowerCase) {
    ASSERT_EQ(scenes.getSceneName(QStringLiteral("overlay")), QStringLiteral("signup_message"));
    tapOn(QStringLiteral("Sign Up Now"));
    pump(600);
    VantrelNetworkScene* shown = panel();
    ASSERT_NE(shown, nullptr);
    // The registration page with its four fields at once, no log-in form.
    EXPECT_EQ(shown->page(), VantrelNetworkScene::Page::registration);
    // The check comes without the extra wait that signInWithForm needs: the registration fields
    // are there as soon as the page is.
    for (const char* name : {"usernameField", "passwordField", "fullnameField", "emailField"})
        EXPECT_NE(field(name), nullptr) << name;
    EXPECT_TRUE(field("passwordField")->isSecure());
    EXPECT_EQ(field("emailField")->inputType(), QStringLiteral("email"));

    // The spaces and the capital follow different rules. The field and the label keep "Sam" after
    // trimming, while the account is stored as "sam". The e-mail loses its spaces too.
    fill("usernameField", QStringLiteral("  Sam "));
    fill("passwordField", QString::fromLatin1(kSam));
    fill("fullnameField", QStringLiteral("Sam Smith-Jones"));
    fill("emailField", QStringLiteral(" sam@club.example "));
    tapOn(QStringLiteral("register"));
    EXPECT_EQ(field("usernameField")->text(), QStringLiteral("Sam"));  // trimmed in the field
    ASSERT_TRUE(until([&] { return shown->page() == VantrelNetworkScene::Page::home; }));
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(alerts.shown().empty()) << alertTexts().front().toStdString();
    const auto account = storage->settings.storedAccount();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->username, QStringLiteral("sam"));
    EXPECT_EQ(account->email, QStringLiteral("sam@club.example"));
    EXPECT_EQ(credentials.loadPassword(), QString::fromLatin1(kSam));
    EXPECT_EQ(shown->dumpState()["page"], "home");
    const auto user = findControl(stage, QStringLiteral("@Sam"));
    EXPECT_FALSE(user.has_value());  // a label, not a control
    bool shownName = false;
    // The name is a plain text that tapping cannot find, so the tree is searched for a visible
    // one. A hidden text with the same words does not count.
    for (DisplayObject* object : tree(shown->view()))
        if (auto* text = qobject_cast<Text*>(object))
            shownName = shownName || (text->text() == QStringLiteral("@Sam") && text->isVisible());
    EXPECT_TRUE(shownName);
}

TEST_F(AccountPanelTest, ARegistrationWithBothNamesTakenSaysSo) {
    registerUser("coach");
    // showSignup opens the registration page directly, without going through the reminder.
    VantrelNetworkScene& shown = openPanel({{"showSignup", true}});
    fill("usernameField", QStringLiteral("coach"));
    fill("passwordField", QStringLiteral("long-enough"));
    fill("emailField", QStringLiteral("coach@club.example"));
    tapOn(QStringLiteral("register"));
    ASSERT_TRUE(until([&] { return !alerts.shown().empty(); }));
    EXPECT_EQ(alerts.shown().back().title, QStringLiteral("Can't register a new account"));
    // Only the start of the text is compared, which leaves the rest of the wording open.
    EXPECT_TRUE(alerts.shown().back().text.startsWith(QStringLiteral("The ")));
    EXPECT_EQ(shown.page(), VantrelNetworkScene::Page::registration);
    // A refused registration leaves nothing behind on the device, and the page stays open for
    // another try.
    EXPECT_FALSE(storage->settings.storedAccount());
}

TEST_F(AccountPanelTest, ALogInWithAnAddressGoesByEmailAndShowsTheServicesName) {
    registerUser("coach");
    // What is typed into the name field is an e-mail address. The session must end up with the
    // user name from the service's answer, or later requests and labels would carry the address.
    signInWithForm(QStringLiteral("coach@club.example"), QStringLiteral("pw-coach"));
    EXPECT_EQ(storage->networkSession.username, QStringLiteral("coach"));
    EXPECT_EQ(storage->networkSession.displayUsername, QStringLiteral("coach"));
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(AccountPanelTest, AWrongPasswordTypedLeavesTheStoredAccountAlone) {
    registerUser("coach");
    storeAccount("coach", "pw-coach");
    keepNew(QStringLiteral("Kept"));
    // The next run cannot read the password: the session names the user without one.
    credentials.removePassword();
    // Logging out of the network object and configuring it again from the stored settings plays a
    // restart within one process. The account itself stays stored, so the session still counts as
    // signed in.
    storage->network.logout();
    startup::configureNetwork(storage->networkSession, storage->settings, storage->playbooks);
    ASSERT_TRUE(storage->networkSession.isSignedIn());

    VantrelNetworkScene& shown = openPanel();
    // Without a password the panel falls back to the log-in form, whose fields need this time to
    // appear.
    pump(600);
    EXPECT_EQ(shown.page(), VantrelNetworkScene::Page::login);
    fill("usernameField", QStringLiteral("coach"));
    fill("passwordField", QStringLiteral("not-the-password"));
    tapOn(QStringLiteral("login"));
    ASSERT_TRUE(until([&] { return !alerts.shown().empty(); }));
    EXPECT_EQ(alerts.shown().back().text,
              QStringLiteral("The login details you entered don't seem to be valid."));
    EXPECT_EQ(shown.page(), VantrelNetworkScene::Page::login);
    EXPECT_FALSE(shown.dumpState()["messageBox"].get<bool>());
    // A typing mistake is no log-out: the account and its kept playbook stay.
    EXPECT_TRUE(storage->settings.storedAccount());
    // The playbook is still marked as kept. Compare the next test, where the stored password is
    // refused and the same data is removed.
    EXPECT_EQ(registryRow(QStringLiteral("Kept"))["sync"], 1);
}

TEST_F(AccountPanelTest, AStoredAccountTheServiceRejectsIsCleanedUp) {
    registerUser("coach");
    storeAccount("coach", "pw-coach");
    keepNew(QStringLiteral("Kept"));
    // The next run finds another password in the credential store than the service's.
    credentials.savePassword(QStringLiteral("changed-on-the-web"));
    storage->network.logout();
    startup::configureNetwork(storage->networkSession, storage->settings, storage->playbooks);

    // Nothing is typed here: opening the panel connects with the stored name and password, and the
    // refusal comes from that.
    VantrelNetworkScene& shown = openPanel();
    ASSERT_TRUE(until([&] { return !alerts.shown().empty(); }));
    EXPECT_EQ(alerts.shown().back().title, QStringLiteral("Can't connect to Network"));
    EXPECT_EQ(alerts.shown().back().text,
              QStringLiteral("The login details you entered don't seem to be valid."));
    EXPECT_EQ(shown.page(), VantrelNetworkScene::Page::login);
    // The refusal of a stored login takes everything with it: account, password, registry row and
    // the document on disk.
    EXPECT_FALSE(storage->settings.storedAccount());
    EXPECT_FALSE(credentials.loadPassword());
    EXPECT_TRUE(registryRow(QStringLiteral("Kept")).is_null());
    EXPECT_FALSE(QFile::exists(QDir(documents.path()).filePath(QStringLiteral("Kept.json"))));
}

TEST_F(AccountPanelTest, ReopeningWithoutAConnectionShowsTheHomePageOffline) {
    registerUser("coach");
    storeAccount("coach", "pw-coach");
    // Stopped only now, because storing the account needs an answer from the service.
    stopServer();
    storage->networkSession.offline = true;  // as after a restart
    VantrelNetworkScene& shown = openPanel();
    ASSERT_TRUE(until([&] { return !alerts.shown().empty(); }));
    EXPECT_EQ(alerts.shown().front().text,
              QStringLiteral("It seems there is no internet connection. Some online features "
                             "will not work."));
    // With a stored account a missing connection does not lead to the log-in form; the home page
    // opens and reports itself as offline.
    EXPECT_EQ(shown.page(), VantrelNetworkScene::Page::home);
    pump(1100);
    EXPECT_EQ(shown.dumpState()["offline"], true);
    // The account stays for when the connection comes back.
    EXPECT_TRUE(storage->settings.storedAccount());
}

TEST_F(AccountPanelTest, ClosingDuringASynchronisationWaitsForItsEnd) {
    registerUser("coach");
    signInWithForm(QStringLiteral("coach"), QStringLiteral("pw-coach"));
    bool synced = false;
    // Started by the test itself, so that the panel is certain to meet a running synchronisation
    // when it is closed.
    storage->playbooks.syncPlaybooks(QStringLiteral("all"),
                                     [&](const SyncResult& r) { synced = synced || r.isFinal(); });
    ASSERT_TRUE(storage->playbooks.isBusy());
    tapOn(QStringLiteral("closeB"));
    pump(50);
    // The overlay and the isOverlayOpen variable must change together. Both still say open here,
    // and both say closed once the final result has come and the panel has had time to go.
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("overlay")), QStringLiteral("vantrel_network"));
    EXPECT_EQ(scenes.getVariable(QStringLiteral("isOverlayOpen")), Json(true));
    ASSERT_TRUE(until([&] { return synced; }));
    pump(700);
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("overlay")), QString());
    EXPECT_EQ(scenes.getVariable(QStringLiteral("isOverlayOpen")), Json(false));
}

TEST_F(AccountPanelTest, KeepShareAndTakeOffAPlaybook) {
    registerUser("coach");
    registerUser("scout");
    signInWithForm(QStringLiteral("coach"), QStringLiteral("pw-coach"));
    MyPlaybooks& body = home();
    // The playbook that is active after signing in; its name identifies the list row, the control
    // to tap and the registry row throughout the test.
    const QString name = storage->playbooks.getActivePlaybookName();

    // A playbook of this device: the keep box unchecked, no sharing.
    tapOn(name);
    ASSERT_TRUE(body.actionAreaShown());
    EXPECT_FALSE(body.keepBox()->isChecked());
    EXPECT_EQ(body.shareField(), nullptr);
    EXPECT_EQ(selectedOf(name), true);

    tapOn(QStringLiteral("keepBox"));
    // The registry shows the change before the follow-up work ends, so the test also waits for
    // idle and lets the list refresh before reading rows.
    ASSERT_TRUE(until([&] { return registryRow(name).value("sync", 0) == 1; }));
    ASSERT_TRUE(idle());
    pump(100);
    const Json row = registryRow(name);
    EXPECT_EQ(row["owner"], "coach");
    EXPECT_GT(row["networkId"].get<qint64>(), 0);
    // The refreshed list has it under "On Vantrel® Network" and nothing is selected.
    EXPECT_FALSE(body.actionAreaShown());
    Json rows = body.list()->dumpRows();
    ASSERT_FALSE(rows.empty());
    // The network section stands after the device section, so the only kept playbook is the last
    // row.
    EXPECT_EQ(rows.back()["name"], Json(name));
    EXPECT_EQ(rows.back()["section"], "network");

    // The refresh dropped the selection, so the row has to be tapped again to bring back the
    // action area, now with the share field.
    tapOn(name);
    EXPECT_TRUE(body.keepBox()->isChecked());
    ASSERT_NE(body.shareField(), nullptr);
    const auto share = [&](const QString& typed) {
        // Alerts add up over the whole test. Counting them before the tap makes the wait end on
        // the new alert rather than on an earlier one.
        const size_t before = alerts.shown().size();
        body.shareField()->setText(QString());
        body.shareField()->type(typed);
        tapOn(QStringLiteral("shareB"));
        EXPECT_TRUE(until([&] { return alerts.shown().size() > before; }));
        return alerts.shown().back();
    };
    // Signed in as coach, the user types COACH: the comparison with one's own name ignores case.
    EXPECT_EQ(share(QStringLiteral("COACH")).text,
              QStringLiteral("You can't share a playbook with yourself."));
    EXPECT_EQ(share(QStringLiteral("nobody")).text,
              QStringLiteral("The user nobody wasn't found."));
    // A leading @ is accepted and is not doubled in the confirmation.
    const auto shared = share(QStringLiteral("@scout"));
    EXPECT_EQ(shared.title, QStringLiteral("You shared a playbook"));
    EXPECT_EQ(
        shared.text,
        QStringLiteral("The playbook '%1' was successfully shared with user @scout").arg(name));
    EXPECT_EQ(body.shareField()->text(), QString());
    Json answer;
    // Asks the service itself, since the alert alone would not show that the sharing was recorded
    // there.
    storage->network.get(row["networkId"].get<qint64>(), [&](const Json& r) {
        if (VantrelNetwork::isFinal(r)) answer = r;
    });
    ASSERT_TRUE(until([&] { return !answer.is_null(); }));
    const Json& copy = answer["data"];
    ASSERT_TRUE(copy["sharings"].is_array() && !copy["sharings"].empty()) << copy.dump();
    // The panel offers no choice of permission in these steps, so this is what a share gets by
    // default.
    EXPECT_EQ(copy["sharings"][0]["permission"], "Can edit");

    // Taken off again: a playbook of this device once more.
    tapOn(QStringLiteral("keepBox"));
    // The default of 1 keeps a row without the field from passing as taken off. Afterwards
    // networkId is -1, the value for a playbook that the service does not hold.
    ASSERT_TRUE(until([&] { return registryRow(name).value("sync", 1) == 0; }));
    EXPECT_EQ(registryRow(name)["networkId"], -1);
    ASSERT_TRUE(idle());
    pump(100);
    rows = body.list()->dumpRows();
    bool onDevice = false;
    for (const Json& r : rows)
        onDevice = onDevice || (r["name"] == Json(name) && r["section"] == "device");
    EXPECT_TRUE(onDevice) << rows.dump();
}

TEST_F(AccountPanelTest, APlaybookSharedReadOnlyCannotBeSharedOnOrTakenOff) {
    const Json coach = registerUser("coach");
    registerUser("scout");
    {
        // A second device signs in as scout, keeps a playbook and shares it. Keeping comes first
        // because the share request needs the id that the service assigns. The block ends this
        // device before coach signs in.
        auto scout = NetworkTest::device();
        scout->signIn("scout", "pw-scout");
        scout->manager().createPlaybook(QStringLiteral("Scout Book"));
        std::optional<SyncResult> kept;
        scout->manager().keepPlaybook(*scout->manager().activeId(), [&](const SyncResult& r) {
            if (r.isFinal()) kept = r;
        });
        ASSERT_TRUE(until([&] { return kept.has_value(); }));
        ASSERT_TRUE(kept->succeeded());
        const qint64 networkId = jsonutil::integer(kept->data, "id");
        const Json shared = scout->last([&](auto cb) {
            scout->network().share(networkId,
                                   {{"withUser", coach["id"]}, {"permission", "Read only"}}, cb);
        });
        ASSERT_EQ(shared["success"], true) << shared.dump();
    }
    signInWithForm(QStringLiteral("coach"), QStringLiteral("pw-coach"));
    MyPlaybooks& body = home();
    const QString book = QStringLiteral("Scout Book");
    // The synchronisation after signing in brought the playbook over and recorded the permission,
    // although coach did nothing for it.
    ASSERT_EQ(registryRow(book)["readOnly"], 1);
    for (const Json& row : body.list()->dumpRows())
        if (row["name"] == "Scout Book") {
            EXPECT_EQ(row["shared"], true) << row.dump();
        }
    bool sharedLine = false;
    for (DisplayObject* object : tree(body.list()))
        if (auto* text = qobject_cast<Text*>(object))
            sharedLine = sharedLine || text->text() == QStringLiteral("(shared)");
    EXPECT_TRUE(sharedLine);
    tapOn(book);
    ASSERT_TRUE(body.actionAreaShown());
    EXPECT_TRUE(body.keepBox()->isChecked());
    // For a playbook that may only be read the share field is not built at all, so the share
    // button cannot be found either.
    EXPECT_EQ(body.shareField(), nullptr);
    EXPECT_FALSE(findControl(stage, QStringLiteral("shareB")).has_value());
    tapOn(QStringLiteral("keepBox"));
    ASSERT_FALSE(alerts.shown().empty());
    EXPECT_EQ(alerts.shown().back().title, QStringLiteral("You can't change that"));
    EXPECT_EQ(
        alerts.shown().back().text,
        QStringLiteral("Only the playbook owner (scout) can remove it from Vantrel® Network"));
    // The tap is refused, so the box has to show its old state again; otherwise it would disagree
    // with the registry, where sync is still 1.
    EXPECT_TRUE(body.keepBox()->isChecked());
    EXPECT_EQ(registryRow(book)["sync"], 1);

    // A kept playbook without a recorded owner names "Unknown".
    storage->settings.exec(
        QStringLiteral("UPDATE Playbooks SET owner = '', readOnly = 0 WHERE friendlyName = ?"),
        {book});
    // The row was changed behind the manager's back, so it has to read the registry again. With
    // readOnly at 0 the refusal now rests on the owner alone, which is empty and not coach.
    storage->playbooks.scanRegistry();
    tapOn(book);
    tapOn(QStringLiteral("keepBox"));
    EXPECT_EQ(alerts.shown().back().text,
              QStringLiteral("Only the playbook owner (Unknown) can remove it from Vantrel® "
                             "Network"));
}

TEST_F(AccountPanelTest, LoggingOutBlanksTheAccountAndTakesTheKeptPlaybooksOffTheDevice) {
    registerUser("coach");
    signInWithForm(QStringLiteral("coach"), QStringLiteral("pw-coach"));
    const QString name = storage->playbooks.getActivePlaybookName();
    tapOn(name);
    tapOn(QStringLiteral("keepBox"));
    ASSERT_TRUE(until([&] { return registryRow(name).value("sync", 0) == 1; }));
    ASSERT_TRUE(idle());
    pump(100);
    // Read before logging out, because the registry row that holds the file name is gone
    // afterwards.
    const QString file = registryRow(name)["filename"].get<QString>();

    tapOn(QStringLiteral("logoutB"));
    pump(50);
    // No answer is awaited: logging out returns to the log-in page within the 50 ms pumped above.
    EXPECT_EQ(panel()->page(), VantrelNetworkScene::Page::login);
    EXPECT_NE(field("usernameField"), nullptr);  // the log-in form at once
    EXPECT_EQ(panel()->myPlaybooks(), nullptr);
    EXPECT_FALSE(storage->settings.storedAccount());
    EXPECT_FALSE(credentials.loadPassword());
    EXPECT_FALSE(storage->network.hasValidSession());
    // The copy the service confirmed leaves the device; the service keeps its own.
    EXPECT_TRUE(registryRow(name).is_null());
    EXPECT_FALSE(QFile::exists(QDir(documents.path()).filePath(file)));
}

TEST_F(AccountPanelTest, TheEditorsListShowsTheServicesPlaybooksAfterAFullSynchronisation) {
    registerUser("coach");
    storeAccount("coach", "pw-coach");
    keepNew(QStringLiteral("Red Zone"));
    // The reminder lies over the editor, so it is hidden before the list button is tapped.
    scenes.hideOverlay();  // the reminder of the first editor
    pump(50);
    tapOn(QStringLiteral("playBookListB"));
    auto* list = editor()->feature<PlaybookListPanel>();
    ASSERT_TRUE(list && list->isListShown());
    // While the synchronisation runs, taps on the rows are ignored.
    ASSERT_TRUE(storage->playbooks.isBusy());
    tapOn(QStringLiteral("myPlayBook"));
    // Red Zone became active when keepNew created it. Had the tap been taken, the active playbook
    // would now be myPlayBook, as it is after the same tap at the end of the test.
    EXPECT_EQ(storage->playbooks.getActivePlaybookName(), QStringLiteral("Red Zone"));
    ASSERT_TRUE(idle());
    pump(100);
    EXPECT_EQ(serviceRows(*list->listView()), Json::array({"Red Zone"}));
    EXPECT_FALSE(editor()->messageBox()->isShown());
    // The row is a control under its name: scripts tap it.
    EXPECT_TRUE(findControl(stage, QStringLiteral("Red Zone")).has_value());
    tapOn(QStringLiteral("myPlayBook"));
    EXPECT_EQ(storage->playbooks.getActivePlaybookName(), QStringLiteral("myPlayBook"));
}

TEST_F(AccountPanelTest, OkOnARulesAlertSendsTheKeyboardBackToItsField) {
    VantrelNetworkScene& shown = openPanel({{"showSignup", true}});
    fill("usernameField", QStringLiteral("coach"));
    // Seven characters, too few for the rules. The alert is checked right after the tap without
    // waiting, as the panel finds this out before it asks the service.
    fill("passwordField", QStringLiteral("1234567"));
    fill("emailField", QStringLiteral("coach@club.example"));
    tapOn(QStringLiteral("register"));
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].title, QStringLiteral("Bad password used!"));
    // The keyboard moves when the alert is answered, not when it appears, and goes to the field
    // the alert was about.
    alerts.press(QStringLiteral("Ok"));
    EXPECT_EQ(stage.keyboardFocus(), field("passwordField"));
    // The return key walks the registration form and closes the keyboard after the e-mail.
    field("passwordField")->submit();
    EXPECT_EQ(stage.keyboardFocus(), field("fullnameField"));
    field("fullnameField")->submit();
    field("emailField")->submit();
    EXPECT_EQ(stage.keyboardFocus(), nullptr);
    // The password still breaks the rules, so an attempt to register would have raised a second
    // alert.
    EXPECT_EQ(alerts.shown().size(), 1u);  // the return key sends nothing
    EXPECT_EQ(shown.page(), VantrelNetworkScene::Page::registration);
}

TEST_F(AccountPanelTest, AListOpenedDuringASynchronisationWaitsForItThenSynchronisesItself) {
    registerUser("coach");
    storeAccount("coach", "pw-coach");
    keepNew(QStringLiteral("Red Zone"));
    scenes.hideOverlay();
    pump(50);
    int syncs = 0;
    // This first synchronisation belongs to the test. Its count shows later whether the list
    // waited for its end.
    storage->playbooks.syncPlaybooks(QStringLiteral("all"), [&](const SyncResult& r) {
        if (r.isFinal()) ++syncs;
    });
    ASSERT_TRUE(storage->playbooks.isBusy());
    std::vector<SyncResult> results;
    auto* list = editor()->feature<PlaybookListPanel>();
    // Called while the manager is busy: instead of failing or joining the running one, the list
    // holds its own synchronisation back, so no result has arrived at the next line.
    list->displayPbList([&](const SyncResult& r) { results.push_back(r); });
    EXPECT_TRUE(results.empty());  // it waits, checking every 50 ms
    ASSERT_TRUE(until([&] { return !results.empty() && results.back().isFinal(); }));
    // The first synchronisation had ended, once, by the time the list's own reported its final
    // result.
    EXPECT_EQ(syncs, 1);
    EXPECT_TRUE(results.back().succeeded());
    // Progress came first: one service playbook, handled.
    ASSERT_GE(results.size(), 2u);
    // The entry before the final one is the last progress report. With Red Zone as the only
    // playbook on the service, total and current are both 1.
    EXPECT_EQ(results[results.size() - 2].total, 1);
    EXPECT_EQ(results[results.size() - 2].current, 1);
    EXPECT_EQ(serviceRows(*list->listView()), Json::array({"Red Zone"}));
}
