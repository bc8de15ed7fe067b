/*
 * Carries the play between the field's objects and the playbook records, both ways. Writing
 * snapshots a team's players with their finished routes and passes into the document; savePlay
 * lets the field objects take the record ids after the file is saved, so a failed save is undone
 * by restoring the document. Loading clears the field, rebuilds it from the records and marks
 * routes it can't draw as deleted. The session play, stored under id 0, is a copy that leaves the
 * field's ids alone. A successful save ends in a synchronisation whose callback loads the play
 * again.
 */
#include "scenes/editor/play_records.h"

#include <QPointer>

#include "document/file_key.h"
#include "play/play_records.h"
#include "play/player_rules.h"
#include "scenes/editor/editor_config.h"
#include "scenes/editor/field.h"
#include "scenes/editor/field_edits.h"
#include "scenes/editor/panels.h"
#include "scenes/editor/pass_manager.h"
#include "scenes/editor/play_animation.h"
#include "scenes/editor/players.h"
#include "scenes/editor/routes.h"
#include "scenes/editor/settings_values.h"
#include "scenes/scene_context.h"
#include "shell/debug.h"
#include "ui/activity_spinner.h"

using document::Playbook;

namespace {

const QString kOffense = QStringLiteral("offense");
const QString kDefense = QStringLiteral("defense");

// Empty text becomes no value, so a play without a name or category is looked up as having none.
std::optional<QString> unlessEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

bool isMarked(const Json& record) {
    return record.is_object() && record.value("_delete", false) == true;
}

// The id of the stored pass record a step was read from or written to.
std::optional<qint64> passRecordId(const FieldPlayer& player, std::optional<int> passOrd) {
    if (!passOrd) return std::nullopt;
    const auto records = player.data.find("playPasses");
    if (records == player.data.end() || !records->is_array()) return std::nullopt;
    // A record marked deleted is passed over even when its PassOrd matches, and a negative id
    // counts as no id, so the search goes on to the next record.
    for (const Json& record : *records)
        if (record.is_object() && record.value("PassOrd", Json()) == *passOrd && !isMarked(record))
            if (const qint64 id = document::recordId(record); id >= 0) return id;
    return std::nullopt;
}

}  // namespace

// Ties field objects to the records written for them. The lists run in parallel: routes[r] belongs
// to ids.routeIds[r] and ids.pointIds[r]. The player pointer turns null when the player is
// destroyed, but routes and steps are plain pointers, so use the result before anything removes
// them.
struct PlayRecords::Written {
    struct Player {
        QPointer<FieldPlayer> player;
        play_records::WrittenPlayer ids;
        std::vector<Route*> routes;
        std::vector<PassManager::Step*> steps;
    };
    std::vector<Player> players;
};

PlayRecords::PlayRecords(EditorFrame& frame) : EditorFeature(frame) {}

PlayRecords::~PlayRecords() = default;

Playbook* PlayRecords::active() const {
    return frame().context().storage.playbooks.getActivePlaybook();
}

void PlayRecords::ready() {
    // The field as the editor last left it; none at the first start.
    Playbook* session = frame().context().storage.playbooks.openSessionPlaybook();
    // Id 0 is where saveSessionPlay puts the session play. The document is passed along because
    // loadPlay would otherwise read from the active playbook.
    if (session != nullptr && session->getPlay(0) != nullptr) loadPlay(0, session);
}

void PlayRecords::hide() {
    saveSessionPlay();
}

void PlayRecords::suspend() {
    saveSessionPlay();
}

void PlayRecords::exit() {
    saveSessionPlay();
}

// Without a playbook the active one is searched. None can mean either that no playbook is active
// or that no play matches; the caller can't tell which.
std::optional<qint64> PlayRecords::findPlayId(const std::optional<QString>& name,
                                              const std::optional<QString>& category,
                                              Playbook* playbook) {
    if (playbook == nullptr) playbook = active();
    return playbook ? play_records::findPlayId(name, category, *playbook) : std::nullopt;
}

