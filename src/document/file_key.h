// File names and timestamps as playbook documents write them.
#pragma once

#include <QDateTime>
#include <QString>

namespace document {

// The name with every run of characters other than ASCII letters, digits, "_" and "-" replaced
// by one "_": "My Playbook!" gives "My_Playbook_".
QString fileKey(const QString& name);

// "%Y-%m-%d %H:%M:%S%z" in local time, e.g. "2026-12-23 14:05:09+0100". Texts of this form
// order correctly when compared byte by byte within one time zone.
QString timestamp(const QDateTime& when);
QString timestampNow();

}  // namespace document
