/*
 * Reduces a name to an ASCII file key and writes a moment as local time with its UTC offset.
 */
#include "document/file_key.h"

namespace document {

QString fileKey(const QString& name) {
    // Work on the UTF-8 bytes, so that a run of non-ASCII characters is one run.
    const QByteArray bytes = name.toUtf8();
    QString key;
    key.reserve(bytes.size());
    bool inRun = false;
    for (const char c : bytes) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (keep) {
            key += QLatin1Char(c);
            // A kept "_" also ends a run, so "a _b" gives "a__b"; an empty name gives an empty
            // key.
            inRun = false;
        } else if (!inRun) {
            key += QLatin1Char('_');
            inRun = true;
        }
    }
    // The key is pure ASCII by now, so the cut cannot split a character.
    if (key.size() > kMaxFileKeyLength)
        key = key.left(kMaxFileKeyLength - kFileKeyTail) + key.right(kFileKeyTail);
    return key;
}

QString timestamp(const QDateTime& when) {
    const QDateTime local = when.toLocalTime();
    const int offset = local.offsetFromUtc() / 60;
    // The sign is written separately: -210 minutes gives 3 and 30, hence "-0330"; dividing the
    // negative offset would put a minus in both parts.
    const int absolute = std::abs(offset);
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1%2")
               .arg(absolute / 60, 2, 10, QLatin1Char('0'))
               .arg(absolute % 60, 2, 10, QLatin1Char('0'));
}

QString timestampNow() {
    return timestamp(QDateTime::currentDateTime());
}

}  // namespace document
