// The sticky-notes window on which the play's note is typed: the multi-line text box, "Clear"
// and "Close", and the read-only rules. Owns the window, whose text box exists only while it is
// open; the field's note is the play records' (written and loaded with the play), kept here
// only in an editor built without them.
#pragma once

#include <optional>
#include <QPointer>
#include <QString>

#include "platform/text_input.h"
#include "scenes/editor/editor_feature.h"

class Notes : public EditorFeature {
public:
    static constexpr double kNoteWidth = 400;
    static constexpr double kNoteHeight = 300;
    static constexpr double kBoxWidth = 330;
    static constexpr double kBoxHeight = 170;
    static constexpr double kFontSize = 20;
    static constexpr double kFadeInMs = 200;
    static constexpr double kFadeOutMs = 250;

    using EditorFeature::EditorFeature;

    void create() override;
    void hide() override;
    void exit() override;
    void dump(Json& state) const override;

    // The Options menu's notes button: the window with a new text box holding the note.
    void openNotes();
    // "Close": the box's text, empty or not, becomes the field's note; the window goes.
    void closeNotes();
    // "Clear": wipes the box and the note, refused in a read-only playbook.
    void clearNotes();
    bool isOpen() const { return !m_box.isNull(); }

    // The field's note: none, or the text (an empty text is an empty note).
    const std::optional<QString>& notes() const;
    // Sets the note without an edit of the field (a loaded play's).
    void setNotes(const std::optional<QString>& notes);
    bool notesCleared() const { return m_notesCleared; }
    platform::TextBox* textBox() const { return m_box; }

private:
    void input(const platform::UserInputEvent& event);
    void setNote(const std::optional<QString>& notes);
    void removeBox();

    QPointer<platform::Group> m_panel;
    QPointer<platform::TextBox> m_box;
    std::optional<QString> m_notes;  // without play records only
    bool m_notesCleared = false;
};
