#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include "shell/json.h"
#include "support/program_run.h"

namespace {

Json readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    return Json::parse(file.readAll().toStdString());
}

}  // namespace

// tests/e2e/data/field.json places an offense (the line, QB, RB, X, Y, Z, WR) against a 4-3,
// draws every route type freehand, a straight-line route for Z and a second route for X,
// labels the QB "Sam", then switches to black and white.
TEST(FieldScript, PlacesPlayersDrawsEveryRouteTypeAndDumpsTheField) {
    QTemporaryDir work;
    const ProgramRun run = runAppScript(e2eScript("field.json"), work.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const Json state = readJson(work.filePath(QStringLiteral("field.json")));
    ASSERT_TRUE(state.is_object());
    const Json& field = state["editor"]["field"];
    ASSERT_EQ(field.size(), 22u);
    QSet<QString> types;
    std::map<std::string, Json> byType;
    for (size_t i = 0; i < field.size(); ++i) {
        const Json& player = field[i];
        // Offense first, then defense.
        EXPECT_EQ(player["team"], i < 11 ? "offense" : "defense");
        EXPECT_EQ(player["color"], i < 11 ? "255,255,255" : "255,160,0");
        byType[player["type"].get<std::string>()] = player;
        for (const Json& route : player["routes"]) {
            types.insert(route["type"].get<QString>());
            EXPECT_TRUE(route["finished"]);
            EXPECT_GE(route["points"].size(), 2u);
        }
        const Json& routes = player["routes"];
        if (!routes.empty()) {
            // Route 1 starts at the player, route 2 where route 1 ends.
            EXPECT_EQ(routes[0]["points"][0], Json::array({player["x"], player["y"]}));
            if (routes.size() == 2) {
                EXPECT_EQ(routes[1]["points"][0], routes[0]["points"].back());
            }
        }
    }
    EXPECT_EQ(types, (QSet<QString>{QStringLiteral("normal"), QStringLiteral("t"),
                                    QStringLiteral("motion"), QStringLiteral("shoot"),
                                    QStringLiteral("zone")}));
    // The players dragged from the palette stand where the drags ended.
    EXPECT_EQ(byType["QB"]["x"], 517);
    EXPECT_EQ(byType["QB"]["y"], 450);
    EXPECT_EQ(byType["QB"]["label"], "Sam");
    // Z's straight-line route runs through the two field taps; the double tap finished it.
    EXPECT_EQ(byType["Z"]["routes"][0]["points"], Json::parse("[[880,400],[880,250],[960,180]]"));
    EXPECT_EQ(byType["X"]["routes"].size(), 2u);
    EXPECT_EQ(state["editor"]["activePlayer"], nullptr);
    EXPECT_EQ(state["editor"]["palette"], Json::array());

    // Black and white keeps every colour; the field turns to paper.
    const Json bw = readJson(work.filePath(QStringLiteral("bw.json")));
    EXPECT_EQ(bw["editor"]["blackAndWhite"], true);
    EXPECT_EQ(bw["editor"]["field"], field);
    const QImage colour(work.filePath(QStringLiteral("colour.png")));
    const QImage paper(work.filePath(QStringLiteral("bw.png")));
    ASSERT_EQ(colour.size(), QSize(1024, 768));
    ASSERT_EQ(paper.size(), QSize(1024, 768));
    EXPECT_LT(qGray(colour.pixel(60, 600)), 80);
    EXPECT_GT(qGray(paper.pixel(60, 600)), 200);
    // The QB's circle: white in colour, dark in black and white.
    EXPECT_GT(qGray(colour.pixel(517, 438)), 200);
    EXPECT_LT(qGray(paper.pixel(517, 438)), 80);
}