std::optional<qint64> PlayRecords::findCategoryId(const QString& name, Playbook* playbook) {
    if (playbook == nullptr) playbook = active();
    return playbook ? play_records::findCategoryId(name, playbook->categories()) : std::nullopt;
}

std::optional<qint64> PlayRecords::ensureCategory(const std::optional<QString>& name,
                                                  Playbook* playbook) {
    if (playbook == nullptr) playbook = active();
    return playbook ? play_records::ensureCategory(name, *playbook) : std::nullopt;
}

// Changes the document and leaves the field objects as they are; the returned entries tell takeIds
// and fieldRecord which object goes with which record. The result is empty when the play doesn't
// exist or the editor has no players feature.
std::unique_ptr<PlayRecords::Written> PlayRecords::writeTeam(qint64 playId, const QString& team,
                                                             Playbook& playbook) {
    auto written = std::make_unique<Written>();
    Json* play = playbook.getPlay(playId);
    Players* field = frame().feature<Players>();
    if (play == nullptr || field == nullptr) return written;
    // False as well when the current play has no id. It decides below whether stored players
    // missing from the field are dropped; for another play they stay, so savePlay clears such a
    // play beforehand.
    const bool samePlay = frame().currentPlay().id == playId;
    PassManager* pass = frame().feature<PassManager>();
    document::Collection players((*play)["players"]);
    std::vector<qint64> kept;
    for (FieldPlayer* player : field->team(team)) {
        Written::Player entry{.player = player};
        play_records::PlayerSnapshot snapshot{.type = player->type,
                                              .team = player->team,
                                              .x = player->x(),
                                              .y = player->y(),
                                              .name = player->name,
                                              .color = player->color,
                                              .routeColor = player->routeColor,
                                              .id = player->recordId};
        // A player has at most two routes, under orders 1 and 2. One that is not finished is left
        // out of the record.
        for (int order = 1; order <= 2; ++order) {
            Route* route = player->route(order);
            if (route == nullptr || !route->finished()) continue;
            play_records::RouteSnapshot routeSnapshot{.order = route->order,
                                                      .type = route->type,
                                                      .color = route->color,
                                                      .id = route->id,
                                                      .deleted = isMarked(route->data)};
            // pointIds may be shorter than points. With 4 points and 2 ids, points 0 and 1 keep
            // their ids while 2 and 3 are written without one.
            for (std::size_t i = 0; i < route->points.size(); ++i)
                routeSnapshot.points.push_back(
                    {route->points[i].x, route->points[i].y,
                     i < route->pointIds.size() ? route->pointIds[i] : std::nullopt});
            // Skipping before both pushes keeps entry.routes in step with snapshot.routes; takeIds
            // matches the two by index.
            if (routeSnapshot.deleted) continue;
            snapshot.routes.push_back(std::move(routeSnapshot));
            entry.routes.push_back(route);
        }
        if (pass != nullptr)
            for (const std::unique_ptr<PassManager::Step>& step : pass->steps()) {
                // The list can hold empty slots. A pass is stored with the player that owns its
                // step, and a step without a pass is not written.
                if (!step || step->owner != player || !pass->hasPass(step.get())) continue;
                snapshot.passes.push_back({.ballOrigin = static_cast<int>(step->ballOrigin),
                                           .isRun = step->isRun,
                                           .moveType = step->moveType,
                                           .passOrd = step->passOrd,
                                           .targetX = step->targetX,
                                           .targetY = step->targetY,
                                           .id = passRecordId(*player, step->record)});
                // Pushed together with the snapshot's pass, so that fieldRecord can match steps to
                // stored passes by index.
                entry.steps.push_back(step.get());
            }
        entry.ids = play_records::writePlayer(samePlay, snapshot, players);
        kept.push_back(entry.ids.id);
        written->players.push_back(std::move(entry));
    }
    // Players taken off the field since the play was loaded or saved leave it.
    if (samePlay) play_records::dropUnwritten(players, team, kept);
    return written;
}

