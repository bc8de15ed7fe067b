// The app's message table (from the resource "data/strings.json") and the word singulariser.
#pragma once

#include <QString>

#include "shell/json.h"

class Language {
public:
    // Loads the table from `resourcePath`; a missing or unreadable file leaves it empty.
    explicit Language(const QString& resourcePath = QStringLiteral(":/data/strings.json"));

    const Json& messages() const { return m_messages; }
    // The text of `group`.`key`, or an empty text when the table has none.
    QString message(const char* group, const char* key) const;

private:
    Json m_messages = Json::object();
};

namespace language {
// "playbooks" gives "playbook", "categories" "category"; uncountable words stay as they are.
QString singularize(const QString& word);
}  // namespace language
