/*
 * Pins down how a name becomes a file key and how a time becomes document text. The key tests run
 * tables of input and expected output through document::fileKey. The time test reads the text of
 * document::timestamp back and compares instants, so it passes in whatever zone the machine is set
 * to.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTimeZone>

#include "document/file_key.h"

TEST(FileKey, ReplacesEveryRunOfOtherCharactersByOneUnderscore) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("My Playbook!"), QStringLiteral("My_Playbook_")},
        {QStringLiteral("Été 16"), QStringLiteral("_t_16")},
        {QStringLiteral("a--b__c"), QStringLiteral("a--b__c")},
        {QStringLiteral("Pass Game?"), QStringLiteral("Pass_Game_")},
        {QStringLiteral("  Red / Zone  "), QStringLiteral("_Red_Zone_")},
        {QStringLiteral("../etc/passwd"), QStringLiteral("_etc_passwd")},
    };
    for (const auto& [name, key] : cases)
        EXPECT_EQ(document::fileKey(name), key) << name.toStdString();
}

TEST(FileKey, LongKeysKeepTheirHeadAndTail) {
    const QString a(150, QLatin1Char('a'));
    // The third case makes 154 characters once the space is replaced. The first 100 (b and 99 a)
    // and the last 20 (17 a and _12) stay, 120 in total. The last case is a single run, so 5000
    // characters shrink to one underscore.
    const std::pair<QString, QString> cases[] = {
        {QString(5000, QLatin1Char('a')), QString(120, QLatin1Char('a'))},
        {a.left(120), a.left(120)},
        {QStringLiteral("b") + a + QStringLiteral(" 12"),
         QStringLiteral("b") + a.left(99) + a.left(17) + QStringLiteral("_12")},
        {QString(5000, QChar(0xe9)), QStringLiteral("_")},
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(document::fileKey(name), key) << name.size();
    EXPECT_NE(document::fileKey(a + QStringLiteral(" 1")),
              document::fileKey(a + QStringLiteral(" 2")));
}

TEST(FileKey, TimestampHasTheDocumentForm) {
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7), QTimeZone(3600 * 5 + 1800));
    const QString text = document::timestamp(when);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d[+-]\\d{4}$"))
            .match(text)
            .hasMatch())
        << text.toStdString();
    // The same instant, whatever the local zone.
    const QDateTime back =
        QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The offset starts at position 19: sign, two digits of hours, two of minutes. +0530 gives 5 *
    // 3600 + 30 * 60 = 19800 seconds.
    const int sign = text.at(19) == QLatin1Char('-') ? -1 : 1;
    const int offset = sign * (text.mid(20, 2).toInt() * 3600 + text.mid(22, 2).toInt() * 60);
    QDateTime instant = back;
    instant.setTimeZone(QTimeZone(offset));
    EXPECT_EQ(instant.toUTC(), when.toUTC());
}
