/*
 * Checks the debug output: what is printed in and outside debug mode, how messages name their
 * caller, and how nested records are laid out. ConsoleCapture collects the printed lines; built
 * with false it sees none from the plain, warning and table calls, while the error form of
 * debug::print throws in that state too.
 */
#include <gtest/gtest.h>

#include "shell/debug.h"
#include "support/console_capture.h"

namespace {
// The two wrappers give print a caller with a known name, which the expected texts repeat.
// Renaming either one breaks those comparisons.
void warnFromHere() {
    debug::print(false, QStringLiteral("low on chalk"));
}
void failFromHere() {
    debug::print(true, QStringLiteral("no field"));
}
}  // namespace

TEST(Debug, NothingReachesTheConsoleOutsideDebugMode) {
    ConsoleCapture console(false);
    debug::consolePrint(QStringLiteral("(I) Opening the active playbook"));
    warnFromHere();
    debug::printTable(Json{{"a", 1}});
    EXPECT_TRUE(console.lines().isEmpty());
}

TEST(Debug, WarningNamesTheCallerAndCarriesATrace) {
    ConsoleCapture console;
    warnFromHere();
    ASSERT_EQ(console.lines().size(), 1);
    // The trace after this prefix depends on the build, so just the start of the line is compared.
    EXPECT_TRUE(console.lines().first().startsWith(
        QStringLiteral("Warning - warnFromHere() : low on chalk | stack traceback:")))
        << console.lines().first().toStdString();
}

TEST(Debug, ErrorFormRaisesEvenOutsideDebugMode) {
    ConsoleCapture console(false);
    try {
        failFromHere();
        FAIL() << "no error raised";
    } catch (const debug::Error& e) {
        EXPECT_STREQ(e.what(), "Error - failFromHere() : no field |");
    }
    EXPECT_TRUE(console.lines().isEmpty());
}

TEST(Debug, SetDebugModeAcceptsOnlyBooleans) {
    ConsoleCapture console(false);
    debug::setDebugMode(Json(true));
    EXPECT_TRUE(debug::getDebugMode());
    try {
        debug::setDebugMode(Json("yes"));
        FAIL() << "no error raised";
    } catch (const debug::Error& e) {
        EXPECT_STREQ(e.what(), "Error - setDebugMode() : arg #1 is not a boolean value |");
    }
    // The refused argument leaves the mode as the earlier valid call set it.
    EXPECT_TRUE(debug::getDebugMode());
}

TEST(Debug, PrintTableIndentsNestedRecordsByKeyLength) {
    ConsoleCapture console;
    // The name comes before the id here and in the output, so printing follows the order of the
    // text and not the alphabet.
    const Json record = Json::parse(R"({"name": "Dive", "id": 3, "route": {"type": 1}})");
    debug::printTable(record);
    const QStringList& lines = console.lines();
    ASSERT_EQ(lines.size(), 8);
    // The address differs from run to run, which leaves the two ends of the line to compare.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("table: 0x")) &&
                lines[0].endsWith(QStringLiteral(" {")));
    EXPECT_EQ(lines[1], QStringLiteral("  [name] => \"Dive\""));
    EXPECT_EQ(lines[2], QStringLiteral("  [id] => 3"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("  [route] => table: 0x")) &&
                lines[3].endsWith(QStringLiteral(" {")));
    // "route" has 5 letters: entries 2 + 5 + 8 blanks in, the brace 2 + 5 + 6.
    EXPECT_EQ(lines[4], QString(15, QLatin1Char(' ')) + QStringLiteral("[type] => 1"));
    EXPECT_EQ(lines[5], QString(13, QLatin1Char(' ')) + QStringLiteral("}"));
    EXPECT_EQ(lines[6], QStringLiteral("}"));
    EXPECT_EQ(lines[7], QString());
}
