// Undo and redo of the play on the field: the Undo and Redo buttons in the top bar and the
// desktop keys, one step per change of the field (heard from the field's editing entry point),
// the play's states put back through the play loader's path. Owns the history and the two
// buttons; the field's objects belong to the players feature.
#pragma once

#include <map>
#include <optional>
#include <QByteArray>
#include <QMetaObject>
#include <QPointer>
#include <vector>

#include "platform/widgets/button.h"
#include "play/undo_history.h"
#include "scenes/editor/editor_feature.h"
#include "scenes/editor/field_edits.h"

class UndoRedo : public EditorFeature {
public:
    // Greyed: nothing to undo or redo, or a read-only playbook.
    static constexpr double kGreyedAlpha = 0.5;

    using EditorFeature::EditorFeature;
    ~UndoRedo() override;

    void create() override;
    void ready() override;
    void hide() override;
    void editableChanged(bool editable) override;
    void titleUpdated() override;
    void dump(Json& state) const override;

    // Puts the field back as it was before the last step, or forward again; a run is rewound
    // first. Nothing happens when there is no step or the playbook is read-only.
    void undo();
    void redo();
    // Another play came onto the field: its history starts empty.
    void reset();

    int undoDepth() const;
    int redoDepth() const { return m_history.redoDepth(); }
    const UndoHistory& history() const { return m_history; }

private:
    using Button = platform::widgets::Button;

    void buildButtons();
    void aboutToEdit(FieldEdit kind);
    void edited(FieldEdit kind);
    // A route is being drawn: the edits until it is finished make one step.
    bool drawing() const;
    // The open step, if any, is closed with the field as it is now.
    void closeStep();
    void step(bool back);
    void refresh();

    // The field as it is (its players as play records with their ids, the note and the
    // background), as bytes the history keeps; and back onto the field.
    QByteArray snapshot() const;
    void restore(const QByteArray& state);
    static Json decode(const QByteArray& state);
    // Every kept state takes the links of the field's players now, by their keys.
    void relink();
    // The field players' keys and record links, to tell when they changed.
    Json linkSignature() const;
    // The state with each object's record ids those of `links` (player records by the key of
    // their player), none for an object `links` lacks.
    static QByteArray relinked(const QByteArray& state, const std::map<qint64, Json>& links);

    UndoHistory m_history;
    // The field's state as the last step or undo left it; none once an edit began.
    std::optional<QByteArray> m_current;
    QPointer<Button> m_undoB;
    QPointer<Button> m_redoB;
    std::vector<QMetaObject::Connection> m_connections;
    std::optional<quint64> m_keyListener;
    bool m_editable = true;
    bool m_restoring = false;
    // The playbook and the play whose records the steps link to.
    std::optional<qint64> m_playbookId;
    QString m_playbookFile;
    std::optional<qint64> m_playId;
    mutable qint64 m_lastKey = 0;
    // While a play loads: the keys of the players that go, by their record ids.
    std::map<qint64, qint64> m_keysByRecord;
    // The links the kept states were last given.
    Json m_links;
};
