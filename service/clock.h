// Times as the service stores and answers them: UTC, "YYYY-MM-DD HH:MM:SS.mmm", a form that
// SQLite's strftime reads and that orders correctly as text.
#pragma once

#include <QDateTime>
#include <QString>

namespace service::clock {

inline QString format(const QDateTime& when) {
    return when.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}
inline QString now() {
    return format(QDateTime::currentDateTimeUtc());
}
inline QString inDays(int days) {
    return format(QDateTime::currentDateTimeUtc().addDays(days));
}
inline qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// A time later than `previous`: clients notice a change only when the time moves.
inline QString after(const QString& previous) {
    const QDateTime current = QDateTime::currentDateTimeUtc();
    // Read as UTC from the start: a text read as local time first goes through mktime, which
    // takes the C library's global time-zone lock on every update.
    const QDate day = QDate::fromString(previous.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(previous.mid(11), QStringLiteral("HH:mm:ss.zzz"));
    const QDateTime last(day, time, Qt::UTC);
    if (previous.size() == 23 && previous[10] == QLatin1Char(' ') && time.isValid() &&
        last.isValid() && current <= last)
        return format(last.addMSecs(1));
    return format(current);
}

}  // namespace service::clock
