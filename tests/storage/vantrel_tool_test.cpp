/*
 * Drives the tool with one process per command, so state passes from one command to the next only
 * through the test's documents directory. Commands that succeed print the playbook list, or the
 * document for show, while a refused operation prints its alert as JSON and exits with 1. The
 * operations test starts with init because its later commands need the playbooks that init
 * creates.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "shell/json.h"
#include "support/program_run.h"

namespace {

struct ToolRun {
    int exitCode = -1;
    Json output;
};

class VantrelToolTest : public ::testing::Test {
protected:
    ToolRun tool(const QStringList& arguments) {
        const ProgramRun run = runProgram(
            "vantrel-tool", QStringList{QStringLiteral("--documents"), dir.path()} + arguments);
        return {run.exitCode, Json::parse(run.out.toStdString(), nullptr, false)};
    }
    // Keeps the order of the list, so comparing the result checks the order as well as the names.
    static Json names(const Json& list) {
        Json out = Json::array();
        for (const Json& record : list) out.push_back(record["friendlyName"]);
        return out;
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(VantrelToolTest, InitListsTheDefaultAndTheFirstInstallPlaybooks) {
    const ToolRun init = tool({QStringLiteral("init")});
    ASSERT_EQ(init.exitCode, 0);
    EXPECT_EQ(names(init.output),
              Json::parse(R"(["myPlayBook", "Starter Defense", "Starter Offense"])"));
    EXPECT_EQ(init.output[0]["status"], 1);
    const ToolRun list = tool({QStringLiteral("list")});
    ASSERT_EQ(list.exitCode, 0);
    // The second process reads only what the first one stored, so equality shows that init saved
    // its whole result.
    EXPECT_EQ(list.output, init.output);
}

TEST_F(VantrelToolTest, OperationsPrintTheirAlertsAndFail) {
    ASSERT_EQ(tool({QStringLiteral("init")}).exitCode, 0);
    // The apostrophe is one of the refused characters.
    const ToolRun bad = tool({QStringLiteral("create"), QStringLiteral("Sam's book")});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.output["alert"]["title"], "Bad character used!");
    EXPECT_EQ(bad.output["alert"]["text"],
              "Sorry, but you cannot use the characters ' ` \u00B4 \\ in the playbook name.");
    const ToolRun taken = tool({QStringLiteral("create"), QStringLiteral("Starter Offense")});
    EXPECT_EQ(taken.exitCode, 1);
    EXPECT_EQ(taken.output["alert"]["text"], "That name already exists!");

    const ToolRun renamed =
        tool({QStringLiteral("rename"), QStringLiteral("myPlayBook"), QStringLiteral("Run Game")});
    ASSERT_EQ(renamed.exitCode, 0);
    // The file name has an underscore for the space, while later commands still use the name "Run
    // Game".
    EXPECT_EQ(renamed.output[0]["filename"], "Run_Game.json");
    const ToolRun deleted = tool({QStringLiteral("delete"), QStringLiteral("Run Game")});
    ASSERT_EQ(deleted.exitCode, 0);  // the confirmation is answered "Yes"
    EXPECT_EQ(names(deleted.output), Json::parse(R"(["Starter Defense", "Starter Offense"])"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Run_Game.json"))));
    const ToolRun activated = tool({QStringLiteral("activate"), QStringLiteral("Starter Defense")});
    ASSERT_EQ(activated.exitCode, 0);
    // After the deletion, Starter Defense is at index 0 and Starter Offense at 1; activating the
    // first must leave the second at status 0.
    EXPECT_EQ(activated.output[0]["status"], 1);
    EXPECT_EQ(activated.output[1]["status"], 0);
}

TEST_F(VantrelToolTest, ShowPrintsTheDocumentAsTheAppReadsIt) {
    // The document has no version, backgrounds or ids, so the values expected below must be filled
    // in on reading: version 2, nine backgrounds, and ids that start from 1.
    QFile file(dir.filePath(QStringLiteral("Old.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"name": "Old", "plays": [{"name": "Dive", "players": [{"type": "RB"}]}]})");
    // Closing flushes the buffered bytes, so the tool's process finds the complete file.
    file.close();
    const ToolRun shown = tool({QStringLiteral("show"), QStringLiteral("Old.json")});
    ASSERT_EQ(shown.exitCode, 0);
    EXPECT_EQ(shown.output["version"], 2);
    EXPECT_EQ(shown.output["backgrounds"].size(), 9u);
    EXPECT_EQ(shown.output["plays"][0]["id"], 1);
    EXPECT_EQ(shown.output["plays"][0]["players"][0]["id"], 1);
    EXPECT_NE(tool({QStringLiteral("show"), QStringLiteral("None.json")}).exitCode, 0);
}
