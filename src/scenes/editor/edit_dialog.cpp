/*
 * Builds a hidden rename window once and gives it a fresh text field at each opening; the buttons
 * and the keyboard's submit only run the caller's actions, so the caller has to call close()
 * itself.
 */
#include "scenes/editor/edit_dialog.h"

#include <QLineEdit>

#include "platform/stage.h"

using namespace platform;
using platform::widgets::Button;

EditDialog::EditDialog(Group* layer, const QString& name, double x, double y,
                       std::function<void()> onCancel, std::function<void()> onSave) {
    m_group = display::newGroup(layer, {.x = x, .y = y, .isVisible = false});
    m_group->setObjectName(name + QStringLiteral("Dialog"));
    Picture* frame = display::newImageRect(
        m_group, QStringLiteral("images/ui/windows/baseEdit.png"), kWidth, kHeight);
    // Touches on the window stay with it.
    frame->addTouchListener([](TouchEvent&) { return true; });
    // The action is copied into the button because it runs long after the constructor has
    // returned. It must not be empty, as calling an empty std::function throws.
    const auto button = [&](const char* suffix, const char* label, double bx,
                            std::function<void()> action) {
        auto* made = new Button({.x = bx,
                                 .y = kHeight / 2 - 30,
                                 .width = 90,
                                 .height = 36,
                                 .label = QLatin1String(label),
                                 .onRelease = [action](Button&) { action(); },
                                 .parent = m_group});
        made->setObjectName(name + QLatin1String(suffix));
    };
    button("CancelB", "Cancel", -80, std::move(onCancel));
    button("SaveB", "Save", 80, std::move(onSave));
}

// The returned field is valid until the next open() or close(). Opening again while shown replaces
// the field, so text typed so far is lost.
TextField* EditDialog::open(Stage& stage, const QString& fieldName, const QString& text,
                            Qt::Alignment alignment, std::function<void()> onSubmit) {
    if (m_field) m_field->removeSelf();
    m_field = new TextField(m_group, {.y = -26, .width = kFieldWidth, .height = kFieldHeight});
    m_field->setObjectName(fieldName);
    m_field->setFont(kFieldHeight * 0.45, true);
    m_field->editor()->setAlignment(alignment | Qt::AlignVCenter);
    m_field->setText(text);
    m_field->setUserInputListener([onSubmit](const UserInputEvent& input) {
        if (input.phase == QLatin1String("submitted")) onSubmit();
    });
    m_group->setVisible(true);
    stage.setKeyboardFocus(m_field);
    return m_field;
}

// Can be called repeatedly, or after the layer has destroyed the group. Clearing the pointer makes
// field() null at once, whenever the removed field is really destroyed.
void EditDialog::close() {
    if (m_field) m_field->removeSelf();
    m_field.clear();
    if (m_group) m_group->setVisible(false);
}
