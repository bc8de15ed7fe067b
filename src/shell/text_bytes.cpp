/*
 * Measures and cuts text by its UTF-8 size while stepping through QString's UTF-16 units.
 */
#include "shell/text_bytes.h"

namespace text_bytes {

int length(const QString& text) {
    return static_cast<int>(text.toUtf8().size());
}

QString cut(const QString& text, int limit) {
    QString cut;
    int bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is taken as one character, so an emoji of two units counts as its four
        // bytes and is not split.
        const qsizetype size = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, size);
        const int characterBytes = length(character);
        // Stops at the first character that does not fit: "aé" with limit 2 gives "a", since "é"
        // needs two bytes.
        if (bytes + characterBytes > limit) break;
        bytes += characterBytes;
        cut += character;
        i += size - 1;
    }
    return cut;
}

QString shorten(const QString& text, int longest, int kept) {
    if (length(text) <= longest) return text;
    // The dots come on top of `kept`, so the result may reach kept + 3 bytes.
    return cut(text, kept) + QStringLiteral("...");
}

}  // namespace text_bytes
