// What the service makes of the JSON it is sent: a body, a query value or a stored document is
// parsed within limits of nesting, values, records and fields per record, so that no input can
// exhaust the stack (nlohmann copies and writes values recursively), the memory, or the time of
// the merge (fields of a record are found by a linear search). Free functions without state.
#pragma once

#include <optional>
#include <string_view>

#include "service_config.h"
#include "shell/json.h"

namespace service::body {

// Containers nested in one another, the outermost included; a playbook needs about twelve.
inline constexpr int kMaxDepth = 32;
// Fields of one record; the records of a playbook have about twenty.
inline constexpr size_t kMaxFields = 256;

struct Limits {
    size_t maxBytes = 32u * 1024 * 1024;
    size_t maxValues = 2'000'000;
    size_t maxRecords = 400'000;
};

Limits limitsOf(const ServiceConfig& config);

// The body as a JSON object. ApiError 400 when it is no JSON object, nests deeper than
// kMaxDepth or has a record of more than kMaxFields fields; 413 when it holds more values or
// records than the limits allow (the byte limit is the reader's).
Json parseObject(std::string_view text, const Limits& limits);

// Any JSON value nested at most kMaxDepth deep (other limits aside: for documents the service
// stored itself and for query values); nothing when the text is not one.
std::optional<Json> parseValue(std::string_view text);

// The records (objects) in `value`, counted without recursion.
size_t countRecords(const Json& value);

}  // namespace service::body
