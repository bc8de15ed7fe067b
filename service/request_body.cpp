/*
 * Turns request text into JSON values or refuses it. parseObject hands the limits to the document
 * reader and translates its refusals into API errors, so a caller gets either an object or an
 * exception. parseValue throws no API error and leaves a missing value to its caller.
 */
#include "request_body.h"

#include "api_error.h"

namespace service::body {
namespace {

ApiError tooLarge(const std::string& message) {
    return {413, "PayloadTooLargeError", message};
}

}  // namespace

// Filled by position: the order must stay maxBytes, maxValues, maxRecords.
Limits limitsOf(const ServiceConfig& config) {
    return {config.maxBodyBytes, config.maxBodyValues, config.maxBodyRecords};
}

Json parseObject(std::string_view text, const Limits& limits) {
    using Refusal = document::BoundedJson::Refusal;
    const document::BoundedJson read =
        document::readBoundedJson(text, {.maxDepth = kMaxDepth,
                                         .maxFields = kMaxFields,
                                         .maxValues = limits.maxValues,
                                         .maxRecords = limits.maxRecords});
    // Exceeding a limit fixed in the code answers 400, exceeding a configured one 413.
    switch (read.refusal) {
        case Refusal::tooDeep:
            throw ApiError::badRequest("The body nests lists and records more than " +
                                       std::to_string(kMaxDepth) + " deep.");
        case Refusal::tooManyFields:
            throw ApiError::badRequest("A record of the body has more than " +
                                       std::to_string(kMaxFields) + " fields.");
        case Refusal::tooManyValues:
            throw tooLarge("The body holds more than " + std::to_string(limits.maxValues) +
                           " values.");
        case Refusal::tooManyRecords:
            throw tooLarge("The body holds more than " + std::to_string(limits.maxRecords) +
                           " records.");
        // Both go on to the check below: [1] is valid JSON but no object, so it gets the same 400.
        case Refusal::notJson:
        case Refusal::none:
            break;
    }
    if (!read.value || !read.value->is_object())
        throw ApiError::badRequest("The body must be a JSON object.");
    return std::move(*read.value);
}

std::optional<Json> parseValue(std::string_view text) {
    return document::parseJson(text);
}

}  // namespace service::body
