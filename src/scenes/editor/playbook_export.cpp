/*
 * Moves plays between an editor's field and stored documents, and prints a document by drawing its
 * plays on the field one at a time. copyField builds a fresh document from the field, while
 * showPlay goes the other way and loads a stored play onto it. printPlaybook first gathers the
 * chosen rows into two lists with matching indices, then gives the page writer a callback that
 * loads a play by its index and renders the stage into the rectangle it is handed. The frame is
 * shared state here, since each diagram replaces the play on the field.
 */
#include "scenes/editor/playbook_export.h"

#include <QPainter>

#include "platform/display.h"
#include "scenes/editor/editor_config.h"
#include "scenes/editor/field.h"
#include "scenes/editor/play_capture.h"
#include "scenes/editor/play_records.h"
#include "scenes/editor/settings_values.h"
#include "scenes/scene_context.h"

namespace playbook_export {

namespace {

// Reads the first entry of the notes list, the same shape that copyField writes. A play with no
// notes, an empty list or a value that is no list gives an empty string.
QString noteOf(const Json& play) {
    const Json& notes = play.contains("notes") ? play["notes"] : Json();
    return notes.is_array() && !notes.empty() ? jsonutil::text(notes[0], "text") : QString();
}

}  // namespace

FieldCopy copyField(EditorFrame& frame, const QString& documentsDirectory) {
    FieldCopy copy;
    copy.playbook = std::make_unique<document::Playbook>(
        Json{{"name", frame.currentPlay().name.isEmpty() ? QStringLiteral("Play")
                                                         : frame.currentPlay().name}},
        documentsDirectory);
    // The reference stays good after the return, because moving the unique_ptr does not move the
    // playbook it points to.
    document::Playbook& book = *copy.playbook;
    const SettingsValues* settings = frame.feature<SettingsValues>();
    // A frame without the settings feature gives the default values, so both run settings are
    // written either way.
    const EditorSettingsValues values =
        settings != nullptr ? settings->values() : EditorSettingsValues{};
    Json fields{{"animationSpeed", values.animationSpeed}, {"showRoutes", values.showRoutes}};
    // The session play's inner name is no name the coach gave: the copy is "My Play" then.
    const QString& name = frame.currentPlay().name;
    if (!name.isEmpty() && name != EditorConfig::sessionPlayName) fields["name"] = name;
    // The background is found by comparing record names with the field's layout value. Without a
    // match backgroundId is left out of the fields.
    if (const EditorField* field = frame.feature<EditorField>())
        for (const Json& background : book.data()["backgrounds"])
            if (jsonutil::text(background, "name") == field->layoutValue())
                fields["backgroundId"] = document::recordId(background);
    // The play has to exist before the next steps, which write its players and its note into the
    // record with this id.
    copy.playId = book.newPlay(fields);
    if (PlayRecords* records = frame.feature<PlayRecords>()) {
        for (const char* team : {"offense", "defense"})
            records->writePlayers(copy.playId, QLatin1String(team), book, PlayRecords::Links::copy);
        if (records->note())
            (*book.getPlay(copy.playId))["notes"] = Json::array({{{"text", *records->note()}}});
    }
    return copy;
}

bool showPlay(EditorFrame& frame, document::Playbook& playbook, qint64 playId) {
    PlayRecords* records = frame.feature<PlayRecords>();
    if (records == nullptr) return false;
    // The load comes before the check, so an unknown id still changes the field. With no
    // PlayRecords feature the field is left as it was.
    records->loadPlay(playId, &playbook);
    return playbook.getPlay(playId) != nullptr;
}

std::optional<qint64> findPlay(const document::Playbook& playbook, const QString& name) {
    // Names are compared exactly, letter case included. When two plays share a name, the later one
    // cannot be reached this way.
    for (const Json& play : playbook.data()["plays"])
        if (jsonutil::text(play, "name") == name) return document::recordId(play);
    return std::nullopt;
}

playbook_print::PrintResult printPlaybook(EditorFrame& frame, document::Playbook& playbook,
                                          const QString& path, const PrintChoice& choice) {
    // ids and plays grow together, so the index the writer passes to draw picks the same play in
    // both.
    std::vector<qint64> ids;
    std::vector<playbook_print::PrintedPlay> plays;
    bool categoryFound = !choice.category;
    for (const Json& row : playbook.getPlayList()) {
        const QString category = jsonutil::text(row, "category");
        if (choice.category && category != *choice.category) continue;
        categoryFound = true;
        const qint64 id = row["id"].get<qint64>();
        const Json* play = playbook.getPlay(id);
        ids.push_back(id);
        plays.push_back({jsonutil::text(row, "name"), category, play ? noteOf(*play) : QString()});
    }
    // A category may exist without plays. If "Passes" is in the categories list but no row uses
    // it, the first loop finds nothing, this one sets categoryFound, and the printing goes on with
    // an empty list instead of failing.
    for (const Json& record : playbook.data()["categories"])
        if (choice.category && jsonutil::text(record, "name") == *choice.category)
            categoryFound = true;
    if (!categoryFound)
        return {.message = QStringLiteral("no category named \"%1\" in the playbook \"%2\"")
                               .arg(*choice.category, playbook.name())};

    PlayCapture capture(frame);
    platform::Stage& stage = frame.context().stage;
    // The callback holds references to locals of this function, so the writers may call it only
    // until printPlaybook returns.
    const playbook_print::DrawDiagram draw = [&](int index, QPainter& painter,
                                                 const QRectF& target) {
        showPlay(frame, playbook, ids[static_cast<size_t>(index)]);
        capture.print(choice.options.blackAndWhite, [&] {
            // The page prints the name itself: the picture header stays out of the diagram.
            platform::Group* header = frame.layer(EditorLayer::pictureHeader);
            // The header's own alpha is put back after the render, as it need not have been 1
            // before.
            const double alpha = header->alpha();
            header->setAlpha(0);
            stage.scene().render(&painter, target,
                                 QRectF(0, 0, stage.contentWidth(), stage.contentHeight()));
            header->setAlpha(alpha);
        });
    };
    // A copy, because choice is const and the title may have to be filled in. A playbook "Spring"
    // printed for the category "Runs" gets the title "Spring – Runs", and a title the caller gave
    // is kept.
    playbook_print::PrintOptions options = choice.options;
    if (options.title.isEmpty())
        options.title = choice.category
                            ? QStringLiteral("%1 – %2").arg(playbook.name(), *choice.category)
                            : playbook.name();
    return choice.wristband ? playbook_print::writeWristbands(path, plays, draw, options)
                            : playbook_print::writePages(path, plays, draw, options);
}

}  // namespace playbook_export
