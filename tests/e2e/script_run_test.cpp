/*
 * Runs the app on JSON scripts and judges it from outside: by its exit code, its error text, and
 * the pictures and state dumps a script leaves behind. Scripts come from the test data or are
 * written by the test itself just before the run. Each test has its own temporary directory, which
 * takes the output and holds the documents folder, so nothing passes from one test to the next.
 * The files are read only after the run has returned, and the exit code is checked first, because
 * it explains any file that is absent.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include "migration/legacy_schema.h"
#include "shell/json.h"
#include "support/program_run.h"

namespace {

struct ProcessRun {
    // Starts at -1, so a result that was never filled in can't pass for the 0 of a good run or the
    // 1 of a failed step.
    int exitCode = -1;
    QString errors;
};

// The error bytes are decoded as UTF-8 here so that tests can search them as text. The caller must
// keep `work` alive while it reads the results, since QTemporaryDir removes the directory when it
// goes out of scope.
ProcessRun runScript(const QString& script, const QTemporaryDir& work) {
    const ProgramRun run = runAppScript(script, work.path());
    return {run.exitCode, QString::fromUtf8(run.err)};
}

// Samples every eighth pixel both ways, 128 x 96 points for a 1024 x 768 picture, so details
// thinner than that can be missed and the count is a lower bound. A null image has no rows and
// gives 0.
int distinctColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8) colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

}  // namespace

TEST(ScriptRun, LaunchToEditorWritesTheStageAsAPicture) {
    QTemporaryDir work;
    // The example script lives beside these tests.
    const QString script = e2eScript("launch.json");
    const ProcessRun run = runScript(script, work);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    for (const char* name : {"splash.png", "editor.png"}) {
        const QImage shot(work.filePath(QString::fromLatin1(name)));
        // QImage reports a missing or unreadable file as a null image, so this tells "not written"
        // apart from "wrong size".
        ASSERT_FALSE(shot.isNull()) << name;
        EXPECT_EQ(shot.size(), QSize(1024, 768));
        EXPECT_GT(distinctColours(shot), 1) << name << " is blank";
    }
    QFile dump(work.filePath(QStringLiteral("state.json")));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const Json state = Json::parse(dump.readAll().toStdString());
    EXPECT_EQ(state["scene"], "editor");
    EXPECT_EQ(state["overlay"], "");
}

TEST(ScriptRun, AFailedExpectationExitsWithOneAndSaysWhy) {
    QTemporaryDir work;
    const QString script = work.filePath(QStringLiteral("fail.json"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"([{"wait": 10}, {"expectScene": "update"}])");
    // Closing flushes the buffered text; without it the app could read an empty or partial script.
    file.close();
    const ProcessRun run = runScript(script, work);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(
        QStringLiteral("expected the scene \"update\", the current scene is \"splash\"")))
        << run.errors.toStdString();
}

TEST(ScriptRun, ALegacyPlaybookShowsTheUpdateScreenThenTheSplash) {
    QTemporaryDir work;
    // The folder must exist before the database is created in it, and both before the app starts,
    // because this run is about what the app finds at launch.
    ASSERT_TRUE(QDir(work.path()).mkpath(QStringLiteral("documents")));
    ASSERT_TRUE(legacy_schema::LegacyDatabase::create(
        work.filePath(QStringLiteral("documents/Week 1.vpb")), 2, QStringLiteral("Week 1")));
    const QString script = e2eScript("update.json");
    const ProcessRun run = runScript(script, work);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QImage shot(work.filePath(QStringLiteral("update.png")));
    ASSERT_EQ(shot.size(), QSize(1024, 768));
    // The spinner's dark square in the centre, on the lighter board.
    EXPECT_EQ(QColor(shot.pixel(512 - 40, 384 - 40)), QColor(26, 26, 26));
    // An equal-channel colour has that channel as its grey value, so the square's (26, 26, 26)
    // gives 26 and anything above it is lighter than the square.
    EXPECT_GT(qGray(shot.pixel(512, 200)), 26);
    // At the end the green check mark stands where the spinner was.
    const QColor done(QImage(work.filePath(QStringLiteral("update_done.png"))).pixel(500, 400));
    // Grey, black and white have equal channels, so a lead of more than 40 over both red and blue
    // can only come from a clearly green pixel.
    EXPECT_GT(done.green(), done.red() + 40);
    EXPECT_GT(done.green(), done.blue() + 40);
    // A dump on the update screen leaves the registry alone: no playbook is looked up yet.
    QFile dump(work.filePath(QStringLiteral("update_state.json")));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const Json state = Json::parse(dump.readAll().toStdString());
    EXPECT_EQ(state["scene"], "update");
    EXPECT_EQ(state["activePlaybook"], "");
    // The conversion replaces the old file: "Week 1.vpb" becomes "Week_1.json", with the space
    // turned into an underscore, and the old one is gone.
    EXPECT_TRUE(QFile::exists(work.filePath(QStringLiteral("documents/Week_1.json"))));
    EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("documents/Week 1.vpb"))));
}

TEST(ScriptRun, TheDumpCarriesTheEditorsState) {
    QTemporaryDir work;
    const QString script = work.filePath(QStringLiteral("editor.json"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The sign-up reminder opens over a new device's editor first.
    file.write(R"([{"wait": 3000}, {"tapOn": "Remind me later"}, {"wait": 600},
                   {"tap": [26, 735]}, {"tap": [60, 27]}, {"wait": 300}, {"dump": "state.json"}])");
    file.close();
    const ProcessRun run = runScript(script, work);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    QFile dump(work.filePath(QStringLiteral("state.json")));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const Json state = Json::parse(dump.readAll().toStdString());
    const Json& editor = state["editor"];
    // The Options switch closed the route tool and slid its panel in.
    EXPECT_EQ(editor["tools"]["currentTool"], nullptr);
    EXPECT_EQ(editor["tools"]["drawing"], false);
    EXPECT_EQ(editor["openPanels"], Json::array({"optionsPanel"}));
    // With no saved play on the field the title is the playbook's name alone; the null play id
    // below belongs to the same state.
    EXPECT_EQ(editor["title"], state["activePlaybook"]);
    EXPECT_EQ(editor["background"], "default");
    EXPECT_EQ(editor["blackAndWhite"], false);
    EXPECT_EQ(editor["currentPlay"]["id"], nullptr);
}

TEST(ScriptRun, TapOnFindsAControlByNameOrLabelAndTheDumpListsTheControls) {
    QTemporaryDir work;
    const QString script = work.filePath(QStringLiteral("tap_on.json"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"([{"wait": 3000}, {"tapOn": "Remind me later"}, {"wait": 600},
                   {"tapOn": "saveB"}, {"wait": 300}, {"dump": "on.json"},
                   {"tapOn": "Save"}, {"wait": 300}, {"dump": "off.json"},
                   {"tapOn": "noSuchControl"}])");
    file.close();
    const ProcessRun run = runScript(script, work);
    // The unknown control is the tenth and last step, counted from 1, so both dumps are already
    // written when the run stops with 1.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(
        QStringLiteral("Step 10 {\"tapOn\":\"noSuchControl\"}: no visible control is named or "
                       "labelled \"noSuchControl\"")))
        << run.errors.toStdString();
    // Returns the dumped entry of the Save switch, or null if there is none. The checks inside are
    // EXPECT because ASSERT returns without a value, which a lambda returning Json can't do.
    const auto saveSwitch = [&](const char* dumpName) {
        QFile dump(work.filePath(QString::fromLatin1(dumpName)));
        EXPECT_TRUE(dump.open(QIODevice::ReadOnly)) << dumpName;
        const Json state = Json::parse(dump.readAll().toStdString());
        Json found;
        for (const Json& control : state["controls"]) {
            EXPECT_GT(control["width"].get<double>(), 0) << control.dump();
            EXPECT_GT(control["height"].get<double>(), 0) << control.dump();
            if (control["name"] == "saveB") found = control;
        }
        return found;
    };
    // The first tap turned the Save switch on by its name, the second off again by its label.
    const Json on = saveSwitch("on.json");
    // Must come before the lookups: `on` is const, and a const Json can't be indexed by key when
    // it is null.
    ASSERT_TRUE(on.is_object());
    EXPECT_EQ(on["label"], "Save");
    EXPECT_EQ(on["on"], true);
    // An absent switch would give null here, which differs from false, so the check fails then
    // too.
    EXPECT_EQ(saveSwitch("off.json")["on"], false);
}

// The tutorial's slides come from the app's own scripted run; the script keeps working.
TEST(ScriptRun, TheTutorialSlidesAreMadeByTheAppsOwnScript) {
    QTemporaryDir work;
    // dir() drops the last part of the data path and "/.." goes up one more: "/r/tests/data" would
    // give "/r/tests/..", which is "/r".
    const QString root = QFileInfo(QStringLiteral(VANTREL_TEST_DATA)).dir().absolutePath() +
                         QStringLiteral("/..");
    // The offscreen platform lets Qt draw without a display. The service address is on this
    // machine, and the slides land in the working directory, where the loop below looks for them.
    const ProgramRun run = runProgram(
        "vantrel",
        {QStringLiteral("--script"), root + QStringLiteral("/scripts/tutorial/slides.json"),
         QStringLiteral("--documents"), work.filePath(QStringLiteral("documents")),
         QStringLiteral("--api"), QStringLiteral("http://127.0.0.1:9/")},
        {.environment = {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}},
         .workingDirectory = work.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    for (int number = 1; number <= 12; ++number) {
        const QImage slide(work.filePath(QStringLiteral("slide%1.jpeg").arg(number)));
        ASSERT_FALSE(slide.isNull()) << number;
        EXPECT_EQ(slide.size(), QSize(1024, 768));
        // Stricter than the launch test's limit of 1: a slide showing just a few flat colours
        // fails as well.
        EXPECT_GT(distinctColours(slide), 20) << "slide " << number << " is nearly blank";
    }
}
