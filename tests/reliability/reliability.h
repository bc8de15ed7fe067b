// Shared pieces of the reliability suite: the short (CI) and long (on demand) form, the figures
// each test reports, and comparing a playbook as the coach sees it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <set>
#include <string>

#include "document/document_shape.h"
#include "shell/json.h"

namespace reliability {

inline QString s(const char* text) {
    return QString::fromUtf8(text);
}

// A playbook file as JSON, or nothing when it cannot be read whole.
inline std::optional<Json> readDocument(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    auto parsed = document::parseJson(file.readAll());
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

// VANTREL_RELIABILITY_LONG=1 selects the long form.
inline bool longForm() {
    return qEnvironmentVariableIntValue("VANTREL_RELIABILITY_LONG") == 1;
}

inline int scaled(int shortForm, int longFormValue) {
    return longForm() ? longFormValue : shortForm;
}

// A figure of the run: printed as one line (collected into docs/reliability.md) and kept in
// the test's XML record.
inline void figure(const std::string& name, const std::string& value) {
    std::printf("[ figure   ] %s = %s\n", name.c_str(), value.c_str());
    std::fflush(stdout);
    ::testing::Test::RecordProperty(name, value);
}
inline void figure(const std::string& name, long long value) {
    figure(name, std::to_string(value));
}

// The content of a playbook as the coach sees it: without the times a save stamps and the
// fields the service keeps about it.
inline Json content(Json document) {
    if (!document.is_object()) return document;
    for (const char* key : {"updatedAt", "createdAt", "owner", "ownerId", "shared", "sharings",
                            "id", "name", "version"})
        document.erase(key);
    return document;
}

// Play names that occur more than once.
inline std::set<std::string> repeatedPlayNames(const Json& document) {
    std::set<std::string> seen;
    std::set<std::string> repeated;
    if (!document.contains("plays")) return repeated;
    for (const Json& play : document["plays"]) {
        const std::string name = play.value("name", std::string());
        if (!seen.insert(name).second) repeated.insert(name);
    }
    return repeated;
}

inline std::set<std::string> playNames(const Json& document) {
    std::set<std::string> names;
    if (document.contains("plays"))
        for (const Json& play : document["plays"]) names.insert(play.value("name", std::string()));
    return names;
}

}  // namespace reliability
