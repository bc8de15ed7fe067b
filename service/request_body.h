// What the service makes of the JSON it reads: a body is parsed within limits of nesting (the
// document reader's), values, records and fields per record, so that no body can exhaust the
// stack (nlohmann copies and writes values recursively), the memory, or the time of the merge
// (fields of a record are found by a linear search); query values and stored documents within
// the nesting limit alone. Parsing takes time in proportion to the text. Free functions.
#pragma once

#include <optional>
#include <string_view>

#include "document/bounded_json.h"
#include "document/document_shape.h"
#include "service_config.h"
#include "shell/json.h"

namespace service::body {

// Containers nested in one another, the body itself included.
inline constexpr int kMaxDepth = document::kMaxNesting;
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

// Any JSON value nested at most kMaxDepth deep; nothing when the text is not one.
std::optional<Json> parseValue(std::string_view text);

using document::countRecords;

}  // namespace service::body
