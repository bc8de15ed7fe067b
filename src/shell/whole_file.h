// Writing a file's whole content so that it replaces the old one only once complete.
#pragma once

#include <QByteArray>
#include <QString>

namespace whole_file {

// Writes `bytes` into a file beside `path` and renames it over `path` only when every byte
// reached the disk; otherwise the old file stays and `error` (when given) says why.
// QSaveFile alone is not enough: in Qt 6.4 its commit() succeeds when the final flush wrote
// only part of the data (a full disk), leaving a truncated file in place.
bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr);

}  // namespace whole_file
