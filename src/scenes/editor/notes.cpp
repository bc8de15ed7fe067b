/*
 * Shows the note window by fading in a panel built once by create, while the text box is made anew
 * on each opening and removed on closing, so that the box's existence is what counts as open. Text
 * goes from the note into the box in openNotes and back in closeNotes; clearNotes empties both.
 * User changes pass through setNote, which wraps them in one edit, and on to setNotes, which picks
 * the storage. Opening disables the frame's touches and closeNotes enables them again.
 */
#include "scenes/editor/notes.h"

#include <QEasingCurve>
#include <QPlainTextEdit>

#include "platform/text_input.h"
#include "scenes/editor/field_edits.h"
#include "scenes/editor/panels.h"
#include "scenes/editor/play_records.h"
#include "scenes/editor/side_menus.h"
#include "scenes/scene_context.h"
#include "shell/color.h"

using namespace platform;

void Notes::create() {
    const VisibleArea& area = frame().area();
    Group* panel = display::newGroup(frame().layer(EditorLayer::notesWindow),
                                     {.x = area.left + 250, .y = area.top + 240, .alpha = 0});
    panel->setObjectName(QStringLiteral("notesWindow"));
    m_panel = panel;
    Picture* note = display::newImageRect(panel, QStringLiteral("images/ui/windows/stickyNote.png"),
                                          kNoteWidth, kNoteHeight);
    // Claims touches on the paper, so that they do not go on to what lies beneath.
    note->addTouchListener([](TouchEvent&) { return true; });
    // Cancel red, the other green; both yellow while pressed.
    const auto button = [panel](const char* name, const char* label, const char* picture, double x,
                                std::function<void(widgets::Button&)> onRelease) {
        const QString base = QStringLiteral("images/ui/buttons/") + QLatin1String(picture);
        // The y is 300 / 2 - 36 = 114, the same for both buttons; only x differs, -70 and 70.
        auto* made = new widgets::Button({.x = x,
                                          .y = kNoteHeight / 2 - 36,
                                          .width = 90,
                                          .height = 34,
                                          .defaultFile = base + QStringLiteral(".png"),
                                          .overFile = base + QStringLiteral("Over.png"),
                                          .label = QLatin1String(label),
                                          .fontSize = 16,
                                          .labelDefault = QColor(Qt::white),
                                          .labelOver = platform::paletteColor("yellow"),
                                          .onRelease = std::move(onRelease),
                                          .parent = panel});
        made->setObjectName(QLatin1String(name));
    };
    button("notesClearB", "Clear", "noteClear", -70, [this](widgets::Button&) { clearNotes(); });
    button("notesCloseB", "Close", "noteClose", 70, [this](widgets::Button&) { closeNotes(); });
    panel->setVisible(false);
    // The close step checks isOpen because closing all panels runs it for a closed window too, and
    // closeNotes would then still enable touches that something else may have disabled.
    frame().panels().add(PanelSlot::notesWindow,
                         {QStringLiteral("notesWindow"), [this] { return isOpen(); },
                          [this] {
                              if (isOpen()) closeNotes();
                          }});
}

void Notes::openNotes() {
    frame().disableTouches();
    Transition& transition = frame().context().stage.transition();
    if (!m_panel->isVisible() || m_panel->alpha() <= 0) {
        transition.cancel(m_panel);
        m_panel->setVisible(true);
        m_panel->setAlpha(0);
        transition.to(m_panel, {{QStringLiteral("alpha"), 1}},
                      {.time = kFadeInMs, .easing = QEasingCurve::InOutQuad});
        if (auto* menus = frame().feature<SideMenus>()) menus->closeSidePanels();
    }
    // An earlier box goes first, so that the window holds one at a time.
    removeBox();
    m_box = new TextBox(m_panel, 0, -12, kBoxWidth, kBoxHeight);
    m_box->setObjectName(QStringLiteral("notesText"));
    m_box->setFont(kFontSize);
    // The note's paper shows through: dark ink straight on the sticky note.
    m_box->editor()->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: transparent; border: none; color: #222; }"));
    m_box->setText(notes().value_or(QString()));
    // A read-only box still shows the note, but gets no listener, so input never reaches the
    // handler.
    const bool editable = !frame().isReadOnly();
    m_box->setEditable(editable);
    if (editable)
        m_box->setUserInputListener([this](const UserInputEvent& event) { input(event); });
}

