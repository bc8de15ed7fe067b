#include "request_body.h"

#include <vector>

#include "api_error.h"

namespace service::body {
namespace {

// Thrown out of the parser's callback to end the parse.
struct Refused {
    ApiError error;
};

ApiError tooLarge(const std::string& message) {
    return {413, "PayloadTooLargeError", message};
}

// Parses `text`, refusing what `limits` do not allow; nothing when it is not JSON.
std::optional<Json> parseWithin(std::string_view text, const Limits& limits) {
    size_t values = 0;
    size_t records = 0;
    std::vector<size_t> fields(kMaxDepth + 2, 0);  // of the record open at each depth
    const Json::parser_callback_t check = [&](int depth, Json::parse_event_t event, Json&) {
        switch (event) {
            case Json::parse_event_t::object_start:
            case Json::parse_event_t::array_start:
                if (depth >= kMaxDepth)
                    throw Refused{
                        ApiError::badRequest("The body nests lists and records more than " +
                                             std::to_string(kMaxDepth) + " deep.")};
                if (event == Json::parse_event_t::object_start) {
                    fields[size_t(depth) + 1] = 0;
                    if (++records > limits.maxRecords)
                        throw Refused{tooLarge("The body holds more than " +
                                               std::to_string(limits.maxRecords) + " records.")};
                }
                [[fallthrough]];
            case Json::parse_event_t::value:
                if (++values > limits.maxValues)
                    throw Refused{tooLarge("The body holds more than " +
                                           std::to_string(limits.maxValues) + " values.")};
                break;
            case Json::parse_event_t::key:
                if (++fields[size_t(depth)] > kMaxFields)
                    throw Refused{ApiError::badRequest("A record of the body has more than " +
                                                       std::to_string(kMaxFields) + " fields.")};
                break;
            default:
                break;
        }
        return true;
    };
    Json parsed = Json::parse(text.begin(), text.end(), check, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

}  // namespace

Limits limitsOf(const ServiceConfig& config) {
    return {config.maxBodyBytes, config.maxBodyValues, config.maxBodyRecords};
}

Json parseObject(std::string_view text, const Limits& limits) {
    std::optional<Json> body;
    try {
        body = parseWithin(text, limits);
    } catch (const Refused& refused) {
        throw refused.error;
    }
    if (!body || !body->is_object()) throw ApiError::badRequest("The body must be a JSON object.");
    return std::move(*body);
}

size_t countRecords(const Json& value) {
    size_t records = 0;
    std::vector<const Json*> open{&value};
    while (!open.empty()) {
        const Json* next = open.back();
        open.pop_back();
        if (next->is_object()) ++records;
        if (next->is_structured())
            for (const Json& child : *next)
                if (child.is_structured()) open.push_back(&child);
    }
    return records;
}

}  // namespace service::body
