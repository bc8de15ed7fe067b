/*
 * Runs the tool's migrate command as a separate process on temporary documents directories that
 * hold old database files, then checks the exit code, the JSON summary and the files left behind.
 * One case mixes a convertible database, an invalid one and a leftover copy; the other blocks the
 * path of the document to be written. Successive runs in a case share nothing but the directory.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "migration/fixtures.h"
#include "support/program_run.h"

using fixtures::s;

namespace {

struct ToolRun {
    int exitCode = -1;
    Json output;
    QString errors;
};

ToolRun tool(const QTemporaryDir& documents, const QStringList& arguments) {
    // Debug lines must not end up in the printed summary.
    const ProgramRun run =
        runProgram("vantrel-tool", QStringList{s("--documents"), documents.path()} + arguments,
                   {.environment = {{s("VANTREL_DEBUG"), s("1")}}});
    // Parsing does not throw here: output that is not valid JSON gives a discarded value, which
    // equals no expected document.
    return {run.exitCode, Json::parse(run.out.toStdString(), nullptr, false),
            QString::fromUtf8(run.err)};
}

}  // namespace

TEST(VantrelToolMigrate, ConvertsLikeTheUpdateScreenAndPrintsASummary) {
    QTemporaryDir documents;
    fixtures::buildWeekOne(documents.filePath(s("Week 1.vpb")));
    ASSERT_TRUE(
        legacy_schema::LegacyDatabase::create(documents.filePath(s("Old.vpb")), 1, s("Old")));
    // A temporary copy an earlier version left: cleaned up, never converted.
    ASSERT_TRUE(
        legacy_schema::LegacyDatabase::create(documents.filePath(s("debugPB.vpb")), 2, s("Debug")));
    const ToolRun migrated = tool(documents, {s("migrate")});
    // An invalid playbook does not fail the run: Old.vpb is reported and moved aside, and the exit
    // code stays 0.
    ASSERT_EQ(migrated.exitCode, 0) << migrated.errors.toStdString();
    EXPECT_EQ(migrated.output,
              Json::parse(R"({"converted": ["Week_1.json"], "invalid": ["Old.vpb"]})"));
    EXPECT_TRUE(migrated.errors.contains(s("(W) Found invalid playbook Old.vpb")));
    // The debug copy appears in neither list of the summary, so this check is what shows that it
    // was removed.
    EXPECT_TRUE(QDir(documents.path()).entryList({s("*.vpb")}).isEmpty());
    EXPECT_TRUE(QFile::exists(documents.filePath(s("invalid/Old.vpb"))));

    const ToolRun list = tool(documents, {s("list")});
    ASSERT_EQ(list.exitCode, 0);
    ASSERT_EQ(list.output.size(), 1u);
    EXPECT_EQ(list.output[0]["friendlyName"], "Week 1");
    EXPECT_EQ(list.output[0]["filename"], "Week_1.json");

    // Nothing left: a second run converts nothing.
    EXPECT_EQ(tool(documents, {s("migrate")}).output,
              Json::parse(R"({"converted": [], "invalid": []})"));
}

TEST(VantrelToolMigrate, ADocumentThatCannotBeWrittenFailsTheRunAndKeepsItsDatabase) {
    QTemporaryDir documents;
    // A directory takes the path session.db would be converted to, so the write fails whatever
    // permissions the user has.
    ASSERT_TRUE(QDir(documents.path()).mkpath(s("settings/session.json")));
    fixtures::buildWeekOne(documents.filePath(s("settings/session.db")), s("session"));
    const ToolRun migrated = tool(documents, {s("migrate")});
    EXPECT_EQ(migrated.exitCode, 1);
    EXPECT_EQ(migrated.output["failed"], Json::parse(R"(["settings/session.db"])"));
    EXPECT_TRUE(QFile::exists(documents.filePath(s("settings/session.db"))));
}
