/*
 * Starts the service as a separate process, talks to it over HTTP, stops it, and then runs
 * one-shot administration commands on the same database. The order matters: the port comes from
 * the banner before a client can connect, the log is read once the process has ended, and the
 * commands act on the account registered over HTTP. The database file in the temporary directory
 * links the two halves.
 */
#include <QProcess>
#include <QRegularExpression>

#include "service_fixture.h"
#include "support/program_run.h"

using namespace service_test;

namespace {

const QString kBinary = programPath("vantrel-network");

// Runs one administration command against `db`; its standard output.
QString admin(const QString& db, const QStringList& words, int expectedCode = 0) {
    // `--db` precedes the command words. A wrong exit code fails the test without ending it, so
    // the output is still returned.
    const ProgramRun run =
        runProgram("vantrel-network", QStringList{QStringLiteral("--db"), db} + words);
    EXPECT_EQ(run.exitCode, expectedCode) << words.join(QLatin1Char(' ')).toStdString();
    return QString::fromLocal8Bit(run.out);
}

TEST(ServiceBinary, ServesOnAFreePortLogsNoSecretsAndIsAdministeredFromTheCommandLine) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("network.db"));
    QProcess service;
    service.start(kBinary, {QStringLiteral("serve"), QStringLiteral("--listen"),
                            QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"), db,
                            QStringLiteral("--access-log")});
    ASSERT_TRUE(service.waitForReadyRead(30000));
    const QString banner = QString::fromLocal8Bit(service.readLine());
    const auto match =
        QRegularExpression(QStringLiteral("serving http://127\\.0\\.0\\.1:(\\d+)/api/"))
            .match(banner);
    // Port 0 left the choice to the system; a banner with `:40123/api/` yields "40123" for the
    // client below.
    ASSERT_TRUE(match.hasMatch()) << banner.toStdString();

    Client c(match.captured(1).toInt());
    const std::string secret = "Query-Secret-42";
    Answer registered =
        c.post("users", {{"username", "ann"}, {"password", secret}, {"email", "ann@x.org"}});
    ASSERT_EQ(registered.status, 201);
    EXPECT_EQ(c.get("users", {{"username", "ann"}, {"password", secret}}).status, 200);
    EXPECT_EQ(c.get("users", {{"username", "ann"}, {"password", secret + "x"}}).status, 401);
    // Waiting for the exit before reading standard error makes the log complete.
    service.terminate();
    ASSERT_TRUE(service.waitForFinished(30000));
    EXPECT_EQ(service.exitCode(), 0);
    const QString log = QString::fromLocal8Bit(service.readAllStandardError());
    EXPECT_TRUE(log.contains(QStringLiteral("(I) GET /api/users 200"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("(I) GET /api/users 401"))) << log.toStdString();
    // The refused password is `secret + "x"`, so this one search covers both log-ins.
    EXPECT_FALSE(log.contains(QString::fromStdString(secret)));
    EXPECT_FALSE(log.contains(QString::fromStdString(registered.body["session_token"])));

    admin(db, {QStringLiteral("teams"), QStringLiteral("add"), QStringLiteral("Eagles")});
    // A name already present ends with exit code 1.
    admin(db, {QStringLiteral("teams"), QStringLiteral("add"), QStringLiteral("Eagles")}, 1);
    admin(db, {QStringLiteral("teams"), QStringLiteral("member"), QStringLiteral("Eagles"),
               QStringLiteral("ann"), QStringLiteral("coach")});
    admin(db, {QStringLiteral("users"), QStringLiteral("confirm"), QStringLiteral("nobody")}, 1);
    EXPECT_EQ(
        admin(db, {QStringLiteral("users"), QStringLiteral("confirm"), QStringLiteral("ann")}),
        QStringLiteral("ann: confirmed\n"));
    EXPECT_EQ(
        admin(db, {QStringLiteral("users"), QStringLiteral("disable"), QStringLiteral("ann")}),
        QStringLiteral("ann: disabled\n"));
    const QString users = admin(db, {QStringLiteral("users"), QStringLiteral("list")});
    // Disabling leaves the confirmation in place, so the row shows both states.
    EXPECT_TRUE(users.contains(QStringLiteral("ann\tann@x.org\tconfirmed disabled\tEagles/coach")))
        << users.toStdString();
}

}  // namespace