// Links the field to the written records. Call it when those records are going to stay: once ids
// are taken, the next write refers to them.
void PlayRecords::takeIds(const Written& written) {
    for (const Written::Player& entry : written.players) {
        FieldPlayer* player = entry.player;
        // The player was destroyed after the write; its routes went with it, so nothing of this
        // entry may be touched.
        if (player == nullptr) continue;
        player->recordId = entry.ids.id;
        player->color = entry.ids.color;
        player->routeColor = entry.ids.routeColor;
        // Merges key by key instead of replacing the data, so keys the written record lacks stay
        // on the player.
        for (const auto& [key, value] : entry.ids.record.items()) player->data[key] = value;
        for (std::size_t r = 0; r < entry.routes.size(); ++r) {
            Route* route = entry.routes[r];
            route->id = entry.ids.routeIds[r];
            route->pointIds.assign(entry.ids.pointIds[r].begin(), entry.ids.pointIds[r].end());
            route->data = entry.ids.record["routes"][r];
        }
        // A step refers to its record by PassOrd, not by id; passRecordId later turns that number
        // into an id through the player's data, which was refreshed above.
        for (PassManager::Step* step : entry.steps) step->record = step->passOrd;
    }
}

// Hands the ids over at once, without waiting for a save. savePlay calls writeTeam directly so
// that it can hold them back until the file is written.
void PlayRecords::writePlayers(qint64 playId, const QString& team, Playbook& playbook,
                               Links links) {
    const std::unique_ptr<Written> written = writeTeam(playId, team, playbook);
    if (links == Links::take) takeIds(*written);
}

bool PlayRecords::writeNotes(Playbook& playbook, qint64 playId) {
    // True here means there was nothing to write, and the playbook has not been saved either;
    // other pending changes need a save of their own.
    if (!m_note) return true;
    play_records::writeNote(playbook, playId, *m_note);
    return playbook.save();
}

// Writes both teams into a throwaway playbook to get records of the usual shape, then replaces the
// ids made there with those the field objects hold. A player linked to record 12 comes out with id
// 12; one that was never saved comes out with no id.
Json PlayRecords::fieldRecord() {
    Playbook scratch(Json{{"name", "field"}}, QString());
    const qint64 playId = scratch.newPlay();
    // Erasing matters as much as setting: a scratch id left in place would look like a link to a
    // stored record when the list is shown again.
    const auto setId = [](Json& record, const char* key, std::optional<qint64> id) {
        if (id)
            record[key] = *id;
        else
            record.erase(key);
    };
    Json players = Json::array();
    for (const QString& team : {kOffense, kDefense}) {
        const std::unique_ptr<Written> written = writeTeam(playId, team, scratch);
        document::Collection stored((*scratch.getPlay(playId))["players"]);
        for (const Written::Player& entry : written->players) {
            const Json* found = stored.findById(entry.ids.id);
            if (found == nullptr || entry.player == nullptr) continue;
            // A copy, so the id changes below don't disturb the scratch records that are still
            // being searched by id.
            Json record = *found;
            const std::optional<qint64> playerId = entry.player->recordId;
            setId(record, "id", playerId);
            Json& routes = record["routes"];
            for (std::size_t r = 0; r < entry.routes.size() && r < routes.size(); ++r) {
                const Route& route = *entry.routes[r];
                setId(routes[r], "id", route.id);
                setId(routes[r], "playerId", playerId);
                Json& points = routes[r]["routePoints"];
                for (std::size_t i = 0; i < points.size(); ++i) {
                    setId(points[i], "id",
                          i < route.pointIds.size() ? route.pointIds[i] : std::nullopt);
                    setId(points[i], "routeId", route.id);
                }
            }
            Json& passes = record["playPasses"];
            for (std::size_t k = 0; k < entry.steps.size() && k < passes.size(); ++k) {
                // The id comes from the player's own data, not from the scratch record, so a step
                // not yet linked to a stored pass gets none.
                setId(passes[k], "id", passRecordId(*entry.player, entry.steps[k]->record));
                setId(passes[k], "PlayerID", playerId);
            }
            players.push_back(std::move(record));
        }
    }
    return players;
}

