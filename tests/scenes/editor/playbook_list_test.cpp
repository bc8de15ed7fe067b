// The playbook list panel over the editor: its rows, taps, swipes, edit mode and name dialog,
// on real storage with nobody signed in.
#include <QDir>

#include "editor_fixture.h"
#include "scenes/editor/playbook_list.h"
#include "scenes/editor/players.h"

using namespace platform;

namespace {

// Taps and swipes let the timeline run on afterwards, so the panel has reacted by the time a test
// looks at it. The list must be open before a row is looked up or tapped.
struct PlaybookListTest : EditorTest {
    PlaybookListPanel& panel() { return feature<PlaybookListPanel>(); }
    // The switch works both ways: tapping it while the list is open closes the list. Call this
    // with the list closed, or the assertion fails.
    void openList() {
        tap(QStringLiteral("playBookListB"));
        timeline.advance(20);
        ASSERT_TRUE(panel().isListShown());
    }
    // Names are compared in their shortened form, since that is what a row shows: 31 letters "a"
    // are found as 28 of them and three dots. Section rows can be found too, by their titles. The
    // pointer is fetched anew for each tap because deleting or renaming a playbook changes the
    // rows.
    widgets::TableRow* rowNamed(const QString& name) {
        widgets::TableView* table = panel().listView()->table();
        for (int i = 0; i < table->numRows(); ++i)
            if (table->row(i)->title() == PlaybookListView::rowTitle(name)) return table->row(i);
        ADD_FAILURE() << "no row " << name.toStdString();
        // Callers use the result at once, so the name has to be one that is on the list.
        return nullptr;
    }
    void tapRow(const QString& name) {
        tap(rowNamed(name)->background());
        timeline.advance(20);
    }
    // The finger covers dx in four equal moves: for -120 it is 30, 60, 90 and then 120 to the left
    // of the row's centre. The clock advances 16 before each move so that the touches carry
    // different times, as those of a real finger do.
    void swipe(DisplayObject* object, double dx) {
        const QPointF from = object->contentBounds().center();
        stage.touches().began(1, from.x(), from.y(), timeline.now());
        for (int step = 1; step <= 4; ++step) {
            timeline.advance(16);
            stage.touches().moved(1, from.x() + dx * step / 4, from.y(), timeline.now());
        }
        stage.touches().ended(1, from.x() + dx, from.y(), timeline.now());
        // The wait after the release gives the row time to finish what the swipe started.
        timeline.advance(200);
    }
    // This asks the database and not the panel, so a test can compare what is stored with what is
    // shown.
    Json row(const QString& name) {
        const auto rows = storage->settings.rows(
            QStringLiteral("SELECT * FROM Playbooks WHERE friendlyName = ?"), {name});
        // No match gives a null Json, which the tests use to show that a playbook is gone. Reading
        // a field of it gives null again, so a comparison simply fails, but get() on that field
        // would throw.
        return rows.empty() ? Json() : rows.back();
    }
};

}  // namespace

