/*
 * Parses JSON text through nlohmann's SAX interface, building the value itself so that a limit is
 * met during the reading and not after it. Each parser event becomes a handler call whose false
 * return ends the parse. Containers pass the depth check first, then join the value through the
 * same placing step as scalars, and are popped when they end. The first refusal is kept and handed
 * to the caller in place of a value.
 */
#include "document/bounded_json.h"

#include <vector>

namespace document {
namespace {

using Refusal = BoundedJson::Refusal;

// Builds the value from nlohmann's SAX events and stops at the first event past a limit.
class BoundedBuilder : public nlohmann::json_sax<Json> {
public:
    explicit BoundedBuilder(const JsonLimits& limits) : m_limits(limits) {}

    Json root;
    Refusal refusal = Refusal::none;
    std::string syntaxError;

    bool null() override { return add(nullptr); }
    bool boolean(bool value) override { return add(value); }
    bool number_integer(number_integer_t value) override { return add(value); }
    bool number_unsigned(number_unsigned_t value) override { return add(value); }
    bool number_float(number_float_t value, const string_t&) override { return add(value); }
    bool string(string_t& value) override { return add(std::move(value)); }
    bool binary(binary_t&) override { return false; }  // JSON text holds none

    bool start_object(std::size_t) override {
        if (!open()) return false;
        // The count includes the outermost object: with a limit of 2, the third object to open is
        // refused before anything is built for it.
        if (m_limits.maxRecords != 0 && ++m_records > m_limits.maxRecords)
            return refuse(Refusal::tooManyRecords);
        return add(Json::object(), true);
    }
    bool start_array(std::size_t) override { return open() && add(Json::array(), true); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& key) override {
        // Counts key events of the innermost record, so a repeated key counts again.
        if (m_limits.maxFields != 0 && ++m_fields.back() > m_limits.maxFields)
            return refuse(Refusal::tooManyFields);
        // One key is enough: its value is placed by the next event, before a nested record can
        // overwrite it.
        m_key = std::move(key);
        return true;
    }

    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
        syntaxError = error.what();
        return refuse(Refusal::notJson);
    }

private:
    bool refuse(Refusal why) {
        if (refusal == Refusal::none) refusal = why;
        return false;
    }
    bool open() {
        // With a limit of 32, the 33rd nested container is refused; siblings don't add up, since
        // closing pops them.
        if (m_open.size() < static_cast<std::size_t>(m_limits.maxDepth)) return true;
        return refuse(Refusal::tooDeep);
    }
    bool close() {
        m_open.pop_back();
        m_fields.pop_back();
        return true;
    }

    // Places a value in the container opened last (a record: under the last key).
    bool add(Json value, bool opens = false) {
        // Scalars and containers count alike, keys don't: {"a":[1,2]} makes 4 values.
        if (m_limits.maxValues != 0 && ++m_values > m_limits.maxValues)
            return refuse(Refusal::tooManyValues);
        Json* placed = &root;
        if (m_open.empty()) {
            root = std::move(value);
        } else if (Json& parent = *m_open.back(); parent.is_array()) {
            parent.push_back(std::move(value));
            placed = &parent.back();
        } else {
            // A repeated key replaces the earlier value.
            placed = &(parent[m_key] = std::move(value));
        }
        // A container's place is stable while it is open: only the innermost one grows.
        if (opens) {
            m_open.push_back(placed);
            // Arrays get an entry too, unused, so that both stacks stay in step and close() can
            // pop them together.
            m_fields.push_back(0);
        }
        return true;
    }

    const JsonLimits& m_limits;
    std::vector<Json*> m_open;
    std::vector<std::size_t> m_fields;  // of each open container
    std::string m_key;
    std::size_t m_values = 0;
    std::size_t m_records = 0;
};

}  // namespace

BoundedJson readBoundedJson(std::string_view text, const JsonLimits& limits) {
    BoundedBuilder builder(limits);
    BoundedJson result;
    if (Json::sax_parse(text.begin(), text.end(), &builder)) {
        result.value = std::move(builder.root);
    } else {
        // A handler can stop the parse without giving a reason, as binary() does; that counts as
        // not JSON.
        result.refusal = builder.refusal == Refusal::none ? Refusal::notJson : builder.refusal;
        result.syntaxError = std::move(builder.syntaxError);
    }
    return result;
}

std::size_t countRecords(const Json& value) {
    std::size_t records = 0;
    // An explicit stack replaces recursion, so deep nesting costs heap and not call stack. Scalars
    // are never pushed.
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

}  // namespace document
