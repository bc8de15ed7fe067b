// The JSON record type every document, message and table helper works on, and its QString bridge.
#pragma once

#include <nlohmann/json.hpp>
#include <QString>

// Documents keep their key order so that files written back stay stable and diffable.
using Json = nlohmann::ordered_json;

namespace nlohmann {
template <>
struct adl_serializer<QString> {
    static void to_json(ordered_json& j, const QString& s) { j = s.toStdString(); }
    static void to_json(json& j, const QString& s) { j = s.toStdString(); }
    static void from_json(const ordered_json& j, QString& s) {
        s = QString::fromStdString(j.get<std::string>());
    }
    static void from_json(const json& j, QString& s) {
        s = QString::fromStdString(j.get<std::string>());
    }
};
}  // namespace nlohmann

namespace jsonutil {

// The text of a string field, or `fallback` when the field is missing or not a string.
inline QString text(const Json& record, const char* key, const QString& fallback = {}) {
    if (!record.is_object()) return fallback;
    auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return fallback;
    return QString::fromStdString(it->get<std::string>());
}

// An integer field, or `fallback` when the field is missing or not a number.
inline qint64 integer(const Json& record, const char* key, qint64 fallback = 0) {
    if (!record.is_object()) return fallback;
    auto it = record.find(key);
    if (it == record.end() || !it->is_number()) return fallback;
    return it->get<qint64>();
}

inline QString toQString(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>())
                             : QString::fromStdString(value.dump());
}

// A field as text whatever its kind (numbers as written); empty when missing or null.
inline QString scalarText(const Json& record, const char* key) {
    if (!record.is_object()) return {};
    auto it = record.find(key);
    if (it == record.end() || it->is_null()) return {};
    return toQString(*it);
}

}  // namespace jsonutil
