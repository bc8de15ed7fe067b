// The play on the field and the stored plays: writing the field's players and note into a play,
// loading a stored play onto the field (with its repairs), saving the play (`savePlay`) and the
// session play, and loading the play again after a synchronisation. Owns the field's note and the
// loading state; the records belong to the playbook manager's documents, the field objects to the
// players feature.
//
// The interface below is used by other features (undo, export) and stays as it is:
// writePlayers, writeNotes, loadPlay, findPlayId, findCategoryId, ensureCategory, note.
#pragma once

#include <memory>
#include <optional>
#include <QString>
#include <QtGlobal>

#include "document/playbook.h"
#include "scenes/editor/editor_feature.h"

class FieldPlayer;

class PlayRecords : public EditorFeature {
public:
    // The alert for a save whose playbook file could not be written.
    static inline const QString kCantSaveTitle = QStringLiteral("Can't save play");
    static inline const QString kCantSaveText = QStringLiteral(
        "The playbook could not be written, so your play was not saved. It is still on the field.");
    static constexpr double kSpinnerHideMs = 250;

    // Whether the field objects take the ids of the records written (the play on the field is
    // then that play's) or keep theirs (a copy, as the session play is).
    enum class Links { take, copy };

    explicit PlayRecords(EditorFrame& frame);
    ~PlayRecords() override;

    void ready() override;
    void hide() override;
    void suspend() override;
    void exit() override;
    void dump(Json& state) const override;

    // Writes every player of the team's layer ("offense" or "defense"), in layer order, into the
    // players of the play `playId` of `playbook`; records of that team the field no longer holds
    // leave the play. Does not save.
    void writePlayers(qint64 playId, const QString& team, document::Playbook& playbook,
                      Links links = Links::take);
    // With a note on the field (the empty text counts), updates or makes the play's first note
    // and saves the playbook. False only when the save failed.
    bool writeNotes(document::Playbook& playbook, qint64 playId);
    // Shows the stored play on the field (the active playbook's by default), repairing routes the
    // field cannot draw. Without an id the play with id 1 is looked up; the current play's id
    // becomes the given one.
    void loadPlay(std::optional<qint64> id, document::Playbook* playbook = nullptr);
    // The lookups by name, in the active playbook by default.
    std::optional<qint64> findPlayId(const std::optional<QString>& name,
                                     const std::optional<QString>& category,
                                     document::Playbook* playbook = nullptr);
    std::optional<qint64> findCategoryId(const QString& name,
                                         document::Playbook* playbook = nullptr);
    std::optional<qint64> ensureCategory(const std::optional<QString>& name,
                                         document::Playbook* playbook = nullptr);

    // Writes the field into the active playbook as the play named `name` (none for an empty
    // text) in the current category; `lookup` is the category the play is looked for in
    // (default the current one). False, with an alert and nothing changed, when the playbook
    // could not be written.
    bool savePlay(const QString& name, const std::optional<QString>& lookup = std::nullopt);
    // Saves the playbook after a change; when the file cannot be written the document goes back
    // to `before`, the spinner hides and the alert says so. True when saved.
    bool saveOrRestore(document::Playbook& playbook, const Json& before, const QString& title,
                       const QString& text);
    // Writes the field into the session document as the session play.
    void saveSessionPlay();
    // Synchronises the active playbook, then loads the current play from it again.
    void reloadPlay();

    // The field's players as the list of a play record's "players", each record under the id
    // its field object links to (none where it links to none), so that showPlayers brings the
    // field back exactly, ids included. Neither the field nor a stored document changes.
    Json fieldRecord();
    // Puts such a list of player records on the field in place of the players there, as
    // loadPlay does; the current play, the note and the stored documents stay as they are.
    void showPlayers(Json& players);

    // The field's note; none when the play has no note.
    const std::optional<QString>& note() const { return m_note; }
    void setNote(const std::optional<QString>& text) { m_note = text; }
    // A play is being loaded: removals mark no records deleted and lines are not smoothed.
    bool loadingPlay() const { return m_loadingPlay; }

private:
    struct Written;
    // The writes of one team, to be taken by the field once the playbook is saved.
    std::unique_ptr<Written> writeTeam(qint64 playId, const QString& team,
                                       document::Playbook& playbook);
    void takeIds(const Written& written);
    void loadPlayer(Json& record, bool& rejected);
    document::Playbook* active() const;
    void hideSpinnerLater();

    std::optional<QString> m_note;
    bool m_loadingPlay = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