void PlayRecords::showPlayers(Json& players) {
    Players* field = frame().feature<Players>();
    PassManager* pass = frame().feature<PassManager>();
    // Both loading flags go up before the field is cleared, because removing players outside a
    // load would mark their records deleted. They come down after the passes are drawn.
    m_loadingPlay = true;
    if (field != nullptr) field->setLoadingPlay(true);
    if (auto* animation = frame().feature<PlayAnimation>()) animation->stopPlay();
    if (field != nullptr) field->clearField();
    if (pass != nullptr) pass->removeStep(1);
    // loadPlayer needs somewhere to report rejected routes, but the flag is not read here: the
    // marks stay in the caller's list and no playbook is saved.
    bool rejected = false;
    if (field != nullptr && document::isRecordList(players))
        for (Json& record : players) loadPlayer(record, rejected);
    if (pass != nullptr) pass->drawPasses();
    if (field != nullptr) field->setLoadingPlay(false);
    m_loadingPlay = false;
}

// Needs the players feature; both callers check for it first. Builds the player, then its routes,
// then its passes, and may change the record: undrawable routes get a mark and passes are sorted.
// `rejected` is set but never cleared, so one flag serves a whole list.
void PlayRecords::loadPlayer(Json& record, bool& rejected) {
    Players& field = *frame().feature<Players>();
    Routes* routes = frame().feature<Routes>();
    const QString team = jsonutil::text(record, "team", kOffense);
    // Both coordinates must be numbers; a record with x alone is placed at the centre like one
    // with neither.
    const bool placed =
        record.value("x", Json()).is_number() && record.value("y", Json()).is_number();
    const platform::Stage& stage = frame().context().stage;
    // A record without a position stands at the centre of the content area.
    const QPointF centre(stage.contentCenterX(), stage.contentCenterY() + Players::kPaletteLift);
    FieldPlayer* player =
        field.createPlayer(record, team, placed ? std::nullopt : std::optional<QPointF>(centre));
    if (player == nullptr) return;
    // A starting value for a player without routes. Each route kept below overwrites it, so the
    // last one decides the colour.
    player->routeColor = player->color;
    const play_records::LoadedRoutes loaded = play_records::readRoutes(record, team);
    for (const std::size_t position : loaded.rejected) {
        record["routes"][position]["_delete"] = true;
        rejected = true;
    }
    if (routes != nullptr) {
        for (const play_records::LoadedRoute& kept : loaded.kept) {
            // Relies on readRoutes keeping no route without points.
            const play_records::PointSnapshot& first = kept.points.front();
            // The first route's start wins over the stored position: a player stored at (100, 200)
            // whose route begins at (104, 200) is moved to 104, with xS and yS, and its label
            // follows. A second route never moves the player.
            if (kept.order == 1 && (first.x != player->x() || first.y != player->y())) {
                player->setPosition(first.x, first.y);
                player->xS = first.x;
                player->yS = first.y;
                field.placeLabel(*player);
            }
            auto route = std::make_unique<Route>();
            route->owner = player;
            route->order = kept.order;
            route->type = kept.type;
            route->color = kept.color;
            route->id = kept.id;
            route->data = kept.record;
            for (const play_records::PointSnapshot& point : kept.points) {
                route->points.push_back({point.x, point.y});
                route->pointIds.push_back(point.id);
            }
            // Ownership passes to the player here, so the later steps must use the returned
            // reference; `route` is empty after the move.
            Route& shown = player->setRoute(kept.order, std::move(route));
            routes->redraw(shown);
            routes->makeTip(shown);
            player->routeColor = kept.color;
        }
    }
    if (PassManager* pass = frame().feature<PassManager>()) {
        Json& passes = record["playPasses"];
        // Sorts the stored list itself, so that loadPassInfo gets the passes in PassOrd order.
        if (document::isRecordList(passes)) document::Collection(passes).sortBy("PassOrd");
        pass->loadPassInfo(passes, *player);
    }
}

