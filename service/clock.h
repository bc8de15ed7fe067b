// Times as the service stores and answers them: UTC, "YYYY-MM-DD HH:MM:SS.mmm", a form that
// SQLite's strftime reads and that orders correctly as text. Written and read by hand:
// QDateTime's toString and fromString with a format read the format and consult the locale on
// every call, a cost on every update and session check.
#pragma once

#include <cstdio>
#include <optional>

#include <QDateTime>
#include <QString>

namespace service::clock {

// The stored form of a time in milliseconds since the epoch.
inline QString formatMs(qint64 ms) {
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    const QDate day = when.date();
    const QTime time = when.time();
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", day.year(), day.month(),
                  day.day(), time.hour(), time.minute(), time.second(), time.msec());
    return QString::fromLatin1(text);
}

// A stored time in milliseconds since the epoch; nothing when `text` is not one.
inline std::optional<qint64> parseMs(const QString& text) {
    static constexpr char kShape[] = "dddd-dd-dd dd:dd:dd.ddd";
    if (text.size() != qsizetype(sizeof kShape - 1)) return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (kShape[i] == 'd' ? c < u'0' || c > u'9' : c != char16_t(kShape[i])) return std::nullopt;
    }
    const auto number = [&text](qsizetype from, qsizetype digits) {
        int value = 0;
        for (qsizetype i = from; i < from + digits; ++i)
            value = value * 10 + (text[i].unicode() - u'0');
        return value;
    };
    const QDate day(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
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
