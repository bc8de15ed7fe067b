#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include "shell/json.h"

namespace {

struct ProcessRun {
    int exitCode = -1;
    QString errors;
};

ProcessRun runScript(const QString& script, const QTemporaryDir& work) {
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(environment);
    app.setWorkingDirectory(work.path());
    app.start(QStringLiteral(VANTREL_BINARY_DIR "/bin/vantrel"),
              {QStringLiteral("--script"), script, QStringLiteral("--documents"),
               work.filePath(QStringLiteral("documents"))});
    if (!app.waitForFinished(60000)) return {};
    return {app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1,
            QString::fromUtf8(app.readAllStandardError())};
}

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
    const QString script = QFileInfo(QStringLiteral(VANTREL_TEST_DATA))
                               .dir()
                               .filePath(QStringLiteral("e2e/data/launch.json"));
    const ProcessRun run = runScript(script, work);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    for (const char* name : {"splash.png", "editor.png"}) {
        const QImage shot(work.filePath(QString::fromLatin1(name)));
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
    file.close();
    const ProcessRun run = runScript(script, work);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(
        QStringLiteral("expected the scene \"update\", the current scene is \"splash\"")))
        << run.errors.toStdString();
}

TEST(ScriptRun, TheDumpCarriesTheEditorsState) {
    QTemporaryDir work;
    const QString script = work.filePath(QStringLiteral("editor.json"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"([{"wait": 3000}, {"tap": [26, 735]}, {"tap": [60, 27]}, {"wait": 300},
                   {"dump": "state.json"}])");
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
    EXPECT_EQ(editor["title"], state["activePlaybook"]);
    EXPECT_EQ(editor["background"], "default");
    EXPECT_EQ(editor["blackAndWhite"], false);
    EXPECT_EQ(editor["currentPlay"]["id"], nullptr);
}