void Notes::input(const UserInputEvent& event) {
    // When typing begins the box takes the stored note again, unless Clear has run since the last
    // submission.
    if (event.phase == QLatin1String("began")) {
        if (!m_notesCleared && m_box) m_box->setText(notes().value_or(QString()));
    } else if (event.phase == QLatin1String("submitted")) {
        // Submitting ends the cleared state and makes the player, route and pass layers visible;
        // the text itself is stored by closeNotes, not here.
        m_notesCleared = false;
        for (EditorLayer layer :
             {EditorLayer::oPlayersGroup, EditorLayer::dPlayersGroup, EditorLayer::offensiveRoutes,
              EditorLayer::defensiveRoutes, EditorLayer::passLines})
            frame().layer(layer)->setVisible(true);
    }
}

void Notes::closeNotes() {
    // Read before removeBox below, after which there is no text left to store.
    if (m_box) setNote(m_box->text());
    Transition& transition = frame().context().stage.transition();
    // A fade-in still running would compete with the fade-out for the same alpha.
    transition.cancel(m_panel);
    // The window may be gone by the time the fade ends, so the callback holds a guarded pointer
    // and checks it.
    QPointer<Group> panel = m_panel.data();
    transition.to(panel, {{QStringLiteral("alpha"), 0}},
                  {.time = kFadeOutMs, .easing = QEasingCurve::InOutQuad, .onComplete = [panel] {
                       if (panel && panel->alpha() <= 0) panel->setVisible(false);
                   }});
    removeBox();
    frame().enableTouches();
}

void Notes::clearNotes() {
    // Refused before the box or the note is touched, so both keep their text.
    if (frame().isReadOnly()) {
        frame().alertUser(editor_alerts::Alert::readOnly);
        return;
    }
    if (m_box) m_box->setText(QString());
    // Clear leaves no note at all, while closing with an empty box stores an empty text; the two
    // are different values.
    setNote(std::nullopt);
    m_notesCleared = true;
}

// Must choose the same storage as setNotes, or a note just set would not be the one read back.
const std::optional<QString>& Notes::notes() const {
    if (const auto* records = frame().feature<PlayRecords>()) return records->note();
    return m_notes;
}

void Notes::setNotes(const std::optional<QString>& notes) {
    if (auto* records = frame().feature<PlayRecords>())
        records->setNote(notes);
    else
        m_notes = notes;
}

void Notes::setNote(const std::optional<QString>& notes) {
    // An unchanged note makes no edit, so observers hear nothing. None and an empty text count as
    // different.
    if (notes == this->notes()) return;
    // Capturing the argument by reference works because edit runs the change before it returns.
    frame().edits().edit(FieldEdit::note, [this, &notes] { setNotes(notes); });
}

void Notes::removeBox() {
    if (!m_box) return;
    Stage& stage = frame().context().stage;
    // The focus is given up first, so that the stage does not keep it on a box being removed.
    if (stage.keyboardFocus() == m_box) stage.setKeyboardFocus(nullptr);
    m_box->removeSelf();
}

void Notes::hide() {
    removeBox();
}

void Notes::exit() {
    if (frame().context().device.isDevice()) removeBox();
}

// A null text means no note and "" an empty one; a null boxText means that the window has no box.
void Notes::dump(Json& state) const {
    state["notes"] = {{"open", isOpen()},
                      {"text", notes() ? Json(*notes()) : Json(nullptr)},
                      {"cleared", m_notesCleared},
                      {"boxText", m_box ? Json(m_box->text()) : Json(nullptr)},
                      {"editable", m_box ? m_box->isEditable() : false}};
}
