#include "request_body.h"

#include <vector>

#include "api_error.h"

namespace service::body {
namespace {

ApiError tooLarge(const std::string& message) {
    return {413, "PayloadTooLargeError", message};
}

// Builds the parsed value from nlohmann's SAX events, refusing at the first event past a limit.
// (nlohmann's parser callback would do the checks, but its parser scans the enclosing list at
// the end of each record: quadratic in the records of one list.)
class BoundedBuilder : public nlohmann::json_sax<Json> {
public:
    explicit BoundedBuilder(const Limits* limits) : m_limits(limits) {}

    Json root;
    std::optional<ApiError> refusal;

    bool null() override { return add(nullptr); }
    bool boolean(bool value) override { return add(value); }
    bool number_integer(number_integer_t value) override { return add(value); }
    bool number_unsigned(number_unsigned_t value) override { return add(value); }
    bool number_float(number_float_t value, const string_t&) override { return add(value); }
    bool string(string_t& value) override { return add(std::move(value)); }
    bool binary(binary_t&) override { return false; }  // JSON text holds none

    bool start_object(std::size_t) override {
        if (!open() || !count(m_records, m_limits ? m_limits->maxRecords : 0, "records"))
            return false;
        return add(Json::object(), true);
    }
    bool start_array(std::size_t) override { return open() && add(Json::array(), true); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& key) override {
        if (m_limits && ++m_fields.back() > kMaxFields)
            return refuse(ApiError::badRequest("A record of the body has more than " +
                                               std::to_string(kMaxFields) + " fields."));
        m_key = std::move(key);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    bool refuse(ApiError error) {
        refusal = std::move(error);
        return false;
    }
    // `counter` passes `limit` (0: none) with one more.
    bool count(size_t& counter, size_t limit, const char* what) {
        if (!m_limits || ++counter <= limit) return true;
        return refuse(
            tooLarge("The body holds more than " + std::to_string(limit) + ' ' + what + '.'));
    }
    bool open() {
        if (m_open.size() < size_t(kMaxDepth)) return true;
        return refuse(ApiError::badRequest("The body nests lists and records more than " +
                                           std::to_string(kMaxDepth) + " deep."));
    }
    bool close() {
        m_open.pop_back();
        m_fields.pop_back();
        return true;
    }

    // Places a value in the container open last (a record: under the last key).
    bool add(Json value, bool opens = false) {
        if (!count(m_values, m_limits ? m_limits->maxValues : 0, "values")) return false;
        Json* placed = &root;
        if (m_open.empty()) {
            root = std::move(value);
        } else if (Json& parent = *m_open.back(); parent.is_array()) {
            parent.push_back(std::move(value));
            placed = &parent.back();
        } else {
            placed = &(parent[m_key] = std::move(value));
        }
        // A container's place is stable while it is open: only the innermost one grows.
        if (opens) {
            m_open.push_back(placed);
            m_fields.push_back(0);
        }
        return true;
    }

    const Limits* m_limits;
    std::vector<Json*> m_open;
    std::vector<size_t> m_fields;  // of each open container
    std::string m_key;
    size_t m_values = 0;
    size_t m_records = 0;
};

}  // namespace

Limits limitsOf(const ServiceConfig& config) {
    return {config.maxBodyBytes, config.maxBodyValues, config.maxBodyRecords};
}

Json parseObject(std::string_view text, const Limits& limits) {
    BoundedBuilder builder(&limits);
    const bool parsed = Json::sax_parse(text.begin(), text.end(), &builder);
    if (builder.refusal) throw *builder.refusal;
    if (!parsed || !builder.root.is_object())
        throw ApiError::badRequest("The body must be a JSON object.");
    return std::move(builder.root);
}

std::optional<Json> parseValue(std::string_view text) {
    BoundedBuilder builder(nullptr);
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) return std::nullopt;
    return std::move(builder.root);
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
