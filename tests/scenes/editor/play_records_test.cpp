/*
 * Moves plays between the field, the playbook document in memory and the playbook file, and checks
 * that the three agree. A test opens the editor, draws players or writes a hand-made document,
 * calls savePlay or loadPlay, and then compares the reopened file with what the field and the
 * current play report. Since the file is read afresh for these checks, a change that stayed in
 * memory does not count as saved. open() has to run first, because the helpers reach the features
 * through the editor.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <QFile>
#include <QFileInfo>

#include "field_fixture.h"
#include "scenes/editor/pass_manager.h"
#include "scenes/editor/play_records.h"
#include "scenes/editor/settings_values.h"
#include "support/file_size_limit.h"

using document::Playbook;
using Origin = PassMode::Origin;

// The accessors look their object up at each call and keep no reference, so they can still be used
// after a test has left the editor and entered a new one.
struct RecordsTest : FieldTest {
    PlayRecords& records() const { return feature<PlayRecords>(); }
    PassManager& pass() const { return feature<PassManager>(); }
    // The pointer is dereferenced unchecked, so a playbook has to be active by the time this is
    // called.
    Playbook& book() const { return *storage->playbooks.getActivePlaybook(); }
    const CurrentPlay& current() const { return editor()->currentPlay(); }

    // The active playbook as its file holds it.
    Json stored() const {
        // Opening the file again, not asking book().data(), is what shows that a save reached the
        // disk. If it cannot be opened the test is marked failed and a null document is returned.
        const auto opened = Playbook::open(book().getFilePath(), documents.path());
        EXPECT_TRUE(opened.playbook.has_value());
        return opened.playbook ? opened.playbook->data() : Json();
    }
    Json storedPlay(qint64 id) const {
        const Json document = stored();
        // An id that is not in the file gives a null Json. A play without an id reads as -1, so it
        // is passed over when a test looks for an id of zero or more.
        for (const Json& play : document["plays"])
            if (play.value("id", -1) == id) return play;
        return Json();
    }
    // The active playbook's file replaced by this document; the manager reads it again.
    void storeActive(Json plays, Json categories = Json::array()) {
        // Starting from the current document keeps its other top-level fields; just the plays and
        // categories are swapped.
        Json document = book().data();
        document["plays"] = std::move(plays);
        document["categories"] = std::move(categories);
        Playbook replaced(document, documents.path());
        // The active playbook's own filename makes save() write over that file and not beside it.
        replaced.setFilename(book().filename());
        // An ASSERT in a helper returns from the helper alone: the reload is skipped and the
        // calling test goes on.
        ASSERT_TRUE(replaced.save());
        // Without this the manager would keep the document it had read before, and loadPlay would
        // look for the new plays in the old data.
        storage->playbooks.reloadActivePlaybook(false);
    }

    // A quarterback with a plain route and a receiver the ball goes to.
    void drawPlay() {
        FieldPlayer* qb = place("QB", "offense", 500, 520);
        FieldPlayer* wr = place("X", "offense", 200, 520);
        place("LB", "defense", 500, 250);
        Route& route = routes().newRoute(*wr);
        route.type = QStringLiteral("normal");
        // Two points are added here, yet the stored route has three, since the route also holds
        // the point it starts from.
        for (const QPointF point : {QPointF(200, 400), QPointF(200, 300)})
            routes().addRoutePoint(route, {point.x(), point.y()});
        routes().finishRoute(route);
        // The order of the two calls is the order of the pass: first the quarterback, then the
        // receiver.
        pass().addStep(Origin::player, qb);
        pass().addStep(Origin::player, wr);
    }

    // Every id of the play's players, routes, points and passes, by kind.
    static std::vector<std::string> ids(const Json& play) {
        // The kind goes before the number because ids repeat across kinds: a player, its route and
        // its first point may all have id 1. The list follows the order of the document, so
        // comparing two lists also notices records that changed places.
        std::vector<std::string> out;
        for (const Json& player : play["players"]) {
            out.push_back("player " + player["id"].dump());
            for (const Json& route : player["routes"]) {
                out.push_back("route " + route["id"].dump());
                for (const Json& point : route["routePoints"])
                    out.push_back("point " + point["id"].dump());
            }
            for (const Json& step : player["playPasses"])
                out.push_back("pass " + step["id"].dump());
        }
        return out;
    }
};

TEST_F(RecordsTest, AtTheFirstStartTheFieldIsEmptyAndThePlayHasNoName) {
    open();
    EXPECT_TRUE(field().empty());
    // No id means an empty optional here, not zero; zero is the id the session play is stored
    // with.
    EXPECT_FALSE(current().id);
    EXPECT_TRUE(current().name.isEmpty());
}

TEST_F(RecordsTest, AnEmptyNameTwiceGivesTwoMyPlays) {
    open();
    drawPlay();
    ASSERT_TRUE(records().savePlay(QString()));
    // The play is already called "My Play" by now, but the empty name still adds a second one.
    // Saving under a typed name behaves differently: "Dive" saved twice stays one play.
    ASSERT_TRUE(records().savePlay(QString()));
    const Json plays = stored()["plays"];
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0]["name"], "My Play");
    EXPECT_EQ(plays[1]["name"], "My Play");
    EXPECT_EQ(current().name, QStringLiteral("My Play"));
    // The title joins playbook and play with " : ". With an unnamed play it is the playbook's name
    // alone.
    EXPECT_EQ(editor()->dumpState()["title"],
              storage->playbooks.getActivePlaybookName().toStdString() + " : My Play");
}

TEST_F(RecordsTest, SavingTwiceKeepsEveryRecordIdAndEveryRecordOnce) {
    open();
    drawPlay();
    ASSERT_TRUE(records().savePlay(QStringLiteral("Dive")));
    const qint64 id = *current().id;
    const std::vector<std::string> first = ids(storedPlay(id));
    EXPECT_EQ(first.size(), 3u + 1 + 3 + 2);  // players, route, points, passes
    ASSERT_TRUE(records().savePlay(QStringLiteral("Dive")));
    EXPECT_EQ(*current().id, id);
    EXPECT_EQ(stored()["plays"].size(), 1u);
    // Equal lists mean that the second save reused the nine ids, in the same order, and gave out
    // no new ones.
    EXPECT_EQ(ids(storedPlay(id)), first);
    // The field refers to what it was written to.
    for (const Json& player : field()) EXPECT_FALSE(player["id"].is_null());

    // A player taken off the field leaves the stored play at the next save.
    players().deletePlayer(*players().team(QStringLiteral("defense")).front());
    ASSERT_TRUE(records().savePlay(QStringLiteral("Dive")));
    EXPECT_EQ(storedPlay(id)["players"].size(), 2u);
}

TEST_F(RecordsTest, OverwritingAnotherPlayHoldsExactlyTheField) {
    open();
    // The stored play has two players and a note that the field lacks, so anything merged in from
    // the old record would show up in the counts below.
    storeActive(
        Json::array({{{"id", 4},
                      {"name", "Dive"},
                      {"players", Json::array({{{"id", 1}, {"type", "WR"}, {"team", "offense"}},
                                               {{"id", 2}, {"type", "CB"}, {"team", "defense"}}})},
                      {"notes", Json::array({{{"id", 1}, {"text", "old note"}}})}}}));
    place("QB", "offense", 500, 520);
    records().setNote(QStringLiteral("new note"));
    // The field was not loaded from play 4; the name alone leads the save to it. The record keeps
    // id 4, its receiver and cornerback give way to the quarterback, and the current play takes
    // over that id.
    ASSERT_TRUE(records().savePlay(QStringLiteral("Dive")));
    const Json play = storedPlay(4);
    ASSERT_EQ(play["players"].size(), 1u);
    EXPECT_EQ(play["players"][0]["type"], "QB");
    ASSERT_EQ(play["notes"].size(), 1u);
    EXPECT_EQ(play["notes"][0]["text"], "new note");
    EXPECT_EQ(current().id, 4);
}

TEST_F(RecordsTest, LoadingRepairsWhatTheFieldCannotShow) {
    open();
    const Json point1{{"id", 1}, {"order", 1}, {"x", 0.1}, {"y", 0.5}};
    const Json point2{{"id", 2}, {"order", 2}, {"x", 0.2}, {"y", 0.5}};
    // This point shares order 2 with the one before it. One of the two has to go, so the four
    // stored points come out as three.
    const Json point2again{{"id", 3}, {"order", 2}, {"x", 0.9}, {"y", 0.9}};
    const Json point3{{"id", 4}, {"order", 3}, {"x", 0.3}, {"y", 0.5}};
    storeActive(Json::array(
        {{{"id", 1},
          {"name", "Old"},
          {"showRoutes", false},
          {"players",
           Json::array(
               {{{"id", 1},
                 {"type", "LB"},
                 {"team", "defense"},
                 {"x", 0.5},
                 {"y", 0.5},
                 {"color", "246,134,31"},
                 {"name", "noPlayer"},
                 {"routes", Json::array({{{"id", 1},
                                          {"order", 1},
                                          {"type", "normal"},
                                          {"routePoints",
                                           Json::array({point1, point2, point2again, point3})}},
                                         {{"id", 2},
                                          {"order", 1},
                                          {"type", "normal"},
                                          {"routePoints", Json::array({point1, point2})}}})}},
                {{"id", 2}, {"type", "QB"}, {"team", "offense"}}})}}}));
    // The linebacker is stored at x 0.5 while its route starts at x 0.1, so the check of its
    // position below can tell which of the two was used.
    records().loadPlay(1);
    const Json shown = field();
    ASSERT_EQ(shown.size(), 2u);
    // The quarterback comes second in the document but first in the dump, which lists the offense
    // before the defense.
    const Json& qb = shown[0];
    EXPECT_EQ(qb["x"], 512);  // no position: the centre
    EXPECT_EQ(qb["y"], 384);
    const Json& lb = shown[1];
    // The stored colour 246,134,31 is shown as 255,160,0, and the stored name "noPlayer" becomes
    // an empty label.
    EXPECT_EQ(lb["color"], "255,160,0");
    EXPECT_EQ(lb["label"], "");
    ASSERT_EQ(lb["routes"].size(), 1u);
    EXPECT_EQ(lb["routes"][0]["points"].size(), 3u);
    // The player stands where its route starts.
    EXPECT_EQ(lb["x"], lb["routes"][0]["points"][0][0]);
    // The play's own showRoutes value is carried into the editor's settings when it is loaded.
    EXPECT_FALSE(feature<SettingsValues>().values().showRoutes);
    // The second route of order 1 left the stored play.
    const Json routesStored = storedPlay(1)["players"][0]["routes"];
    // storedPlay reads the file and nothing has called savePlay, so loading itself wrote the
    // repaired play back.
    ASSERT_EQ(routesStored.size(), 1u);
    EXPECT_EQ(routesStored[0]["id"], 1);
    EXPECT_EQ(current().id, 1);
    EXPECT_EQ(current().name, QStringLiteral("Old"));
}

TEST_F(RecordsTest, TheSessionPlayComesBackWithoutAnIdAndSavesGoToTheStoredPlay) {
    open();
    drawPlay();
    ASSERT_TRUE(records().savePlay(QStringLiteral("Dive")));
    const qint64 id = *current().id;
    const std::vector<std::string> before = ids(storedPlay(id));
    // Suspending writes the field to the session file. The save that follows must still find the
    // ids of "Dive" and not those of the session copy.
    appEvents.suspend();
    appEvents.resume();
    // The session holds a copy: the field keeps its links to the stored play.
    ASSERT_TRUE(records().savePlay(QStringLiteral("Dive")));
    EXPECT_EQ(ids(storedPlay(id)), before);
    EXPECT_EQ(stored()["plays"].size(), 1u);
    const auto session = Playbook::open(QStringLiteral("settings/session.json"), documents.path());
    ASSERT_TRUE(session.playbook);
    ASSERT_EQ(session.playbook->data()["plays"].size(), 1u);
    const Json& sessionPlay = session.playbook->data()["plays"][0];
    // Id 0 and a fixed name set the session copy apart from the plays in a playbook.
    EXPECT_EQ(sessionPlay["id"], 0);
    EXPECT_EQ(sessionPlay["name"], "savedSessionPlay");
    EXPECT_EQ(sessionPlay["players"].size(), 3u);

    // Leaving the editor writes the session play; a new editor shows it as an unsaved play.
    scenes.gotoScene(QStringLiteral("how_to"));
    // Time has to pass after each gotoScene so that the change of scene is complete before the
    // next step.
    timeline.advance(600);
    scenes.gotoScene(QStringLiteral("editor"));
    timeline.advance(600);
    EXPECT_EQ(field().size(), 3u);
    // Neither the session play's id 0 nor its name is taken over: the id is empty and the title
    // shows just the playbook.
    EXPECT_FALSE(current().id);
    EXPECT_EQ(editor()->dumpState()["title"],
              storage->playbooks.getActivePlaybookName().toStdString());
}

TEST_F(RecordsTest, AFailedWriteShowsTheAlertAndKeepsEverything) {
    open();
    drawPlay();
    ASSERT_TRUE(records().savePlay(QStringLiteral("Dive")));
    // This is a copy on purpose. current() returns a reference, which would follow any change made
    // by the failed save and make the later comparison meaningless.
    const CurrentPlay before = current();
    QFile file(book().getFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // The extra player makes the field differ from the saved play, so the test can see that a
    // failed save does not put the old play back.
    place("CB", "defense", 300, 200);
    const Json withNewPlayer = field();
    const QFile::Permissions permissions = QFile::permissions(documents.path());
    // Without write permission on the directory no file can be created in it or renamed into it.
    QFile::setPermissions(documents.path(), QFile::ReadOwner | QFile::ExeOwner);
    {
        // The superuser writes into read-only directories: a full disk stands in for them.
        std::optional<FileSizeLimit> full;
        if (geteuid() == 0) full.emplace(0);
        // EXPECT and not ASSERT, so that the permissions below are restored even when this fails.
        // The block ends the size limit's life before the checks start.
        EXPECT_FALSE(records().savePlay(QStringLiteral("Sweep")));
    }
    QFile::setPermissions(documents.path(), permissions);
    ASSERT_FALSE(alerts.shown().empty());
    EXPECT_EQ(alerts.shown().back().title, PlayRecords::kCantSaveTitle);
    EXPECT_EQ(alerts.shown().back().text, PlayRecords::kCantSaveText);
    EXPECT_EQ(current().id, before.id);
    EXPECT_EQ(current().name, before.name);
    EXPECT_EQ(field(), withNewPlayer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    // The document in memory holds no play the file lacks.
    EXPECT_EQ(book().data()["plays"].size(), 1u);
}
