#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <set>
#include <tuple>

#include "field_fixture.h"
#include "platform/text_input.h"
#include "platform/widgets/button.h"
#include "scenes/editor/field.h"
#include "scenes/editor/pass_manager.h"
#include "scenes/editor/play_animation.h"
#include "scenes/editor/play_flip.h"
#include "scenes/editor/play_records.h"
#include "scenes/editor/top_bar.h"
#include "scenes/editor/undo_redo.h"

using platform::DisplayObject;
using platform::widgets::Button;

struct UndoTest : FieldTest {
    UndoRedo& history() const { return feature<UndoRedo>(); }
    int undoDepth() const { return editor()->dumpState()["undoDepth"].get<int>(); }
    int redoDepth() const { return editor()->dumpState()["redoDepth"].get<int>(); }
    // What the play on the field is, as the dump shows it; the players in an order of their
    // own (a touch brings a player to the front of its layer, which is no change of the play),
    // the steps naming their owners by that order.
    Json play() const {
        const Json state = editor()->dumpState();
        const Json& field = state["field"];
        std::vector<std::size_t> order(field.size());
        std::iota(order.begin(), order.end(), 0);
        const auto key = [&field](std::size_t i) {
            return std::make_tuple(field[i]["team"].get<std::string>(),
                                   field[i]["type"].get<std::string>(), field[i]["x"].get<double>(),
                                   field[i]["y"].get<double>());
        };
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
        Json players = Json::array();
        std::vector<int> position(field.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            players.push_back(field[order[i]]);
            position[order[i]] = static_cast<int>(i);
        }
        Json steps = state["pass"]["steps"];
        for (Json& step : steps)
            if (step.is_object() && step["owner"].is_number())
                step["owner"] = position[step["owner"].get<std::size_t>()];
        return {{"field", players},
                {"steps", steps},
                {"background", state["background"]},
                {"note", state["note"]}};
    }
    Button* button(const char* name) const { return control<Button>(QLatin1String(name)); }
    bool greyed(const char* name) const {
        const Button* found = button(name);
        return !found->isEnabled() && found->alpha() == UndoRedo::kGreyedAlpha;
    }

    void freehand(FieldPlayer* player, std::vector<QPointF> to) {
        choose("normalLineB");
        drag(player, to);
        editor()->resetTool();
    }
    DisplayObject* tipOf(FieldPlayer* player, int order = 1) const {
        return player->route(order)->tip;
    }
};

