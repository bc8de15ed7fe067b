// How user names and e-mail addresses are compared: trimmed, composed (NFC) and case-folded by
// Unicode's rules, so "Ärger", "ärger" and "A" with a combining diaeresis + "rger" are one name.
// The users table keeps this key beside each name and address, under a unique index.
#pragma once

#include <QString>

namespace service {

inline QString accountKey(const QString& text) {
    return text.trimmed()
        .normalized(QString::NormalizationForm_C)
        .toCaseFolded()
        .normalized(QString::NormalizationForm_C);
}

// A user name with a control character (NUL, line breaks, tabs, escapes) is refused.
inline bool hasControlCharacter(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control) return true;
    return false;
}

}  // namespace service
