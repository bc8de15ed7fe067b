// The small window in which a play or a category is renamed: a framed name bed with its text
// field, and Cancel and Save buttons. The dialog owns its group (in the layer it is made in) and
// the field, which lives while the dialog shows.
#pragma once

#include <functional>
#include <QPointer>
#include <QString>

#include "platform/display.h"
#include "platform/text_input.h"
#include "platform/widgets/button.h"

class EditDialog {
public:
    static constexpr double kWidth = 328;
    static constexpr double kHeight = 128;
    static constexpr double kFieldWidth = 300;
    static constexpr double kFieldHeight = 48;

    // Centred on (x, y), hidden; `name` prefixes the buttons' names ("renamePlay" gives
    // "renamePlayCancelB" and "renamePlaySaveB").
    EditDialog(platform::Group* layer, const QString& name, double x, double y,
               std::function<void()> onCancel, std::function<void()> onSave);

    platform::Group* group() const { return m_group; }
    bool isShown() const { return m_group && m_group->isVisible(); }
    // Shows the dialog with a field named `fieldName` holding `text`, which gets the keyboard;
    // the keyboard's submit runs `onSubmit`.
    platform::TextField* open(platform::Stage& stage, const QString& fieldName, const QString& text,
                              Qt::Alignment alignment, std::function<void()> onSubmit);
    // Hides the dialog; its field goes.
    void close();
    platform::TextField* field() const { return m_field; }

private:
    QPointer<platform::Group> m_group;
    QPointer<platform::TextField> m_field;
};
