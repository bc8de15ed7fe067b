// Lengths and cuts of texts counted in UTF-8 bytes, as the titles of the app measure them.
// Pure functions.
#pragma once

#include <QString>

namespace text_bytes {

int length(const QString& text);
// The first `limit` bytes of the text, never cutting a character in two.
QString cut(const QString& text, int limit);
// The text itself when it has at most `longest` bytes, otherwise its first `kept` bytes
// followed by "...".
QString shorten(const QString& text, int longest, int kept);

}  // namespace text_bytes
