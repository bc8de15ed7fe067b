/*
 * Drives the note window of the play editor with simulated taps and typing on a controlled
 * timeline, and checks which text is stored on each way out. The tests open the editor, open the
 * window with openNotes(), and then compare two separate values: the text the box shows and the
 * optional note that notes() returns. Later tests also count the edits the window reports and
 * carry the note through a save and a load.
 */
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "platform/text_input.h"
#include "scenes/editor/notes.h"
#include "scenes/editor/play_records.h"

namespace {

struct NotesTest : EditorTest {
    Notes& notes() const { return feature<Notes>(); }

    // The timeline moves on after each tap so that what the first tap brings up has settled before
    // the second looks for its button.
    void openNotes() {
        tap(QStringLiteral("optionsButton"));
        timeline.advance(250);
        tap(QStringLiteral("attachNoteB"));
        timeline.advance(250);
    }
    void typeNote(const QString& text) {
        stage.setKeyboardFocus(notes().textBox());
        notes().textBox()->type(text);
    }
};

}  // namespace

TEST_F(NotesTest, CloseKeepsTheTypedNoteAndTheWindowShowsItAgain) {
    open();
    openNotes();
    ASSERT_TRUE(notes().isOpen());
    EXPECT_FALSE(editor()->touchPlayers());
    EXPECT_DOUBLE_EQ(control(QStringLiteral("notesWindow"))->alpha(), 1);
    typeNote(QStringLiteral("Motion the Z\nthen snap"));
    tap(QStringLiteral("notesCloseB"));
    timeline.advance(300);
    EXPECT_FALSE(notes().isOpen());
    EXPECT_EQ(notes().notes(), QStringLiteral("Motion the Z\nthen snap"));
    EXPECT_EQ(stage.keyboardFocus(), nullptr);
    EXPECT_TRUE(editor()->touchPlayers());
    EXPECT_FALSE(control(QStringLiteral("notesWindow"))->isVisible());

    openNotes();
    EXPECT_EQ(notes().textBox()->text(), QStringLiteral("Motion the Z\nthen snap"));
    // Closing every panel (a touch on the bare field) keeps the text too.
    notes().textBox()->type(QStringLiteral("Z "));
    tap(900, 300);
    EXPECT_FALSE(notes().isOpen());
    // The two characters typed after reopening land in front of the stored text, not behind it.
    EXPECT_EQ(notes().notes(), QStringLiteral("Z Motion the Z\nthen snap"));
}

TEST_F(NotesTest, ClearThenCloseStoresAnEmptyNote) {
    open();
    notes().setNotes(QStringLiteral("Blitz"));
    openNotes();
    tap(QStringLiteral("notesClearB"));
    EXPECT_EQ(notes().textBox()->text(), QString());
    // Clearing leaves no note at all, while the close below stores the empty box as a note. An
    // empty optional never equals a QString, so the final check tells the two apart.
    EXPECT_EQ(notes().notes(), std::nullopt);
    EXPECT_TRUE(notes().notesCleared());
    // Editing that begins now does not bring the cleared note back.
    stage.setKeyboardFocus(notes().textBox());
    EXPECT_EQ(notes().textBox()->text(), QString());
    tap(QStringLiteral("notesCloseB"));
    EXPECT_EQ(notes().notes(), QString());
}

TEST_F(NotesTest, AReadOnlyPlaybookShowsTheNoteAndRefusesToClearIt) {
    open();
    notes().setNotes(QStringLiteral("Blitz"));
    editor()->setEditable(false);
    openNotes();
    EXPECT_FALSE(notes().textBox()->isEditable());
    notes().textBox()->type(QStringLiteral(" now"));
    tap(QStringLiteral("notesClearB"));
    ASSERT_NE(alerts.current(), nullptr);
    EXPECT_EQ(alerts.current()->title, QStringLiteral("Read-Only PlayBook"));
    EXPECT_EQ(alerts.current()->text, QStringLiteral("Plays cannot be modified."));
    alerts.press(QStringLiteral("Ok"));
    // Neither the typing nor the refused clear has changed the box, so closing stores the same
    // text again.
    EXPECT_EQ(notes().textBox()->text(), QStringLiteral("Blitz"));
    tap(QStringLiteral("notesCloseB"));
    EXPECT_EQ(notes().notes(), QStringLiteral("Blitz"));
}

TEST_F(NotesTest, ANoteChangedInTheWindowIsOneEditOfTheField) {
    open();
    // Connected after open(), so that edits reported while the editor starts are not counted.
    std::vector<FieldEdit> edits;
    QObject::connect(&editor()->edits(), &FieldEdits::edited,
                     [&edits](FieldEdit kind) { edits.push_back(kind); });
    openNotes();
    tap(QStringLiteral("notesCloseB"));
    timeline.advance(300);
    openNotes();
    typeNote(QStringLiteral("Sweep"));
    tap(QStringLiteral("notesCloseB"));
    // The first close stored the empty text where there was no note; the second the text.
    EXPECT_EQ(edits, (std::vector<FieldEdit>{FieldEdit::note, FieldEdit::note}));
}

TEST_F(NotesTest, TheNoteTravelsWithThePlayAndAClearedOneComesBackAsNone) {
    open();
    PlayRecords& records = feature<PlayRecords>();
    // Written into the session play and loaded back from it, as the app does at its next start.
    const auto saveAndLoad = [&] {
        records.saveSessionPlay();
        // Overwrites the live note, so that a load that restores nothing cannot pass by leaving
        // the old text in place.
        notes().setNotes(QStringLiteral("not the stored note"));
        records.loadPlay(0, storage->playbooks.openSessionPlaybook());
        timeline.advance(500);
    };
    openNotes();
    typeNote(QStringLiteral("Blitz on third"));
    tap(QStringLiteral("notesCloseB"));
    saveAndLoad();
    EXPECT_EQ(notes().notes(), QStringLiteral("Blitz on third"));

    openNotes();
    tap(QStringLiteral("notesClearB"));
    tap(QStringLiteral("notesCloseB"));
    saveAndLoad();
    // The close stored an empty text, yet the load gives no note: the difference does not survive
    // saving.
    EXPECT_EQ(notes().notes(), std::nullopt);
    openNotes();
    EXPECT_EQ(notes().textBox()->text(), QString());
}
