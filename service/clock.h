// Times as the service stores and answers them: UTC, "YYYY-MM-DD HH:MM:SS.mmm", a form that
// SQLite's strftime reads and that orders correctly as text. Written and read with Qt's ISO
// forms of the date and the time: QDateTime's toString and fromString with a format string read
// the format and consult the locale on every call, a cost on every update and session check.
#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringView>

namespace service::clock {

// The stored form of a time in milliseconds since the epoch.
inline QString formatMs(qint64 ms) {
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    return when.date().toString(Qt::ISODate) + QLatin1Char(' ') +
           when.time().toString(Qt::ISODateWithMs);
}

// A stored time in milliseconds since the epoch; nothing when `text` is not one.
inline std::optional<qint64> parseMs(const QString& text) {
    if (text.size() != 23 || text[10] != QLatin1Char(' ')) return std::nullopt;
    const QDate day = QDate::fromString(QStringView(text).left(10), Qt::ISODate);
    const QTime time = QTime::fromString(QStringView(text).mid(11), Qt::ISODateWithMs);
    if (!day.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(day, time, Qt::UTC).toMSecsSinceEpoch();
}

inline QString format(const QDateTime& when) {
    return formatMs(when.toMSecsSinceEpoch());
}
inline QString now() {
    return formatMs(QDateTime::currentMSecsSinceEpoch());
}
inline QString inDays(int days) {
    return formatMs(QDateTime::currentMSecsSinceEpoch() + qint64(days) * 24 * 3600 * 1000);
}
inline qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// A time later than `previous`: clients notice a change only when the time moves.
inline QString after(const QString& previous) {
    const qint64 current = QDateTime::currentMSecsSinceEpoch();
    if (const std::optional<qint64> last = parseMs(previous); last && current <= *last)
        return formatMs(*last + 1);
    return formatMs(current);
}

}  // namespace service::clock
