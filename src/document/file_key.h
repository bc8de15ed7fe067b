// File names and timestamps as playbook documents write them.
#pragma once

#include <QDateTime>
#include <QString>

namespace document {

// A file key is at most this long: with ".json" and the few characters of a temporary save
// file it stays within every file system's name limit (255 bytes; 143 on encrypted homes).
// A longer key keeps its first 100 and its last 20 characters, so that names differing in a
// number at the end (" 1", " 2", ...) keep different files.
inline constexpr qsizetype kMaxFileKeyLength = 120;
inline constexpr qsizetype kFileKeyTail = 20;

// The name with every run of characters other than ASCII letters, digits, "_" and "-" replaced
// by one "_": "My Playbook!" gives "My_Playbook_". Cut to kMaxFileKeyLength characters.
QString fileKey(const QString& name);

// "%Y-%m-%d %H:%M:%S%z" in local time, e.g. "2026-12-23 14:05:09+0100". Texts of this form
// order correctly when compared byte by byte within one time zone.
QString timestamp(const QDateTime& when);
QString timestampNow();

}  // namespace document
