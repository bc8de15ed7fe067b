// A JSON reader that refuses, while it reads, what would exhaust the stack, the memory or the
// time of later work: nesting beyond a depth and, when asked, more fields per record or more
// values or records in all. Reading takes time in proportion to the text (nlohmann's parser
// callback, the library's own way to watch a parse, scans the enclosing list at the end of each
// record). Free functions; nothing is owned.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "shell/json.h"

namespace document {

struct JsonLimits {
    int maxDepth = 32;           // containers in one another, the outermost included
    std::size_t maxFields = 0;   // per record; 0: no limit
    std::size_t maxValues = 0;   // in all; 0: no limit
    std::size_t maxRecords = 0;  // objects in all; 0: no limit
};

struct BoundedJson {
    enum class Refusal { none, notJson, tooDeep, tooManyFields, tooManyValues, tooManyRecords };
    std::optional<Json> value;        // set when the text was read
    Refusal refusal = Refusal::none;  // why it was not
    std::string syntaxError;          // the reader's words, for text that is not JSON
};

BoundedJson readBoundedJson(std::string_view text, const JsonLimits& limits);

// The objects in `value`, itself included, counted without recursion.
std::size_t countRecords(const Json& value);

}  // namespace document
