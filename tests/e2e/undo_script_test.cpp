#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "shell/json.h"
#include "support/program_run.h"

namespace {

Json readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    return Json::parse(file.readAll().toStdString());
}

const Json* control(const Json& state, const char* name) {
    for (const Json& found : state["controls"])
        if (found["name"] == name) return &found;
    return nullptr;
}

}  // namespace

// tests/e2e/data/undo.json places a QB from the palette, drags him into place, draws his route,
// then takes the route back with the Undo button, brings it back with the redo key and goes
// back to where the palette placed him with the undo key and the button.
TEST(UndoScript, TheButtonsAndKeysTakeChangesBackAndBringThemBack) {
    QTemporaryDir work;
    const ProgramRun run = runAppScript(e2eScript("undo.json"), work.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const Json drawn = readJson(work.filePath(QStringLiteral("drawn.json")))["editor"];
    const Json undone = readJson(work.filePath(QStringLiteral("undone.json")))["editor"];
    const Json redone = readJson(work.filePath(QStringLiteral("redone.json")))["editor"];
    const Json first = readJson(work.filePath(QStringLiteral("first.json")));
    ASSERT_EQ(drawn["field"].size(), 1u);
    ASSERT_EQ(drawn["field"][0]["routes"].size(), 1u);
    EXPECT_EQ(drawn["undoDepth"], 3);  // placed, dragged, the route
    EXPECT_EQ(drawn["redoDepth"], 0);

    Json withoutRoute = drawn["field"];
    withoutRoute[0]["routes"] = Json::array();
    EXPECT_EQ(undone["field"], withoutRoute);
    EXPECT_EQ(undone["undoDepth"], 2);
    EXPECT_EQ(undone["redoDepth"], 1);
    EXPECT_EQ(redone["field"], drawn["field"]);
    EXPECT_EQ(redone["redoDepth"], 0);

    // Back where the palette placed the QB, 80 above the tap; the placing is left to undo.
    const Json& field = first["editor"]["field"];
    ASSERT_EQ(field.size(), 1u);
    EXPECT_EQ(field[0]["x"], 697);
    EXPECT_EQ(field[0]["y"], 580);
    EXPECT_EQ(first["editor"]["undoDepth"], 1);
    const Json* undo = control(first, "undoB");
    const Json* redo = control(first, "redoB");
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_EQ((*undo)["label"], "Undo");
    EXPECT_EQ((*redo)["label"], "Redo");
}
