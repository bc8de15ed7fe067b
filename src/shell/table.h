// Searches and copies over JSON records and lists, the shapes every document is made of.
#pragma once

#include <optional>
#include <vector>

#include "shell/json.h"

namespace table {

// Each helper that takes a table first raises std::logic_error with its fixed message when the
// value is neither an object nor an array.

// True if some entry's value equals `value`; with `deep`, nested records are searched too.
bool hasValue(const Json& table, const Json& value, bool deep = false);
bool hasKey(const Json& table, const std::string& key);
// Number of entries: object members or list elements.
size_t numChildren(const Json& table);
// Key of the first entry equal to `value` (a position, counted from 0, for lists).
std::optional<Json> find(const Json& table, const Json& value);

struct FindOptions {
    bool returnIndex = false;
};
// Elements of `list`, in order, whose fields equal every pair of `query` (or their positions,
// counted from 0, with returnIndex). The scan stops at the first gap (a null element).
// An empty query matches every element.
Json findWhere(const Json& list, const Json& query, FindOptions options = {});

// A copy; a shallow clone keeps nested records by value too, since JSON has no shared nodes.
inline Json clone(const Json& table) {
    return table;
}

}  // namespace table