void PlayRecords::loadPlay(std::optional<qint64> id, Playbook* playbook) {
    CurrentPlay& current = frame().currentPlay();
    PlaybookManager& manager = frame().context().storage.playbooks;
    const bool fromActive = playbook == nullptr || playbook == active();
    if (playbook == nullptr) playbook = active();
    // Set before the lookup, so the current play carries the given id even when no such play is
    // found.
    current.id = id;
    m_loadingPlay = true;
    Players* field = frame().feature<Players>();
    if (field != nullptr) field->setLoadingPlay(true);
    PassManager* pass = frame().feature<PassManager>();
    bool rejected = false;
    frame().edits().edit(FieldEdit::loadPlay, [&] {
        if (auto* animation = frame().feature<PlayAnimation>()) animation->stopPlay();
        if (field != nullptr) field->clearField();
        if (pass != nullptr) pass->removeStep(1);
        // Returning leaves just the edit. The field stays empty, the earlier name, category and
        // note remain, and the title, spinner and flags below are still dealt with.
        if (playbook == nullptr) return;
        playbook->undeleteObjects();
        Json* play = playbook->getPlay(id.value_or(1));
        if (play == nullptr) return;
        current.name = jsonutil::text(*play, "name");
        current.category = playbook->getPlayCategory(*play).value_or(QString());
        // A missing or non-numeric speed falls back to 0.5.
        const auto stored = play->find("animationSpeed");
        const double speed =
            stored != play->end() && stored->is_number() ? stored->get<double>() : 0.5;
        const bool showRoutes = player_rules::hint(*play, "showRoutes");
        if (auto* settings = frame().feature<SettingsValues>())
            settings->setPlayValues(speed, showRoutes);
        if (pass != nullptr) pass->setAnimationSpeed(speed);
        if (auto* background = frame().feature<EditorField>())
            background->setBackground(
                playbook->getPlayBackground(*play).value_or(QStringLiteral("default")));
        Json& players = (*play)["players"];
        if (field != nullptr && document::isRecordList(players))
            for (Json& record : players) loadPlayer(record, rejected);
        m_note = play_records::noteText(*play);
    });
    // Routes the field could not draw leave the stored play; the repaired play is loaded again
    // after the synchronisation.
    if (rejected && playbook != nullptr) {
        playbook->save();
        // reloadPlay synchronises and reads the active playbook, so a repaired play from another
        // document, such as the session's, is saved but not loaded again.
        if (fromActive) reloadPlay();
    }
    frame().updateTitle();
    if (pass != nullptr) pass->drawPasses();
    if (!manager.isBusy()) hideSpinnerLater();
    // The session play gives up its id, since 0 has meaning in the session document alone. Without
    // an id, a later savePlay finds its target by name. Loading any other play resets the session.
    if (current.name != EditorConfig::sessionPlayName)
        manager.resetSession();
    else
        current.id.reset();
    manager.checkEditable();
    if (field != nullptr) field->setLoadingPlay(false);
    m_loadingPlay = false;
}

void PlayRecords::hideSpinnerLater() {
    std::weak_ptr<bool> alive = m_alive;
    ActivitySpinner* spinner = frame().spinner();
    // The callback doesn't capture this object; it checks the weak pointer and does nothing once
    // the object is gone.
    frame().context().timeline.performWithDelay(kSpinnerHideMs, [alive, spinner] {
        if (!alive.expired() && spinner != nullptr) spinner->show(false);
    });
}

