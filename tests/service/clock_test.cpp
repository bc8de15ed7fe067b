// The service's times: a change always moves its playbook's time on, whatever was stored.
#include <gtest/gtest.h>

#include <QDateTime>

#include "clock.h"

namespace {

TEST(ClockTest, AfterMovesOnFromTheStoredTime) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString future = service::clock::format(now.addDays(400));
    struct Case {
        QString previous;
        QString expected;  // empty: the current time
    };
    const Case cases[] = {
        // Ahead of the clock (another instance's clock, or many changes in one millisecond):
        // one millisecond later, across the second, day and year.
        {future, service::clock::format(now.addDays(400).addMSecs(1))},
        {QStringLiteral("2099-12-31 23:59:59.999"), QStringLiteral("2100-01-01 00:00:00.000")},
        {QStringLiteral("2099-06-30 12:00:00.000"), QStringLiteral("2099-06-30 12:00:00.001")},
        // Behind the clock, or not a stored time at all: the current time.
        {QStringLiteral("2020-01-01 00:00:00.000"), {}},
        {QString(), {}},
        {QStringLiteral("2099-06-30"), {}},
        {QStringLiteral("2099-06-30 12:00"), {}},
        {QStringLiteral("2099-06-30T12:00:00.000"), {}},
        {QStringLiteral("2099-13-30 12:00:00.000"), {}},
        {QStringLiteral("2099-06-30 12:00:00.000 junk"), {}},
        {QStringLiteral("2099-06-3x 12:00:00.000"), {}},
        {QStringLiteral("2099-06-30 12:60:00.000"), {}},
        {QStringLiteral("+099-06-30 12:00:00.000"), {}},
    };
    // The stored form, digit by digit.
    EXPECT_EQ(service::clock::format(QDateTime(QDate(987, 1, 2), QTime(3, 4, 5, 6), Qt::UTC)),
              QStringLiteral("0987-01-02 03:04:05.006"));
    for (const Case& c : cases) {
        const QString before = service::clock::now();
        const QString after = service::clock::after(c.previous);
        if (c.expected.isEmpty()) {
            EXPECT_GE(after, before) << c.previous.toStdString();
            EXPECT_LE(after, service::clock::now()) << c.previous.toStdString();
        } else {
            EXPECT_EQ(after, c.expected) << c.previous.toStdString();
        }
    }
}

}  // namespace
