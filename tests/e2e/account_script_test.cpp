// A scripted run of the app signs in and keeps a playbook on a real vantrel-network: `waitIdle`
// waits for the service, the dump shows the panel's page, its fields and the list's rows.
#include <QFile>
#include <QTemporaryDir>

#include "support/network_fixture.h"
#include "support/program_run.h"

namespace {

Json readDump(const QTemporaryDir& work, const char* name) {
    QFile file(work.filePath(QString::fromLatin1(name)));
    if (!file.open(QIODevice::ReadOnly)) return Json();
    return Json::parse(file.readAll().toStdString(), nullptr, false);
}

// The steps that open the account panel of a new device and type the coach's log-in.
constexpr const char* kTypeLogIn = R"(
    {"wait": 2200}, {"tapOn": "Remind me later"}, {"wait": 600},
    {"tapOn": "mainMenuOptions"}, {"wait": 400}, {"tapOn": "VantrelNetwork"}, {"wait": 1200},
    {"tapOn": "usernameField"}, {"type": "coach"}, {"key": "return"}, {"type": "pw-coach"},)";

}  // namespace

class AccountScriptTest : public network_test::NetworkTest {
protected:
    // Runs the app offscreen on `steps` (a JSON list) with new documents in `work`.
    ProgramRun runScript(const QTemporaryDir& work, const QByteArray& steps) {
        QFile script(work.filePath(QStringLiteral("script.json")));
        if (!script.open(QIODevice::WriteOnly) || script.write(steps) != steps.size()) return {};
        script.close();
        return runProgram(
            "vantrel",
            {QStringLiteral("--script"), script.fileName(), QStringLiteral("--documents"),
             work.filePath(QStringLiteral("documents")), QStringLiteral("--api"), endPoint},
            {.environment = {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}},
             .workingDirectory = work.path()});
    }
};

TEST_F(AccountScriptTest, AScriptSignsInAndKeepsAPlaybook) {
    registerUser("coach");
    QTemporaryDir work;
    const ProgramRun run = runScript(work, QByteArray("[") + kTypeLogIn + R"(
        {"dump": "typed.json"},
        {"tapOn": "login"}, {"waitIdle": 20000}, {"wait": 100}, {"dump": "home.json"},
        {"tapOn": "myPlayBook"}, {"tapOn": "keepBox"}, {"waitIdle": 20000}, {"wait": 100},
        {"dump": "kept.json"}])");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    // The return key moved on to the password field, whose text is dumped as its length only.
    const Json typed = readDump(work, "typed.json")["network"];
    EXPECT_EQ(typed["page"], "login");
    EXPECT_EQ(typed["fields"], Json::parse(R"([{"name": "usernameField", "text": "coach"},
                                               {"name": "passwordField", "text": 8}])"));
    const Json home = readDump(work, "home.json")["network"];
    EXPECT_EQ(home["page"], "home");
    EXPECT_EQ(home["messageBox"], false);
    EXPECT_EQ(home["myPlaybooks"]["selected"], nullptr);
    const Json kept = readDump(work, "kept.json")["network"]["myPlaybooks"]["rows"];
    Json section;
    for (const Json& row : kept)
        if (row["name"] == "myPlayBook") section = row["section"];
    EXPECT_EQ(section, "network") << kept.dump();
}

// The service already holds a "myPlayBook" when a new device (whose first install made its own)
// signs in: the synchronisation asks what to do, `waitIdle` hands the open question back to the
// script, and the answer "Overwrite" takes the service's copy (listed once the active
// synchronisation that follows has ended too).
TEST_F(AccountScriptTest, AScriptAnswersTheQuestionOfASignInSynchronisation) {
    registerUser("coach");
    {
        network_test::Device owner(endPoint);
        owner.signIn("coach", "pw-coach");
        const Json created = owner.last([&](auto cb) {
            owner.network().create(Json{{"name", "myPlayBook"}}, cb);
        });
        ASSERT_EQ(created["success"], true) << created.dump();
    }
    QTemporaryDir work;
    const ProgramRun run = runScript(work, QByteArray("[") + kTypeLogIn + R"(
        {"tapOn": "login"}, {"waitIdle": 20000},
        {"expectAlert": {"title": "Problem downloading playbook"}},
        {"press": "Overwrite"}, {"waitIdle": 20000}, {"wait": 100},
        {"tapOn": "closeB"}, {"wait": 600}, {"tapOn": "playBookListB"}, {"wait": 800},
        {"waitIdle": 20000}, {"wait": 1000}, {"shot": "list.png"}, {"dump": "list.json"}])");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const Json rows = readDump(work, "list.json")["editor"]["playbookList"]["rows"];
    Json sections = Json::array();
    for (const Json& row : rows)
        if (row["name"] == "myPlayBook") sections.push_back(row["section"]);
    EXPECT_EQ(sections, Json::array({"network"})) << rows.dump();
}