bool PlayRecords::savePlay(const QString& name, const std::optional<QString>& lookup) {
    PlaybookManager& manager = frame().context().storage.playbooks;
    CurrentPlay& current = frame().currentPlay();
    Playbook* playbook = active();
    const std::optional<QString> playName = unlessEmpty(name);
    const std::optional<QString> category = unlessEmpty(current.category);
    if (playbook == nullptr) {
        frame().context().alerts.showAlert(kCantSaveTitle, kCantSaveText, {QStringLiteral("Ok")});
        return false;
    }
    // A copy of the whole document, taken before ensureCategory and the writes below can change
    // it; this is what a failed save goes back to.
    const Json before = playbook->data();
    // The search category may differ from the one written. With lookup "Runs" and current category
    // "Passes", the play found in "Runs" is rewritten under "Passes" instead of being stored
    // twice.
    std::optional<qint64> target =
        play_records::findPlayId(playName, lookup ? lookup : category, *playbook);
    const EditorField* background = frame().feature<EditorField>();
    const QString backgroundName =
        background != nullptr ? background->layoutValue() : QStringLiteral("default");
    std::optional<qint64> backgroundId;
    // The first record with the wanted name is used, and "default" is tried when there is none. If
    // that fails too, no backgroundId is written.
    for (const QString& wanted : {backgroundName, QStringLiteral("default")})
        if (!backgroundId)
            for (const Json& record : playbook->data()["backgrounds"])
                if (jsonutil::text(record, "name") == wanted && !backgroundId)
                    backgroundId = document::recordId(record);
    const std::optional<qint64> categoryId = play_records::ensureCategory(category, *playbook);

    // Must come before writeTeam, which stores the players' present positions; in mid-run those
    // would be points along the routes.
    frame().rewindPlay();
    // Stays up past the end of this method when the save succeeds: reloadPlay hides it if the
    // synchronisation fails, loadPlay after a successful one. saveOrRestore hides it if the file
    // can't be written.
    if (frame().spinner() != nullptr) frame().spinner()->show(true);
    const EditorSettingsValues values = frame().feature<SettingsValues>() != nullptr
                                            ? frame().feature<SettingsValues>()->values()
                                            : EditorSettingsValues{};
    Json fields{{"animationSpeed", values.animationSpeed}, {"showRoutes", values.showRoutes}};
    if (backgroundId) fields["backgroundId"] = *backgroundId;
    if (categoryId) fields["categoryId"] = *categoryId;
    if (!target) {
        playbook->undeleteObjects();
        if (playName && *playName != EditorConfig::sessionPlayName) fields["name"] = *playName;
        target = playbook->newPlay(fields);
    } else {
        // Overwriting a play other than the one on the field: its old data goes first, because
        // writeTeam drops leftover players just for the current play.
        if (current.id != target) {
            playbook->undeleteObjects();
            manager.deletePlayData(target, false, *playbook);
        }
        Json& play = *playbook->getPlay(*target);
        // The loop below only adds or replaces keys, so an old category would otherwise survive.
        if (!categoryId) play.erase("categoryId");
        for (const auto& [key, value] : fields.items()) play[key] = value;
        if (playName) play["name"] = *playName;
    }
    const std::unique_ptr<Written> offense = writeTeam(*target, kOffense, *playbook);
    const std::unique_ptr<Written> defense = writeTeam(*target, kDefense, *playbook);
    if (m_note) play_records::writeNote(*playbook, *target, *m_note);
    // Still used after the save, which is fine on success alone: a restore replaces the document's
    // data, and this reference would then point at nothing valid.
    Json& play = *playbook->getPlay(*target);
    play["updatedAt"] = document::timestampNow();
    // A playbook that cannot be written is left as the file has it: the field and the current
    // play stay as they were, and the coach is told.
    if (!saveOrRestore(*playbook, before, kCantSaveTitle, kCantSaveText)) return false;
    // From here the save has succeeded. Had it failed, the field objects would still hold ids that
    // match the restored document.
    takeIds(*offense);
    takeIds(*defense);
    // Id, name and category must be set before reloadPlay, whose callback finds the play by them.
    current.id = target;
    current.name = jsonutil::text(play, "name");
    current.category = category.value_or(QString());
    frame().context().stage.setKeyboardFocus(nullptr);
    frame().panels().close(PanelSlot::saveWindow);
    frame().enableTouches();
    frame().updateTitle();
    reloadPlay();
    return true;
}