// Each change a coach makes is one step: undone, the field is as it was before; redone, as it
// was after.
TEST_F(UndoTest, EveryEditIsOneStepUndoneAndRedoneExactly) {
    struct Case {
        const char* name;
        std::function<void()> edit;
    };
    open();
    // A quarterback with the ball, a receiver whose route end the pass goes to, a tight end
    // with a route of his own, a back and a linebacker without.
    FieldPlayer* qb = nullptr;
    FieldPlayer* wr = nullptr;
    FieldPlayer* te = nullptr;
    FieldPlayer* hb = nullptr;
    FieldPlayer* lb = nullptr;
    const auto setUp = [&] {
        editor()->resetTool();
        players().clearField();
        qb = place("QB", "offense", 500, 520);
        wr = place("X", "offense", 200, 520);
        te = place("Y", "offense", 800, 520);
        hb = place("HB", "offense", 500, 600);
        lb = place("LB", "defense", 500, 300);
        freehand(wr, {{200, 460}, {200, 400}, {200, 340}});
        freehand(te, {{800, 460}, {800, 400}});
        PassManager& pass = feature<PassManager>();
        pass.addStep(PassMode::Origin::player, qb);
        pass.addStep(PassMode::Origin::routeEnd, tipOf(wr));
        history().reset();
    };
    const std::vector<Case> cases = {
        {"a player placed", [&] { place("TE", "offense", 700, 520); }},
        {"a preset placed",
         [&] {
             tap(QStringLiteral("presetsB"));
             tap(QStringLiteral("4-3"));
             editor()->closePanels();
         }},
        {"a drag",
         [&] {
             drag(lb, {{540, 300}, {580, 320}});
         }},
        {"a drag that takes the routes and the pass",
         [&] {
             drag(wr, {{260, 520}});
         }},
        {"a player on the trash icon", [&] { dropOnTrash(wr); }},
        {"the trash bar's players button",
         [&] {
             tap(QStringLiteral("trash"));
             tap(QStringLiteral("deleteAllPlayers"));
         }},
        {"the trash bar's routes button",
         [&] {
             tap(QStringLiteral("trash"));
             tap(QStringLiteral("deleteOffenseRoutes"));
         }},
        {"a route drawn",
         [&] {
             freehand(lb, {{460, 260}, {420, 220}});
         }},
        {"a route drawn over another",
         [&] {
             freehand(wr, {{260, 470}, {320, 420}});
         }},
        {"a straight-line route",
         [&] {
             choose("tLineB", true);
             tap(qb);
             timeline.advance(Routes::kTipGuardMs);
             tap(560, 420);
             timeline.advance(100);
             tap(620, 380);
             timeline.advance(100);
         }},
        {"a route continued from its tip",
         [&] {
             choose("normalLineB");
             const QPointF tip = tipOf(te)->contentBounds().center();
             drag({tip, {tip.x(), tip.y() - 40}, {tip.x() + 40, tip.y() - 80}});
         }},
        {"a second route from the tip",
         [&] {
             choose("tLineB");
             const QPointF tip = tipOf(wr)->contentBounds().center();
             drag({tip, {tip.x() + 40, tip.y()}, {tip.x() + 80, tip.y()}});
         }},
        {"a pass step added",
         [&] {
             tap(QStringLiteral("passModeB"));
             tap(hb);
         }},
        {"a pass step dropped on the trash",
         [&] {
             tap(QStringLiteral("passModeB"));
             dropOnTrash(control(QStringLiteral("passLabel 1")));
         }},
        {"a player's colour",
         [&] {
             tap(QStringLiteral("playerSettingsB"));
             tap(lb);
             tap(QStringLiteral("playerColor red"));
             editor()->closePanels();
         }},
        {"a player's label",
         [&] {
             tap(QStringLiteral("playerSettingsB"));
             tap(qb);
             auto* label = control<platform::TextField>(QStringLiteral("playerLabel"));
             label->setText(QStringLiteral("Mike"));
             label->submit();
         }},
        {"a flip", [&] { feature<PlayFlip>().flipPlay(QStringLiteral("vertical")); }},
        {"a background",
         [&] { feature<EditorField>().setBackground(QStringLiteral("field_run")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUp();
        const Json before = play();
        c.edit();
        editor()->resetTool();
        timeline.advance(500);
        const Json after = play();
        ASSERT_NE(after, before);
        EXPECT_EQ(undoDepth(), 1);
        history().undo();
        EXPECT_EQ(play(), before);
        EXPECT_EQ(undoDepth(), 0);
        EXPECT_EQ(redoDepth(), 1);
        history().redo();
        EXPECT_EQ(play(), after);
        EXPECT_EQ(undoDepth(), 1);
        EXPECT_EQ(redoDepth(), 0);
    }
}

// The two buttons stand in the plays field between the title and the chevron; greyed, they do
// nothing, as with no step to take and in a read-only playbook, where the keys do nothing too.
TEST_F(UndoTest, TheButtonsAndKeysFollowTheStepsAndTheReadOnlyState) {
    open();
    const QRectF undoAt = button("undoB")->contentBounds();
    const QRectF redoAt = button("redoB")->contentBounds();
    const QRectF plays = control(QStringLiteral("playBookB"))->contentBounds();
    auto* title = control<platform::Text>(QStringLiteral("title"));
    EXPECT_LE(title->x() + top_bar::kTitleWidth, undoAt.left());
    EXPECT_LT(undoAt.right(), redoAt.left());
    EXPECT_LE(redoAt.right(), plays.right() - top_bar::kChevronTabWidth);
    EXPECT_GE(undoAt.top(), plays.top());
    EXPECT_LE(undoAt.bottom(), plays.bottom());
    EXPECT_TRUE(greyed("undoB"));
    EXPECT_TRUE(greyed("redoB"));

    FieldPlayer* qb = place("QB", "offense", 500, 520);
    drag(qb, {{560, 520}});
    EXPECT_FALSE(greyed("undoB"));
    EXPECT_TRUE(greyed("redoB"));
    tap(QStringLiteral("undoB"));
    EXPECT_EQ(undoDepth(), 1);
    EXPECT_EQ(redoDepth(), 1);
    EXPECT_FALSE(greyed("redoB"));
    appEvents.dispatchKey({QStringLiteral("redo"), QStringLiteral("down")});
    EXPECT_EQ(undoDepth(), 2);
    EXPECT_EQ(redoDepth(), 0);
    EXPECT_TRUE(greyed("redoB"));
    appEvents.dispatchKey({QStringLiteral("undo"), QStringLiteral("down")});
    EXPECT_EQ(undoDepth(), 1);

    editor()->setEditable(false);
    EXPECT_TRUE(greyed("undoB"));
    EXPECT_TRUE(greyed("redoB"));
    tap(QStringLiteral("undoB"));
    appEvents.dispatchKey({QStringLiteral("undo"), QStringLiteral("down")});
    appEvents.dispatchKey({QStringLiteral("redo"), QStringLiteral("down")});
    EXPECT_EQ(undoDepth(), 1);
    EXPECT_EQ(redoDepth(), 1);
    editor()->setEditable(true);
    EXPECT_FALSE(greyed("undoB"));
    EXPECT_FALSE(greyed("redoB"));
}

TEST_F(UndoTest, AtMostAHundredStepsGoBack) {
    open();
    FieldPlayer* qb = place("QB", "offense", 500, 520);
    for (int i = 0; i < 105; ++i) drag(qb, {{i % 2 == 0 ? 560.0 : 500.0, 520}});
    EXPECT_EQ(undoDepth(), 100);
    EXPECT_EQ(history().history().limit(), 100);
}

// Choosing or creating another playbook starts a new history: the play's records are another
// playbook's now.
TEST_F(UndoTest, AnotherPlaybookStartsANewHistory) {
    open();
    place("QB", "offense", 500, 520);
    ASSERT_EQ(undoDepth(), 1);
    storage->playbooks.createPlaybook(QStringLiteral("Second"));
    EXPECT_EQ(storage->playbooks.getActivePlaybookName(), QStringLiteral("Second"));
    EXPECT_EQ(undoDepth(), 0);
    EXPECT_TRUE(greyed("undoB"));
}

struct UndoSaveTest : UndoTest {
    PlayRecords& records() const { return feature<PlayRecords>(); }
    // The play as the active playbook's file holds it, without the time it was saved.
    Json storedPlay(qint64 id) const {
        const document::Playbook& book = *storage->playbooks.getActivePlaybook();
        const auto opened = document::Playbook::open(book.getFilePath(), documents.path());
        EXPECT_TRUE(opened.playbook.has_value());
        if (!opened.playbook) return {};
        for (Json play : opened.playbook->data()["plays"])
            if (play.value("id", -1) == id) {
                play.erase("updatedAt");
                return play;
            }
        return {};
    }
    // A quarterback with the ball, a receiver with a route the pass goes to, a linebacker.
    void drawPlay() {
        FieldPlayer* qb = place("QB", "offense", 500, 520);
        FieldPlayer* wr = place("X", "offense", 200, 520);
        place("LB", "defense", 500, 250);
        freehand(wr, {{200, 460}, {200, 400}, {200, 340}});
        feature<PassManager>().addStep(PassMode::Origin::player, qb);
        feature<PassManager>().addStep(PassMode::Origin::routeEnd, tipOf(wr));
    }
    FieldPlayer* player(const char* type) const {
        for (FieldPlayer* found : players().players())
            if (found->type == QLatin1String(type)) return found;
        return nullptr;
    }
};

// Undo changes the field only; saving after it writes the field into the same records, and the
// records of what the undo took away leave the play.
TEST_F(UndoSaveTest, ASaveAfterUndoUpdatesTheSameRecords) {
    open();
    drawPlay();
    ASSERT_TRUE(records().savePlay(QStringLiteral("Dive")));
    const qint64 id = *editor()->currentPlay().id;
    const Json saved = storedPlay(id);
    const Json field = play();
    const int depth = undoDepth();

    drag(player("LB"), {{560, 250}, {600, 260}});
    drag(player("X"), {{260, 520}});  // the route and the pass to its end go
    ASSERT_TRUE(records().savePlay(QStringLiteral("Dive")));
    EXPECT_NE(storedPlay(id), saved);
    // Loaded again as after its synchronisation: new field objects for the same records.
    records().loadPlay(id);
    // The history stays with the saved play; undo leaves the file as it is.
    ASSERT_EQ(undoDepth(), depth + 2);
    history().undo();
    history().undo();
    EXPECT_NE(storedPlay(id), saved);
    EXPECT_EQ(play(), field);  // the ids of every player included
    ASSERT_TRUE(records().savePlay(QStringLiteral("Dive")));
    EXPECT_EQ(storedPlay(id), saved);
    EXPECT_EQ(editor()->currentPlay().id, id);
}

// Saved under another name: the steps link to the new play's records of the same players, so
// a save after an undo updates those and leaves the first play alone.
TEST_F(UndoSaveTest, AfterASaveIntoAnotherPlayTheStepsLinkToItsRecords) {
    open();
    drawPlay();
    ASSERT_TRUE(records().savePlay(QStringLiteral("Dive")));
    const qint64 dive = *editor()->currentPlay().id;
    const Json diveStored = storedPlay(dive);
    records().loadPlay(dive);
    place("TE", "offense", 800, 520);
    ASSERT_TRUE(records().savePlay(QStringLiteral("Sweep")));
    const qint64 sweep = *editor()->currentPlay().id;
    ASSERT_NE(sweep, dive);
    std::map<std::string, qint64> written;
    const Json first = storedPlay(sweep);
    for (const Json& record : first["players"])
        written[record["type"].get<std::string>()] = record["id"].get<qint64>();
    history().undo();  // the tight end goes
    const Json shown = editor()->dumpState()["field"];
    ASSERT_EQ(shown.size(), 3u);
    for (const Json& player : shown)
        EXPECT_EQ(player["id"], written[player["type"].get<std::string>()]);
    ASSERT_TRUE(records().savePlay(QStringLiteral("Sweep")));
    const Json stored = storedPlay(sweep);
    ASSERT_EQ(stored["players"].size(), 3u);
    for (const Json& record : stored["players"])
        EXPECT_EQ(record["id"], written[record["type"].get<std::string>()]);
    EXPECT_EQ(storedPlay(dive), diveStored);  // the first play is left alone
}

// Another play loaded starts a new history; saving, and the saved play loaded again after its
// synchronisation, do not.
TEST_F(UndoSaveTest, LoadingAnotherPlayStartsANewHistory) {
    open();
    drawPlay();
    ASSERT_TRUE(records().savePlay(QStringLiteral("Dive")));
    const qint64 dive = *editor()->currentPlay().id;
    place("TE", "offense", 800, 520);
    ASSERT_TRUE(records().savePlay(QStringLiteral("Sweep")));
    const qint64 sweep = *editor()->currentPlay().id;
    const int depth = undoDepth();
    EXPECT_GT(depth, 0);
    records().loadPlay(sweep);
    EXPECT_EQ(undoDepth(), depth);
    records().loadPlay(dive);
    EXPECT_EQ(undoDepth(), 0);
    EXPECT_EQ(redoDepth(), 0);
    EXPECT_TRUE(greyed("undoB"));
}

// Undo and redo first put a run back to its start; the run itself is no step.
TEST_F(UndoTest, UndoFirstRewindsARun) {
    open();
    FieldPlayer* wr = place("X", "offense", 200, 520);
    freehand(wr, {{200, 460}, {200, 400}, {200, 340}});
    const Json drawn = play();
    drag(wr, {{202, 522}});  // within the slop: moved, route kept
    const Json moved = play();
    const int depth = undoDepth();
    feature<PlayAnimation>().toggleRun();
    timeline.advance(300);
    ASSERT_EQ(editor()->dumpState()["run"]["state"], "playing");
    EXPECT_EQ(undoDepth(), depth);
    history().undo();
    EXPECT_EQ(editor()->dumpState()["run"]["state"], "idle");
    EXPECT_EQ(play(), drawn);
    history().redo();
    EXPECT_EQ(play(), moved);
}

// A save drops the records of players taken off the field, and a later player may be given a
// dropped id. A player an undo brings back must not be written into that other player's record:
// past a save, the steps link to what the field links to at the save, and to nothing else.
TEST_F(UndoSaveTest, AnUndoneRemovalPastASaveTakesNoOtherPlayersRecord) {
    open();
    place("QB", "offense", 500, 520);
    place("LB", "defense", 500, 250);
    ASSERT_TRUE(records().savePlay(QStringLiteral("Dive")));
    const qint64 dive = *editor()->currentPlay().id;
    dropOnTrash(player("LB"));
    ASSERT_TRUE(records().savePlay(QStringLiteral("Dive")));
    place("S", "defense", 700, 250);  // may take the linebacker's old id at the next save
    ASSERT_TRUE(records().savePlay(QStringLiteral("Dive")));
    history().undo();  // the safety goes
    history().undo();  // the linebacker comes back
    ASSERT_NE(player("LB"), nullptr);
    ASSERT_EQ(player("S"), nullptr);
    ASSERT_TRUE(records().savePlay(QStringLiteral("Dive")));
    std::map<std::string, std::string> teams;
    const Json stored = storedPlay(dive);
    for (const Json& record : stored["players"])
        teams[record["type"].get<std::string>()] = record["team"].get<std::string>();
    EXPECT_EQ(teams, (std::map<std::string, std::string>{{"QB", "offense"}, {"LB", "defense"}}));
}

// Records written by the first save of a play: an undo past it keeps linking to them, so the
// next save updates them instead of writing every player anew.
TEST_F(UndoSaveTest, StepsBeforeAFirstSaveLinkToTheRecordsItWrote) {
    open();
    place("QB", "offense", 500, 520);
    place("X", "offense", 200, 520);
    ASSERT_TRUE(records().savePlay(QStringLiteral("Dive")));
    const qint64 dive = *editor()->currentPlay().id;
    qint64 qbId = -1;
    const Json first = storedPlay(dive);
    for (const Json& record : first["players"])
        if (record["type"] == "QB") qbId = record["id"].get<qint64>();
    drag(player("QB"), {{560, 520}});
    history().undo();
    history().undo();  // the receiver goes: the quarterback alone, as first placed
    EXPECT_EQ(player("QB")->recordId, qbId);
    ASSERT_TRUE(records().savePlay(QStringLiteral("Dive")));
    const Json stored = storedPlay(dive)["players"];
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["id"], qbId);
    EXPECT_EQ(stored[0]["type"], "QB");
}
