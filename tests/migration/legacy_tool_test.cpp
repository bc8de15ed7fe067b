/*
 * Runs vantrel-tool as a separate process, first to migrate a legacy playbook whose name has 5000
 * characters and then to create another in the same directory. The second run must list both names
 * in full.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "fixtures.h"
#include "support/program_run.h"

using fixtures::s;

// A name longer than any file name converts, and the tool starts afterwards.
TEST(LegacyToolTest, AfterMigrateOfAVeryLongNameTheToolStarts) {
    QTemporaryDir documents;
    const QString longName = QString(5000, QLatin1Char('L'));
    fixtures::buildWeekOne(documents.filePath(s("Long.vpb")), longName);
    const QStringList base = {s("--documents"), documents.path()};

    const ProgramRun migrated = runProgram("vantrel-tool", base + QStringList{s("migrate")});
    EXPECT_EQ(migrated.exitCode, 0) << migrated.err.toStdString();
    EXPECT_TRUE(QDir(documents.path()).entryList({s("*.vpb")}).isEmpty());

    const ProgramRun created =
        runProgram("vantrel-tool", base + QStringList{s("create"), s("Next")});
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    // With exceptions off, output that is not JSON gives a discarded value instead of a throw.
    const Json list = Json::parse(created.out.toStdString(), nullptr, false);
    QStringList names;
    for (const Json& row : list) names << jsonutil::text(row, "friendlyName");
    EXPECT_TRUE(names.contains(longName));
    EXPECT_TRUE(names.contains(s("Next")));
}
