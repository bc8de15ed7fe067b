// vantrel-tool's Vantrel Network commands, run as a program against a real service.

#include <QFile>

#include "support/network_fixture.h"
#include "support/program_run.h"

namespace {

// One run of the program, reduced to what the test checks. Each non-blank line of standard output
// becomes one entry in lines, in order, so back() is the last thing the program reported.
struct ToolRun {
    int exitCode = -1;
    std::vector<Json> lines;
    QByteArray everything;  // standard output and error together
};

class ToolNetworkTest : public network_test::NetworkTest {
protected:
    // Runs the program once against the fixture's service and this test's own folder. A password
    // given here travels in the environment, never on the command line, while input is fed to
    // standard input. With no password the variable is listed under unset, so that a value from
    // the surrounding shell cannot let a command succeed by accident.
    ToolRun tool(const QStringList& arguments, const QString& password = {},
                 const QByteArray& input = {}) {
        ProgramOptions options{.unset = {QStringLiteral("VANTREL_PASSWORD")}, .input = input};
        if (!password.isEmpty())
            options.environment.insert(QStringLiteral("VANTREL_PASSWORD"), password);
        const ProgramRun program = runProgram("vantrel-tool",
                                              QStringList{QStringLiteral("--documents"), dir.path(),
                                                          QStringLiteral("--api"), endPoint} +
                                                  arguments,
                                              options);
        ToolRun run{program.exitCode, {}, program.out + program.err};
        // The last argument of parse turns exceptions off: a line that is not JSON becomes a
        // discarded value in lines instead of ending the test.
        for (const QByteArray& line : program.out.split('\n'))
            if (!line.trimmed().isEmpty())
                run.lines.push_back(Json::parse(line.toStdString(), nullptr, false));
        return run;
    }
    // Shared by all runs within one test, so the account stored by login and the playbooks made by
    // create are still there for the next command.
    QTemporaryDir dir;
};

}  // namespace

TEST_F(ToolNetworkTest, LogInKeepShareSyncAndLogOut) {
    registerUser("coach");
    registerUser("friend");
    const QString password = QStringLiteral("pw-coach");

    const ToolRun wrong = tool({QStringLiteral("login"), QStringLiteral("coach")}, {}, "nope\n");
    EXPECT_EQ(wrong.exitCode, 1);
    // Calling back() on an empty vector is undefined, so the test has to stop here if the program
    // printed nothing.
    ASSERT_FALSE(wrong.lines.empty());
    EXPECT_EQ(wrong.lines.back()["error"], "UnauthorizedError");

    // The password read from standard input.
    const ToolRun login =
        tool({QStringLiteral("login"), QStringLiteral("coach")}, {}, "pw-coach\n");
    ASSERT_EQ(login.exitCode, 0) << login.everything.toStdString();
    EXPECT_EQ(login.lines.back()["username"], "coach");

    ASSERT_EQ(tool({QStringLiteral("create"), QStringLiteral("Trips")}).exitCode, 0);
    const ToolRun kept = tool({QStringLiteral("keep"), QStringLiteral("Trips")}, password);
    ASSERT_EQ(kept.exitCode, 0) << kept.everything.toStdString();
    EXPECT_EQ(kept.lines.back()["success"], true);
    // A command that needs no password leaves the kept playbook where it is.
    ASSERT_EQ(tool({QStringLiteral("create"), QStringLiteral("Goal Line")}).exitCode, 0);
    const ToolRun afterCreate = tool({QStringLiteral("list")});
    // The listing is parsed as one JSON document from the complete output, not line by line.
    const Json listed = Json::parse(afterCreate.everything.toStdString(), nullptr, false);
    // Stays false both when Trips is absent and when its sync value is not 1, so either case fails
    // the check below.
    bool keptListed = false;
    for (const Json& record : listed)
        if (record["friendlyName"] == "Trips") keptListed = record["sync"] == 1;
    EXPECT_TRUE(keptListed) << afterCreate.everything.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Trips.json"))));

    const ToolRun shared = tool({QStringLiteral("share"), QStringLiteral("Trips"),
                                 QStringLiteral("friend"), QStringLiteral("--read-only")},
                                password);
    ASSERT_EQ(shared.exitCode, 0) << shared.everything.toStdString();
    EXPECT_EQ(shared.lines.back()["action"], "share");

    const ToolRun sync =
        tool({QStringLiteral("sync"), QStringLiteral("--mode"), QStringLiteral("all"),
              QStringLiteral("--on-conflict"), QStringLiteral("cancel")},
             password);
    ASSERT_EQ(sync.exitCode, 0) << sync.everything.toStdString();
    // The final line must be exactly this object; an additional key would fail the comparison.
    EXPECT_EQ(sync.lines.back(), Json({{"success", true}}));
    EXPECT_EQ(sync.lines.front()["syncing"], true);

    // Without the password the stored account cannot be reopened.
    const ToolRun noPassword = tool({QStringLiteral("sync")}, {}, "");
    EXPECT_EQ(noPassword.exitCode, 1);

    const ToolRun logout = tool({QStringLiteral("logout")}, password);
    ASSERT_EQ(logout.exitCode, 0);
    const ToolRun list = tool({QStringLiteral("list")});
    // Both output streams of these runs are searched, so a password echoed in an error message
    // would be caught too.
    for (const QByteArray& output :
         {login.everything, kept.everything, shared.everything, sync.everything, logout.everything})
        EXPECT_FALSE(output.contains("pw-coach"));
    EXPECT_FALSE(list.everything.contains("Trips"));
}
