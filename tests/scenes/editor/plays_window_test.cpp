/*
 * Works the save window and the plays list through taps, swipes and typed names, and compares
 * three views of the outcome: the editor's state dump, the playbook in memory and what is in
 * storage. The difference matters, because deleting a category stays in memory until the next
 * save, while deleting a play or renaming a play or category is stored at once. Where a test needs
 * plays or categories beforehand, it stores them after open() and before it shows a window. An
 * alert has to be answered before the test goes on with the window behind it.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "platform/controls.h"
#include "platform/stage.h"
#include "platform/text_input.h"
#include "records_fixture.h"
#include "scenes/editor/plays_list.h"
#include "scenes/editor/save_window.h"

using platform::TextField;

// Adds the steps these tests share. A failed ASSERT inside a helper leaves only that helper, so
// the test itself carries on after it.
struct PlaysWindowTest : RecordsTest {
    // The row titled `title` of the list shown, swiped to the left.
    void swipeLeft(const QString& title) {
        const std::optional<platform::Control> row = platform::findControl(stage, title);
        ASSERT_TRUE(row) << title.toStdString();
        const QPointF centre = row->bounds.center();
        // Goes left in two steps, 40 and then 120 units from the centre, with y unchanged so that
        // it reads as a swipe and not as scrolling.
        drag({centre, centre - QPointF(40, 0), centre - QPointF(120, 0)});
        timeline.advance(200);
    }
    // Needs a row already swiped open, since the button is looked up among the controls on the
    // stage.
    void pressDelete() {
        const std::optional<platform::Control> button =
            platform::findControl(stage, QStringLiteral("Delete"));
        ASSERT_TRUE(button);
        tap(button->object);
        timeline.advance(200);
    }
    TextField* input(const char* name) const { return control<TextField>(QLatin1String(name)); }
    // Null while the window is closed, which the tests use to tell that it has gone.
    Json saveWindow() const { return editor()->dumpState()["saveWindow"]; }
    std::vector<std::string> categoryNames() const {
        std::vector<std::string> names;
        // Kept in a local because the loop walks a reference into it; looping over part of a
        // temporary could leave that reference dangling.
        const Json window = saveWindow();
        for (const Json& row : window["categories"]) names.push_back(row["name"]);
        return names;
    }
    // Opens the save window, types the name and taps its Save button.
    void saveAs(const QString& name) {
        tap(QStringLiteral("saveB"));
        input("playName")->setText(name);
        tap(QStringLiteral("savePlayB"));
        // Enough for the window to close after a save. If an alert came up instead, the window
        // stays open behind it.
        timeline.advance(300);
    }
};

TEST_F(PlaysWindowTest, AnEmptyNameAsksAndSavesMyPlayEachTime) {
    open();
    place("QB", "offense", 500, 520);
    // In the second round a "My Play" already exists, yet the question is still the one about the
    // empty name and not the one about duplicates, and a second play is added.
    for (int i = 0; i < 2; ++i) {
        saveAs(QString());
        ASSERT_TRUE(alerts.isOpen());
        EXPECT_EQ(alerts.current()->title, QStringLiteral("Are you sure?"));
        alerts.press(QStringLiteral("OK"));
        timeline.advance(300);
    }
    const Json plays = stored()["plays"];
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0]["name"], "My Play");
    EXPECT_EQ(plays[1]["name"], "My Play");
    // Saving closed the window.
    EXPECT_TRUE(saveWindow().is_null());
}

TEST_F(PlaysWindowTest, ADuplicateInTheCategoryIsOverwrittenOnlyAfterYes) {
    open();
    // The stored play holds a WR and the field gets a QB, so the player's type shows which version
    // is in storage.
    storeActive(Json::array(
        {{{"id", 3},
          {"name", "Dive"},
          {"players", Json::array({{{"id", 1}, {"type", "WR"}, {"team", "offense"}}})}}}));
    place("QB", "offense", 500, 520);
    saveAs(QStringLiteral("Dive"));
    ASSERT_TRUE(alerts.isOpen());
    EXPECT_EQ(alerts.current()->title, QStringLiteral("Duplicate play"));
    alerts.press(QStringLiteral("No"));
    EXPECT_EQ(storedPlay(3)["players"][0]["type"], "WR");
    // Answering No left the window open with its name, so Save can simply be tapped again.
    tap(QStringLiteral("savePlayB"));
    alerts.press(QStringLiteral("Yes"));
    timeline.advance(300);
    const Json play = storedPlay(3);
    ASSERT_EQ(play["players"].size(), 1u);
    EXPECT_EQ(play["players"][0]["type"], "QB");
    // Overwriting keeps the id of the stored play and makes it the current one, although the field
    // was never loaded from it.
    EXPECT_EQ(current().id, 3);
    // A name in another category, in other letters, is a new play.
    saveAs(QStringLiteral("DIVE"));
    EXPECT_FALSE(alerts.isOpen());
    EXPECT_EQ(stored()["plays"].size(), 2u);
}

TEST_F(PlaysWindowTest, ANewCategoryNextToNewCategoryGetsASuffix) {
    open();
    tap(QStringLiteral("saveB"));
    tap(QStringLiteral("addCategoryB"));
    // Beginning to edit clears the proposed name.
    EXPECT_EQ(input("newCategory")->text(), QString());
    // Scripts see the field with what it holds.
    input("playName")->setText(QStringLiteral("Dive"));
    const std::optional<platform::Control> named =
        platform::findControl(stage, QStringLiteral("playName"));
    ASSERT_TRUE(named);
    EXPECT_EQ(platform::controlRecord(*named)["text"], "Dive");
    input("newCategory")->setText(QStringLiteral("New Category"));
    // Taking the keyboard away ends the editing, and that is what enters the typed name in the
    // list.
    stage.setKeyboardFocus(nullptr);
    EXPECT_EQ(categoryNames(), std::vector<std::string>{"New Category"});
    tap(QStringLiteral("addCategoryB"));
    // A new category goes to the front. Its proposed name clashes with the "New Category" already
    // there, so it carries four hexadecimal digits, which are matched by pattern and not by value.
    const std::string second = categoryNames().front();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^New Category-[0-9a-f]{4}$"))
                    .match(QString::fromStdString(second))
                    .hasMatch())
        << second;
    // A name already in the list is refused; the field gets the keyboard back.
    input("newCategory")->setText(QStringLiteral("New Category"));
    stage.setKeyboardFocus(nullptr);
    ASSERT_TRUE(alerts.isOpen());
    EXPECT_EQ(alerts.current()->title, QStringLiteral("Can't add Category"));
    alerts.press(QStringLiteral("OK"));
    EXPECT_EQ(stage.keyboardFocus(), input("newCategory"));
    input("newCategory")->setText(QStringLiteral("Runs"));
    stage.setKeyboardFocus(nullptr);
    // "Runs" has replaced the proposed name with the suffix: two entries remain, not three.
    EXPECT_EQ(categoryNames(), (std::vector<std::string>{"Runs", "New Category"}));
    EXPECT_EQ(saveWindow()["currentCategory"], "Runs");
}

TEST_F(PlaysWindowTest, DeletingCategoriesMovesTheCurrentOneAndUncategorizesPlays) {
    open();
    // The play belongs to category 2, "B", the first one to be deleted.
    storeActive(
        Json::array({{{"id", 1}, {"name", "Dive"}, {"categoryId", 2}}}),
        Json::array(
            {{{"id", 1}, {"name", "A"}}, {{"id", 2}, {"name", "B"}}, {{"id", 3}, {"name", "C"}}}));
    tap(QStringLiteral("saveB"));
    tap(QStringLiteral("B"));
    EXPECT_EQ(saveWindow()["currentCategory"], "B");
    swipeLeft(QStringLiteral("B"));
    pressDelete();
    EXPECT_EQ(categoryNames(), (std::vector<std::string>{"A", "C"}));
    // With "B" gone the choice falls back to "A", the one before it. Deleting "A", which has none
    // before it, moves the choice on to "C".
    EXPECT_EQ(saveWindow()["currentCategory"], "A");
    // book() is the playbook in memory. The play itself survives and only loses its link to the
    // category.
    EXPECT_FALSE(book().getPlay(1)->contains("categoryId"));
    swipeLeft(QStringLiteral("A"));
    pressDelete();
    EXPECT_EQ(saveWindow()["currentCategory"], "C");
    // Nothing is written until the next save.
    EXPECT_EQ(stored()["categories"].size(), 3u);
}

TEST_F(PlaysWindowTest, RenamingAPlayRefusesAnExactNameOnly) {
    open();
    storeActive(Json::array({{{"id", 1}, {"name", "Dive"}}, {{"id", 2}, {"name", "Sweep"}}}));
    // Makes play 1 the current play, so the rename has to reach current() as well as storage.
    records().loadPlay(1);
    tap(QStringLiteral("playBookB"));
    // With editing on, tapping a row opens the rename dialog instead of loading the play.
    tap(QStringLiteral("editPlay"));
    tap(QStringLiteral("Dive"));
    TextField* name = input("renamePlayField");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Dive"));
    name->setText(QStringLiteral("Sweep"));
    tap(QStringLiteral("renamePlaySaveB"));
    ASSERT_TRUE(alerts.isOpen());
    EXPECT_EQ(alerts.current()->title, QStringLiteral("Can't rename play"));
    alerts.press(QStringLiteral("Ok"));
    // The refusal left the dialog open, so the same field is still valid. "sweep" differs from
    // "Sweep" only in case and is accepted.
    name->setText(QStringLiteral("sweep"));
    tap(QStringLiteral("renamePlaySaveB"));
    EXPECT_EQ(storedPlay(1)["name"], "sweep");
    EXPECT_EQ(current().name, QStringLiteral("sweep"));
    // The list is open again, play editing off.
    const Json list = editor()->dumpState()["playsList"];
    ASSERT_TRUE(list.is_object());
    EXPECT_EQ(list["editing"], false);
    // A touch on the field closes the dialog and leaves the list closed.
    tap(QStringLiteral("editPlay"));
    tap(QStringLiteral("sweep"));
    ASSERT_NE(input("renamePlayField"), nullptr);
    tap(100, 600);
    EXPECT_TRUE(named(QStringLiteral("renamePlayField")).empty());
    EXPECT_TRUE(editor()->dumpState()["playsList"].is_null());
    // Closing the dialog must hand touches back to the players on the field.
    EXPECT_TRUE(editor()->touchPlayers());
}

TEST_F(PlaysWindowTest, ThePlaysListLoadsAndDeletesPlays) {
    open();
    // Play 2 has the later updatedAt and so comes first in the list. It has no categoryId either,
    // which the list shows as "Uncategorized".
    storeActive(Json::array({{{"id", 1}, {"name", "Dive"}, {"categoryId", 1}, {"updatedAt", "1"}},
                             {{"id", 2},
                              {"name", "Sweep"},
                              {"updatedAt", "2"},
                              {"players",
                               Json::array({{{"id", 1}, {"type", "QB"}, {"team", "offense"}}})}}}),
                Json::array({{{"id", 1}, {"name", "Runs"}}}));
    tap(QStringLiteral("playBookB"));
    const Json rows = editor()->dumpState()["playsList"]["rows"];
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["name"], "Sweep");
    EXPECT_EQ(rows[0]["category"], "Uncategorized");
    EXPECT_EQ(rows[1]["category"], "Runs");
    // Category rows are there to be read, not tapped.
    ASSERT_TRUE(platform::findControl(stage, QStringLiteral("Runs")));
    tap(QStringLiteral("Sweep"));
    EXPECT_EQ(current().id, 2);
    EXPECT_EQ(field().size(), 1u);
    EXPECT_TRUE(editor()->dumpState()["playsList"].is_null());

    tap(QStringLiteral("playBookB"));
    // The mark follows the play that was just loaded, which is still in the first row.
    EXPECT_EQ(editor()->dumpState()["playsList"]["rows"][0]["current"], true);
    swipeLeft(QStringLiteral("Sweep"));
    pressDelete();
    // Unlike a deleted category, a deleted play leaves storage at once.
    EXPECT_EQ(stored()["plays"].size(), 1u);
    EXPECT_EQ(editor()->dumpState()["playsList"]["rows"].size(), 1u);
    // The field stays as it is.
    EXPECT_EQ(field().size(), 1u);
}

TEST_F(PlaysWindowTest, RenamingACategoryRefusesAnotherCategorysNameAndBlanks) {
    open();
    storeActive(Json::array(),
                Json::array({{{"id", 1}, {"name", "Runs"}}, {{"id", 2}, {"name", "Pass"}}}));
    tap(QStringLiteral("saveB"));
    // Typed before the detour through the category dialog, to show later that it survives.
    input("playName")->setText(QStringLiteral("Dive"));
    tap(QStringLiteral("editCategoryB"));
    tap(QStringLiteral("Runs"));
    TextField* name = input("categoryName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Runs"));
    const struct {
        const char* typed;
        const char* title;
    } refused[] = {{"Pass", "Can't rename category"},
                   {"", "Can't add Category"},
                   {"Run's", "Bad character used!"}};
    for (const auto& c : refused) {
        name->setText(QLatin1String(c.typed));
        tap(QStringLiteral("categorySaveB"));
        ASSERT_TRUE(alerts.isOpen()) << c.typed;
        EXPECT_EQ(alerts.current()->title, QLatin1String(c.title));
        // Closed by position and not by label, so one line serves all three alerts. The dialog
        // stays open, and the next round types over the refused name.
        alerts.pressIndex(1);
    }
    name->setText(QStringLiteral("Inside runs"));
    tap(QStringLiteral("categorySaveB"));
    // Stored at once; the window is back with the play's name and the new current category.
    EXPECT_EQ(stored()["categories"][0]["name"], "Inside runs");
    EXPECT_EQ(input("playName")->text(), QStringLiteral("Dive"));
    EXPECT_EQ(categoryNames(), (std::vector<std::string>{"Inside runs", "Pass"}));
    EXPECT_EQ(saveWindow()["currentCategory"], "Inside runs");
    EXPECT_EQ(saveWindow()["editingCategory"], false);
}

TEST_F(PlaysWindowTest, ThePlaysListWaitsForTheBusyPlaybooks) {
    initialise = false;  // the manager stays busy until it is opened
    open();
    ASSERT_TRUE(storage->playbooks.isBusy());
    tap(QStringLiteral("playBookB"));
    timeline.advance(500);
    EXPECT_TRUE(editor()->spinner()->isShown());
    EXPECT_TRUE(editor()->dumpState()["playsList"].is_null());
    // Ends the busy state, but the list notices only at its next poll, hence the wait of
    // kBusyPollMs before it is expected.
    storage->playbooks.init();
    timeline.advance(PlaysList::kBusyPollMs);
    EXPECT_TRUE(editor()->dumpState()["playsList"].is_object());
    EXPECT_TRUE(editor()->spinner()->isShown());
    // The spinner outlasts the opening of the list and goes away after a delay of its own.
    timeline.advance(PlaysList::kSpinnerHideMs);
    EXPECT_FALSE(editor()->spinner()->isShown());
}

TEST_F(PlaysWindowTest, AReadOnlyPlaybookIsBrowsedButNotChanged) {
    open();
    storeActive(Json::array({{{"id", 1}, {"name", "Dive"}}}));
    send(QStringLiteral("setPlaybookEdit"), {{"isEditable", false}});
    tap(QStringLiteral("saveB"));
    ASSERT_TRUE(alerts.isOpen());
    EXPECT_EQ(alerts.current()->title, QStringLiteral("Read-Only PlayBook"));
    alerts.press(QStringLiteral("Ok"));
    EXPECT_TRUE(saveWindow().is_null());
    // The tap turned the switch on, so a refusal has to turn it off again; otherwise it would show
    // a window that never opened.
    EXPECT_FALSE(switchNamed(QStringLiteral("saveB"))->isOn());
    tap(QStringLiteral("playBookB"));
    ASSERT_TRUE(editor()->dumpState()["playsList"].is_object());
    swipeLeft(QStringLiteral("Dive"));
    // Looked up directly because pressDelete would fail when there is no button. The swipe itself
    // is allowed and just reveals nothing.
    EXPECT_FALSE(platform::findControl(stage, QStringLiteral("Delete")));
    tap(QStringLiteral("editPlay"));
    ASSERT_TRUE(alerts.isOpen());
    EXPECT_EQ(alerts.current()->title, QStringLiteral("Read-Only PlayBook"));
    EXPECT_FALSE(switchNamed(QStringLiteral("editPlay"))->isOn());
    EXPECT_EQ(stored()["plays"].size(), 1u);
}

TEST_F(PlaysWindowTest, WhatCannotBeWrittenIsPutBackAndSaid) {
    open();
    storeActive(Json::array({{{"id", 1}, {"name", "Dive"}, {"categoryId", 1}}}),
                Json::array({{{"id", 1}, {"name", "Runs"}}}));
    records().loadPlay(1);
    // Taken while the directory is still writable; the last line of the test compares against it.
    const Json before = stored();
    // Named so that it lives until the end of the test and covers all three attempts: deleting a
    // play, renaming a play and renaming a category.
    const UnwritableDirectory readOnly(documents.path());

    tap(QStringLiteral("playBookB"));
    swipeLeft(QStringLiteral("Dive"));
    pressDelete();
    ASSERT_TRUE(alerts.isOpen());
    EXPECT_EQ(alerts.current()->text, PlaysList::kDeleteFailedText);
    alerts.press(QStringLiteral("Ok"));
    // The row must be back in the list and the play back in memory, or they would disagree with
    // what is stored.
    EXPECT_EQ(editor()->dumpState()["playsList"]["rows"].size(), 1u);
    EXPECT_NE(book().getPlay(1), nullptr);

    tap(QStringLiteral("editPlay"));
    tap(QStringLiteral("Dive"));
    input("renamePlayField")->setText(QStringLiteral("Trap"));
    tap(QStringLiteral("renamePlaySaveB"));
    ASSERT_TRUE(alerts.isOpen());
    EXPECT_EQ(alerts.current()->text, PlaysList::kRenameFailedText);
    alerts.press(QStringLiteral("Ok"));
    // Both the playbook and the current play must return to the old name, since a rename changes
    // each of them.
    EXPECT_EQ((*book().getPlay(1))["name"], "Dive");
    EXPECT_EQ(current().name, QStringLiteral("Dive"));
    // A failed rename leaves the dialog open, so it is cancelled before the save window is opened.
    tap(QStringLiteral("renamePlayCancelB"));

    tap(QStringLiteral("saveB"));
    tap(QStringLiteral("editCategoryB"));
    tap(QStringLiteral("Runs"));
    input("categoryName")->setText(QStringLiteral("Inside runs"));
    tap(QStringLiteral("categorySaveB"));
    ASSERT_TRUE(alerts.isOpen());
    EXPECT_EQ(alerts.current()->text, SaveWindow::kRenameFailedText);
    alerts.press(QStringLiteral("Ok"));
    EXPECT_EQ(book().data()["categories"][0]["name"], "Runs");
    EXPECT_EQ(current().category, QStringLiteral("Runs"));
    EXPECT_EQ(stored(), before);
}

TEST_F(PlaysWindowTest, OfTwoPlaysOfOneNameTheTappedOneIsRenamed) {
    open();
    storeActive(Json::array({{{"id", 1}, {"name", "My Play"}, {"updatedAt", "1"}},
                             {{"id", 2}, {"name", "My Play"}, {"updatedAt", "2"}}}));
    tap(QStringLiteral("playBookB"));
    tap(QStringLiteral("editPlay"));
    // The list shows the later one first: the first row is play 2, which the playbook holds
    // after play 1.
    const Json rows = editor()->dumpState()["playsList"]["rows"];
    ASSERT_EQ(rows[0]["id"], 2);
    const std::vector<platform::Control> controls = platform::visibleControls(stage);
    std::vector<platform::DisplayObject*> shown;
    // Looking up by title could not tell the two rows apart, so every visible control with that
    // name is gathered, in the order given.
    for (const platform::Control& control : controls)
        if (control.name == QLatin1String("My Play")) shown.push_back(control.object);
    ASSERT_EQ(shown.size(), 2u);
    // The first match is the first row, play 2. A rename that searched the playbook by name would
    // hit play 1 instead, which the last two checks would catch.
    tap(shown[0]);
    input("renamePlayField")->setText(QStringLiteral("Dive"));
    tap(QStringLiteral("renamePlaySaveB"));
    EXPECT_EQ(storedPlay(2)["name"], "Dive");
    EXPECT_EQ(storedPlay(1)["name"], "My Play");
}