bool PlayRecords::saveOrRestore(Playbook& playbook, const Json& before, const QString& title,
                                const QString& text) {
    if (playbook.save()) return true;
    // Replaces the whole document, so pointers and references into its records are invalid once
    // this returns false.
    playbook.data() = before;
    if (frame().spinner() != nullptr) frame().spinner()->show(false);
    frame().context().alerts.showAlert(title, text, {QStringLiteral("Ok")});
    return false;
}

void PlayRecords::saveSessionPlay() {
    PlaybookManager& manager = frame().context().storage.playbooks;
    Playbook* session = manager.openSessionPlaybook();
    if (session == nullptr) session = manager.resetSession();
    const std::optional<qint64> categoryId =
        play_records::ensureCategory(unlessEmpty(frame().currentPlay().category), *session);
    // The previous session play is cleared before a new one is made under the same id 0.
    manager.deletePlayData(std::nullopt, true, *session);
    // The run goes back to its start; the other features are not told of it.
    if (auto* animation = frame().feature<PlayAnimation>())
        animation->rewindRequested(Rewind::always);
    Json fields{{"id", 0}, {"name", EditorConfig::sessionPlayName}};
    if (categoryId) fields["categoryId"] = *categoryId;
    session->newPlay(fields);
    if (m_note) play_records::writeNote(*session, 0, *m_note);
    // Links::copy keeps the field objects tied to the records of the play being edited; taking
    // session ids would point the next savePlay at the wrong records.
    writePlayers(0, kOffense, *session, Links::copy);
    writePlayers(0, kDefense, *session, Links::copy);
    if (!session->save()) debug::consolePrint(QStringLiteral("(W) Can't save the session play"));
}

void PlayRecords::reloadPlay() {
    std::weak_ptr<bool> alive = m_alive;
    frame().context().storage.playbooks.syncPlaybooks(
        QStringLiteral("active"), [this, alive](const SyncResult& result) {
            // The callback can run more than once and after this object is gone, so the weak
            // pointer is checked before any member is used, and results that aren't final are
            // ignored.
            if (alive.expired() || !result.isFinal()) return;
            if (!result.succeeded()) {
                // The field keeps what it shows; a failed synchronisation loads nothing.
                if (frame().spinner() != nullptr) frame().spinner()->show(false);
                return;
            }
            const CurrentPlay& current = frame().currentPlay();
            Playbook* playbook = active();
            if (playbook == nullptr) return;
            // The play just saved keeps its id in the service's copy; another play of the same
            // name must not take its place.
            std::optional<qint64> id;
            // The id counts only if the play under it still has the current name. If play 12 was
            // "Sweep" and is now "Blitz", "Sweep" is searched by name and category instead.
            if (current.id)
                if (const Json* play = playbook->getPlay(*current.id);
                    play != nullptr && jsonutil::text(*play, "name") == current.name)
                    id = current.id;
            if (!id)
                id = play_records::findPlayId(unlessEmpty(current.name),
                                              unlessEmpty(current.category), *playbook);
            // When neither search finds the play, the old id is tried anyway; with no id at all,
            // loadPlay falls back to play 1.
            loadPlay(id ? id : current.id);
        });
}

void PlayRecords::dump(Json& state) const {
    // Null stands for no note, which keeps it apart from a note with empty text.
    state["note"] = m_note ? Json(*m_note) : Json(nullptr);
}