TEST(PlaybookListRows, TitlesAreCutByBytesNeverInsideACharacter) {
    // Thirty bytes are shown whole and 31 are cut to at most 28 plus the dots. The last case has 3
    // + 7 * 4 = 31 bytes. Six of its footballs end at byte 27, and a seventh would end at 31, so
    // the text stops one byte short of 28.
    const struct {
        QString name;
        QString shown;
    } cases[] = {
        {QString(30, u'a'), QString(30, u'a')},
        {QString(31, u'a'), QString(28, u'a') + QStringLiteral("...")},
        // Two bytes each: 14 of them fill 28 bytes.
        {QString(16, u'é'), QString(14, u'é') + QStringLiteral("...")},
        // A four-byte character that would reach past the 28th byte stays out whole.
        {QStringLiteral("abc") + QString::fromUtf8("🏈🏈🏈🏈🏈🏈🏈"),
         QStringLiteral("abc") + QString::fromUtf8("🏈🏈🏈🏈🏈🏈") + QStringLiteral("...")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaybookListView::rowTitle(c.name), c.shown) << c.name.toStdString();
}

TEST_F(PlaybookListTest, WithNobodySignedInBothSectionsShowAndTheCallbackSucceedsAtOnce) {
    open();
    std::vector<SyncResult> results;
    panel().displayPbList([&](const SyncResult& r) { results.push_back(r); });
    // The timeline has not moved since the call, so the callback must have run inside
    // displayPbList itself.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].succeeded());
    widgets::TableView* table = panel().listView()->table();
    EXPECT_EQ(table->row(0)->title(), QStringLiteral("On Device"));
    // The network title is the last row, so no playbook is listed under it.
    EXPECT_EQ(table->row(table->numRows() - 1)->title(), QStringLiteral("On Vantrel® Network"));
    for (const Json& shown : panel().listView()->dumpRows()) EXPECT_EQ(shown["section"], "device");
}

TEST_F(PlaybookListTest, TappingTheActivePlaybookActivatesItAgainAndTheListStays) {
    open();
    openList();
    const QString active = storage->playbooks.getActivePlaybookName();
    const Json before = row(active);
    // The number 7 is just a marker. The active playbook's name is the same before and after the
    // tap, so the cleared id is what shows that the activation ran.
    editor()->currentPlay().id = 7;
    tapRow(active);
    EXPECT_FALSE(editor()->currentPlay().id.has_value());  // resetPlayId reached the editor
    EXPECT_TRUE(panel().isListShown());
    EXPECT_EQ(row(active)["status"], before["status"]);
    EXPECT_EQ(storage->playbooks.getActivePlaybookName(), active);
}

TEST_F(PlaybookListTest, ATapOnAnotherPlaybookActivatesItAndMovesTheHighlight) {
    open();
    storage->playbooks.createPlaybook(QStringLiteral("Second"));
    // Creating a playbook also makes it the active one. Going back to the first leaves the tap
    // below something to change.
    storage->playbooks.activatePlaybook(row(QStringLiteral("myPlayBook"))["id"].get<qint64>());
    openList();
    tapRow(QStringLiteral("Second"));
    EXPECT_EQ(storage->playbooks.getActivePlaybookName(), QStringLiteral("Second"));
    // Checking the other rows as well shows that the old highlight went away and not just that a
    // new one appeared.
    for (const Json& shown : panel().listView()->dumpRows())
        EXPECT_EQ(shown["highlighted"], shown["name"] == "Second") << shown.dump();
}

TEST_F(PlaybookListTest, ASwipeThenATapOnAnotherRowOnlyTakesTheDeleteButtonAway) {
    open();
    storage->playbooks.createPlaybook(QStringLiteral("Second"));
    openList();
    // Section titles are rows of the same table, so the swipe reaches them and has to be turned
    // down there.
    swipe(rowNamed(QStringLiteral("On Device"))->background(), -120);
    EXPECT_FALSE(panel().listView()->hasDeleteButton());  // not on a section row
    swipe(rowNamed(QStringLiteral("myPlayBook"))->background(), -120);
    ASSERT_TRUE(panel().listView()->hasDeleteButton());
    tapRow(QStringLiteral("Second"));
    EXPECT_FALSE(panel().listView()->hasDeleteButton());
    EXPECT_EQ(storage->playbooks.getActivePlaybookName(), QStringLiteral("Second"));  // unchanged
    // With the delete button gone, a tap on a row activates its playbook again.
    tapRow(QStringLiteral("myPlayBook"));
    EXPECT_EQ(storage->playbooks.getActivePlaybookName(), QStringLiteral("myPlayBook"));
}

TEST_F(PlaybookListTest, TheDeleteButtonAsksThenDeletesAndTheListIsRebuilt) {
    open();
    storage->playbooks.createPlaybook(QStringLiteral("Second"));
    openList();
    swipe(rowNamed(QStringLiteral("myPlayBook"))->background(), -120);
    tap(panel().listView()->table()->deleteButton());
    timeline.advance(20);
    // The button alone deletes nothing; the playbook goes after "Yes" is pressed.
    ASSERT_TRUE(alerts.isOpen());
    EXPECT_EQ(alerts.current()->text,
              QStringLiteral("Are you sure you want to delete playbook 'myPlayBook'?"));
    alerts.press(QStringLiteral("Yes"));
    timeline.advance(20);
    // The playbook has to vanish from three places: the database, the documents directory and the
    // rows of the list.
    EXPECT_TRUE(row(QStringLiteral("myPlayBook")).is_null());
    EXPECT_FALSE(QFile::exists(QDir(documents.path()).filePath(QStringLiteral("myPlayBook.json"))));
    Json names = Json::array();
    for (const Json& shown : panel().listView()->dumpRows()) names.push_back(shown["name"]);
    // dumpRows leaves out the section titles, so the one remaining playbook is the whole result.
    EXPECT_EQ(names, Json::array({"Second"}));
}

TEST_F(PlaybookListTest, ThePlaybookNameSubmittedAsItIsCreatesThatPlaybook) {
    open();
    openList();
    tap(QStringLiteral("addPlaybookB"));
    timeline.advance(20);
    EXPECT_FALSE(panel().isListShown());  // the add button closed the list
    ASSERT_TRUE(panel().isDialogShown());
    // "Playbook Name" is real text in the field and not a hint, so submitting it untouched gives a
    // valid name.
    ASSERT_EQ(panel().nameField()->text(), QStringLiteral("Playbook Name"));
    panel().nameField()->submit();
    timeline.advance(20);
    EXPECT_EQ(row(QStringLiteral("Playbook Name"))["status"], 1);
    EXPECT_EQ(storage->playbooks.getActivePlaybookName(), QStringLiteral("Playbook Name"));
    // The dialog closed and the list came back, with the switch on.
    EXPECT_FALSE(panel().isDialogShown());
    EXPECT_TRUE(panel().isListShown());
    // The panel reopened the list by itself, without a tap on the switch, so the switch has to be
    // brought in line with it.
    EXPECT_TRUE(switchNamed(QStringLiteral("playBookListB"))->isOn());
}

TEST_F(PlaybookListTest, EditModeRenamesTheTappedPlaybook) {
    open();
    storage->playbooks.createPlaybook(QStringLiteral("Run Game"));
    openList();
    tap(QStringLiteral("editPlaybooksB"));
    // Turning edit mode on opens nothing yet; it changes what a tap on a row does, from activating
    // the playbook to renaming it.
    EXPECT_TRUE(panel().editMode());
    EXPECT_FALSE(panel().isDialogShown());
    tapRow(QStringLiteral("Run Game"));
    ASSERT_TRUE(panel().isDialogShown());
    EXPECT_FALSE(panel().isListShown());
    EXPECT_EQ(panel().nameField()->text(), QStringLiteral("Run Game"));
    EXPECT_EQ(stage.keyboardFocus(), panel().nameField());
    panel().nameField()->setText(QStringLiteral("Pass Game"));
    // The save button does here what submitting the field does in the test of the add button.
    tap(QStringLiteral("playbookSaveB"));
    timeline.advance(20);
    EXPECT_TRUE(row(QStringLiteral("Run Game")).is_null());
    // The file is renamed along with the playbook, with the space turned into an underscore: "Pass
    // Game" becomes Pass_Game.json.
    EXPECT_EQ(row(QStringLiteral("Pass Game"))["filename"], "Pass_Game.json");
    EXPECT_TRUE(QFile::exists(QDir(documents.path()).filePath(QStringLiteral("Pass_Game.json"))));
}

TEST_F(PlaybookListTest, ReadOnlyPlaybooksOpenNoDialog) {
    open();
    storage->playbooks.createPlaybook(QStringLiteral("Shared Book"));
    // The flag is set straight in the database, before the list is opened and reads its rows.
    storage->settings.exec(
        QStringLiteral("UPDATE Playbooks SET readOnly = 1 WHERE friendlyName = ?"),
        {QStringLiteral("Shared Book")});
    // With a writable playbook active, the refusal below can come only from the row that is
    // tapped.
    storage->playbooks.activatePlaybook(row(QStringLiteral("myPlayBook"))["id"].get<qint64>());
    openList();
    // A read-only row tapped in edit mode says why and opens nothing.
    tap(QStringLiteral("editPlaybooksB"));
    tapRow(QStringLiteral("Shared Book"));
    ASSERT_FALSE(alerts.shown().empty());
    EXPECT_EQ(alerts.shown().back().text, QStringLiteral("Playbook name cannot be modified."));
    EXPECT_FALSE(panel().isDialogShown());
    tap(QStringLiteral("editPlaybooksB"));  // edit mode off again

    // With a read-only playbook active, neither the Edit switch nor the add button opens one.
    storage->playbooks.isReadOnlyPlaybook(true);
    // Alerts add up over the test, so the next part counts from here: one for the Edit switch and
    // one for the add button make shown + 2.
    const size_t shown = alerts.shown().size();
    tap(QStringLiteral("editPlaybooksB"));
    EXPECT_FALSE(panel().isDialogShown());
    tap(QStringLiteral("addPlaybookB"));
    timeline.advance(20);
    // The add button closes the list even when it is then refused.
    EXPECT_FALSE(panel().isListShown());
    EXPECT_FALSE(panel().isDialogShown());
    ASSERT_EQ(alerts.shown().size(), shown + 2);
    EXPECT_EQ(alerts.shown().back().text, QStringLiteral("Plays cannot be modified."));
}

TEST_F(PlaybookListTest, ARunningPlayPausesWhileTheListIsOpenAndGoesOnAfter) {
    open();
    int toggles = 0;
    // The listener just counts the events. The run state is set by hand below, so the test needs
    // no play on the field.
    editor()->externalEvents().add(QStringLiteral("playbookManager"), QStringLiteral("runToggle"),
                                   [&](const ExternalEvent&) { ++toggles; });
    Players::RunState& run = feature<Players>().runState();
    // Running and not paused is the state in which opening the list sends a toggle.
    run.playRunning = true;
    run.pause = false;
    openList();
    EXPECT_EQ(toggles, 1);
    run.pause = true;  // what the toggle did
    tap(QStringLiteral("playBookListB"));
    timeline.advance(20);
    EXPECT_FALSE(panel().isListShown());
    EXPECT_EQ(toggles, 2);
    // Closed over a play that is not running, nothing is toggled.
    run.playRunning = false;
    openList();
    tap(QStringLiteral("playBookListB"));
    // The count is still 2, so neither opening nor closing the list sent an event.
    EXPECT_EQ(toggles, 2);
}
