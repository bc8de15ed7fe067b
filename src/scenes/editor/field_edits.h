// The one way the play on the field changes: every edit runs through `edit`, which tells the
// observers before and after it, so that an undo history can keep the play as it was and as it
// became. Owned by the editor frame; holds no copy of the play.
#pragma once

#include <functional>
#include <QObject>
#include <QString>

class FieldEdits : public QObject {
    Q_OBJECT
public:
    // The kinds of change a coach makes to the play on the field.
    enum class Kind {
        addPlayer,
        move,
        drawRoute,
        remove,  // players, routes or pass steps
        addPassStep,
        clear,
        flip,
        background,
        blackAndWhite,
        note,
        playerStyle,  // a player's colours or label
        loadPlay,     // a stored play replaced the field
    };
    Q_ENUM(Kind)

    using QObject::QObject;

    // Runs the change as one edit. An edit made while another runs is part of that one, so
    // observers hear only the outer edit.
    void edit(Kind kind, const std::function<void()>& change);
    bool isEditing() const { return m_depth > 0; }

    // The edit's name as dumps and observers show it ("addPlayer", "background", …).
    static QString name(Kind kind);

signals:
    void aboutToEdit(FieldEdits::Kind kind);
    void edited(FieldEdits::Kind kind);

private:
    int m_depth = 0;
};

using FieldEdit = FieldEdits::Kind;
