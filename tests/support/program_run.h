// Runs one of the project's programs (from the build's bin/) as a process and collects what it
// printed: for tests that drive vantrel, vantrel-tool or vantrel-network from outside.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

struct ProgramRun {
    int exitCode = -1;  // -1 when the program crashed or did not finish in time
    QByteArray out;
    QByteArray err;
};

struct ProgramOptions {
    QMap<QString, QString> environment;  // set on top of the test's own environment
    QStringList unset;                   // removed from it
    QString workingDirectory;
    QByteArray input;  // written to standard input, which is then closed
    int timeoutMs = 60000;
};

inline QString programPath(const char* name) {
    return QStringLiteral(VANTREL_BINARY_DIR "/bin/") + QString::fromLatin1(name);
}

inline ProgramRun runProgram(const char* name, const QStringList& arguments,
                             const ProgramOptions& options = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A program under test never reaches the desktop's keychain: its session bus does not exist.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent/vantrel-test-bus"));
    for (const QString& key : options.unset) environment.remove(key);
    for (auto it = options.environment.begin(); it != options.environment.end(); ++it)
        environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);
    if (!options.workingDirectory.isEmpty()) process.setWorkingDirectory(options.workingDirectory);
    process.start(programPath(name), arguments);
    process.write(options.input);
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(options.timeoutMs);
    EXPECT_TRUE(finished) << name << " did not finish";
    if (!finished) process.kill();
    const int code =
        finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, process.readAllStandardOutput(), process.readAllStandardError()};
}

// A scripted run of the app, offscreen, on the documents directory "documents" of `work`, with
// `work` as its working directory (where relative shots and dumps go).
inline ProgramRun runAppScript(const QString& script, const QString& work) {
    return runProgram(
        "vantrel",
        {QStringLiteral("--script"), script, QStringLiteral("--documents"),
         QDir(work).filePath(QStringLiteral("documents"))},
        {.environment = {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}},
         .workingDirectory = work});
}

// A script kept with the end-to-end tests, in tests/e2e/data.
inline QString e2eScript(const char* name) {
    return QFileInfo(QStringLiteral(VANTREL_TEST_DATA))
        .dir()
        .filePath(QStringLiteral("e2e/data/") + QString::fromLatin1(name));
}
