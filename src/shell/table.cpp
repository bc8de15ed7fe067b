/*
 * Searches JSON objects and lists by value, so a nested record matches on its whole content. The
 * functions that search check their table arguments through requireTable() and throw before
 * looking at any entry, while numChildren() answers 0 for a scalar. List positions count from 0,
 * both as input and as result.
 */
#include "shell/table.h"

#include <cstdlib>
#include <stdexcept>

namespace table {
namespace {

void requireTable(const Json& value, const char* message) {
    if (!value.is_object() && !value.is_array()) throw std::logic_error(message);
}

// Extra fields in the element are ignored; a missing or different one rejects it. An element that
// is not an object matches only an empty query.
bool matches(const Json& element, const Json& query) {
    if (!element.is_object()) return query.empty();
    for (auto it = query.begin(); it != query.end(); ++it) {
        auto field = element.find(it.key());
        if (field == element.end() || *field != it.value()) return false;
    }
    return true;
}

}  // namespace

bool hasValue(const Json& table, const Json& value, bool deep) {
    requireTable(table, "table.hasValue: the first argument must be a table");
    for (const auto& entry : table) {
        if (entry == value) return true;
        // The entry itself was compared above, so a nested record can match as a whole before its
        // contents are searched. The type test also keeps scalars away from the recursive call,
        // where requireTable() would throw.
        if (deep && (entry.is_object() || entry.is_array()) && hasValue(entry, value, true)) {
            return true;
        }
    }
    return false;
}

bool hasKey(const Json& table, const std::string& key) {
    requireTable(table, "table.hasKey: the first argument must be a table");
    if (table.is_object()) return table.contains(key);
    // Lists are keyed by position.
    char* end = nullptr;
    const unsigned long index = std::strtoul(key.c_str(), &end, 10);
    // The whole key must be numeric, so "2x" is refused, and the empty key is excluded because
    // strtoul() would read it as 0. In a list of three, "2" exists and "3" does not.
    return !key.empty() && *end == '\0' && index < table.size();
}

size_t numChildren(const Json& table) {
    return table.is_structured() ? table.size() : 0;
}

// The result's type follows the container: a number for a list, a string key for an object.
std::optional<Json> find(const Json& table, const Json& value) {
    requireTable(table, "table.find: the first argument must be a table");
    if (table.is_array()) {
        for (size_t i = 0; i < table.size(); ++i) {
            if (table[i] == value) return Json(i);
        }
        return std::nullopt;
    }
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it.value() == value) return Json(it.key());
    }
    return std::nullopt;
}

Json findWhere(const Json& list, const Json& query, FindOptions options) {
    requireTable(list, "table.findWhere: the first argument must be a table");
    requireTable(query, "table.findWhere: the second argument must be a table");
    Json result = Json::array();
    // An object passes the check above but has no ordered elements to scan, so it gives an empty
    // list.
    if (!list.is_array()) return result;
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& element = list[i];
        // With [a, null, b], only a is examined.
        if (element.is_null()) break;
        if (matches(element, query)) {
            result.push_back(options.returnIndex ? Json(i) : element);
        }
    }
    return result;
}

}  // namespace table
