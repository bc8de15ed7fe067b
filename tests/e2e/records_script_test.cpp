#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "shell/json.h"
#include "support/program_run.h"

namespace {

Json readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    return Json::parse(file.readAll().toStdString(), nullptr, false);
}

// The field as a dump shows it, without the record ids (a copy has other ones).
Json withoutIds(Json field) {
    for (Json& player : field) player.erase("id");
    return field;
}

}  // namespace

// tests/e2e/data/records.json draws a line, a QB and a back with a route and saves them as "Dive";
// records-again.json starts the app again on the same documents and opens the play.
TEST(RecordsScript, ASavedPlayComesBackAfterARestart) {
    QTemporaryDir work;
    const ProgramRun first = runAppScript(e2eScript("records.json"), work.path());
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const Json saved = readJson(work.filePath(QStringLiteral("saved.json")))["editor"];
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved["currentPlay"]["name"], "Dive");
    ASSERT_TRUE(saved["currentPlay"]["id"].is_number());
    const Json field = saved["field"];
    ASSERT_EQ(field.size(), 7u);
    ASSERT_EQ(field[6]["routes"].size(), 1u);

    // The playbook's file holds the play as the field showed it.
    const Json document = readJson(work.filePath(QStringLiteral("documents/myPlayBook.json")));
    ASSERT_TRUE(document.is_object());
    ASSERT_EQ(document["plays"].size(), 1u);
    const Json& play = document["plays"][0];
    EXPECT_EQ(play["name"], "Dive");
    EXPECT_EQ(play["id"], saved["currentPlay"]["id"]);
    ASSERT_EQ(play["players"].size(), 7u);
    EXPECT_EQ(play["players"][6]["routes"][0]["routePoints"].size(),
              field[6]["routes"][0]["points"].size());

    const ProgramRun again = runAppScript(e2eScript("records-again.json"), work.path());
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    // The field as the app was left, as a play not saved yet.
    const Json restarted = readJson(work.filePath(QStringLiteral("restarted.json")))["editor"];
    EXPECT_EQ(withoutIds(restarted["field"]), withoutIds(field));
    EXPECT_TRUE(restarted["currentPlay"]["id"].is_null());
    EXPECT_EQ(restarted["title"], "myPlayBook");
    // The plays list opens the stored play.
    const Json loaded = readJson(work.filePath(QStringLiteral("loaded.json")))["editor"];
    EXPECT_EQ(loaded["currentPlay"]["name"], "Dive");
    EXPECT_EQ(loaded["currentPlay"]["id"], saved["currentPlay"]["id"]);
    EXPECT_EQ(loaded["field"], field);
    EXPECT_EQ(loaded["title"], "myPlayBook : Dive");
}
