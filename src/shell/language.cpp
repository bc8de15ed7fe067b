/*
 * Loads a two-level JSON message table once and answers lookups from it; separately, singularize()
 * strips English plural endings by rule. Load failures are only logged: the table then stays an
 * empty object and message() returns empty texts.
 */
#include "shell/language.h"

#include <array>
#include <QFile>

#include "shell/debug.h"

Language::Language(const QString& resourcePath) {
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly)) {
        debug::consolePrint(
            QStringLiteral("(W) Cannot open the message table %1").arg(resourcePath));
        return;
    }
    const QByteArray bytes = file.readAll();
    // The final false turns off parse exceptions; malformed input comes back as a discarded value,
    // which the next check catches.
    Json parsed = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        debug::consolePrint(
            QStringLiteral("(W) The message table %1 is not valid JSON").arg(resourcePath));
        return;
    }
    m_messages = std::move(parsed);
}

QString Language::message(const char* group, const char* key) const {
    auto g = m_messages.find(group);
    if (g == m_messages.end()) return {};
    // A group that is not an object, or an entry that is not a string, also gives an empty text.
    return jsonutil::text(*g, key);
}

namespace language {

// The rules run from specific to general, and the first match decides: listed words, words ending
// in "series", consonant plus "ies", then a plain final "s". The list is compared
// case-sensitively.
QString singularize(const QString& word) {
    static const std::array<const char*, 38> uncountable{
        "news",      "you",     "swine",    "rhinoceros", "elk",       "innings",     "chassis",
        "clippers",  "hijinks", "breeches", "pincers",    "shears",    "proceedings", "bison",
        "deer",      "moose",   "sheep",    "fish",       "rice",      "rain",        "series",
        "species",   "money",   "paper",    "sewage",     "pollution", "information", "equipment",
        "machinery", "labour",  "jeans",    "justice",    "health",    "cooperation", "digestion",
        "excretion", "enegery", "advice"};
    for (const char* w : uncountable) {
        if (word == QLatin1String(w)) return word;
    }
    if (word.endsWith(QLatin1String("series"))) return word;
    // The length check keeps the index of the letter before "ies" valid. In "categories" that
    // letter is "r", so the ending becomes "y"; after a vowel or "y" the word falls through and
    // loses only its "s".
    if (word.size() > 3 && word.endsWith(QLatin1String("ies"))) {
        const QChar before = word.at(word.size() - 4);
        if (before.isLetter() && !QStringLiteral("aeiouy").contains(before)) {
            return word.left(word.size() - 3) + QLatin1Char('y');
        }
    }
    if (word.endsWith(QLatin1Char('s'))) return word.left(word.size() - 1);
    return word;
}

}  // namespace language
