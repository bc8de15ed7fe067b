/*
 * Maintains JSON lists of records identified by an integer `id`. A list is either rebuilt whole by
 * normalizing it or changed record by record through a collection, and both follow the same rules:
 * a record without a usable id gets the next one, a repeated id merges into the record already
 * there, and nested record lists are normalized on the way in. A running index, kept above the ids
 * seen so far, drives this and also tells when a search for a repeat can be skipped.
 */
#include "document/collection.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace document {

// An empty array passes as well, which is why normalizeFields tests for emptiness itself.
bool isRecordList(const Json& value) {
    if (!value.is_array()) return false;
    return std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_object(); });
}

// Gives -1 for an id that is missing, not a number or out of range. A fractional id is truncated,
// so 3.7 reads as 3.
qint64 recordId(const Json& record) {
    const auto it = record.find("id");
    if (it == record.end()) return -1;
    // Unsigned values come first because is_number_integer() holds for them too; comparing before
    // the cast keeps a huge one from turning negative.
    if (it->is_number_unsigned()) {
        const quint64 id = it->get<quint64>();
        return id <= quint64(kHighestId) ? qint64(id) : -1;
    }
    if (it->is_number_integer()) {
        const qint64 id = it->get<qint64>();
        return id >= kLowestId && id <= kHighestId ? id : -1;
    }
    if (it->is_number_float()) {
        const double id = it->get<double>();
        return id >= double(kLowestId) && id <= double(kHighestId) ? static_cast<qint64>(id) : -1;
    }
    return -1;
}

namespace {

// Turns the record's nested lists of records into collections.
void normalizeFields(Json& record) {
    for (auto& [key, value] : record.items()) {
        if (value.is_array() && !value.empty() && isRecordList(value)) Collection::normalize(value);
    }
}

// Later fields win and fields absent from `record` stay. A nested list is replaced whole, not
// merged, and `record` is left emptied of its values.
void mergeInto(Json& element, Json& record) {
    for (auto& [key, value] : record.items()) element[key] = std::move(value);
}

// Ids for records without one once the list holds the highest id: the lowest ids no record of
// the given lists holds, so that no id above kHighestId is ever written.
class FreeIds {
public:
    explicit FreeIds(std::initializer_list<const Json*> lists) {
        // Records without an id enter as -1, which can't clash because the search starts at 1.
        for (const Json* list : lists)
            for (const Json& record : *list) m_used.insert(recordId(record));
    }
    qint64 take() {
        while (m_used.contains(m_next)) ++m_next;
        m_used.insert(m_next);
        return m_next;
    }

private:
    std::unordered_set<qint64> m_used;
    qint64 m_next = 1;
};

}  // namespace

Collection::Collection(Json& elements) : m_elements(elements) {
    if (!m_elements.is_array()) m_elements = Json::array();
    for (const Json& element : m_elements) m_ownIndex = std::max(m_ownIndex, recordId(element) + 1);
}

Collection::Collection(Json& elements, qint64& next) : Collection(elements) {
    // The caller's counter is raised if needed, never lowered, and used from here on, so several
    // lists can draw ids from it. It must outlive the collection.
    next = std::max(next, m_ownIndex);
    m_index = &next;
}

// A pointer to the other's own counter is redirected to this object's copy, or it would dangle
// once the other is gone; a caller's counter stays shared.
Collection::Collection(const Collection& other)
    : m_elements(other.m_elements),
      m_ownIndex(other.m_ownIndex),
      m_index(other.m_index == &other.m_ownIndex ? &m_ownIndex : other.m_index) {}

// Ids 1, none, 5, 1 come out as 1, 2, 5: the second record takes index 2, the 5 moves the index to
// 6, and the last 1 merges into the first record.
void Collection::normalize(Json& list) {
    if (!list.is_array()) {
        list = Json::array();
        return;
    }
    // Ids are almost always ascending, so the position map is needed only for repeats.
    std::unordered_map<qint64, std::size_t> positions;
    Json rebuilt = Json::array();
    auto& out = rebuilt.get_ref<Json::array_t&>();
    out.reserve(list.size());
    qint64 index = 1;
    std::optional<FreeIds> freeIds;
    for (Json& record : list) {
        // Elements that are not objects are dropped.
        if (!record.is_object()) continue;
        qint64 id = recordId(record);
        if (id < 0) {
            if (index <= kHighestId) {
                id = index;
            } else {
                // Both lists are needed: records already moved out of `list` have their ids only
                // in `rebuilt`, while those still to come are only in `list`.
                if (!freeIds) freeIds.emplace(std::initializer_list<const Json*>{&list, &rebuilt});
                id = freeIds->take();
            }
            record["id"] = id;
        } else if (id < index) {
            if (const auto found = positions.find(id); found != positions.end()) {
                normalizeFields(record);
                mergeInto(out[found->second], record);
                continue;
            }
        }
        if (id > index) index = id;
        normalizeFields(record);
        positions.emplace(id, out.size());
        out.push_back(std::move(record));
        ++index;
    }
    list = std::move(rebuilt);
}

qint64 Collection::add(Json record) {
    if (!record.is_object()) record = Json::object();
    qint64& index = *m_index;
    qint64 id = recordId(record);
    if (id < 0) {
        // The free-id search scans the whole list on each such call, but only once the index has
        // passed kHighestId.
        id = index <= kHighestId ? index : FreeIds({&m_elements}).take();
        record["id"] = id;
    } else if (id < index) {
        if (Json* element = findById(id)) {
            normalizeFields(record);
            mergeInto(*element, record);
            return id;
        }
    }
    if (id > index) index = id;
    normalizeFields(record);
    m_elements.push_back(std::move(record));
    ++index;
    return id;
}

void Collection::remove(std::size_t position) {
    if (position < m_elements.size()) m_elements.erase(m_elements.begin() + position);
}

// An element goes only if all the given fields are present and equal; empty criteria therefore
// remove everything.
void Collection::remove(const Json& criteria) {
    auto& list = m_elements.get_ref<Json::array_t&>();
    std::erase_if(list, [&](const Json& element) {
        for (const auto& [key, value] : criteria.items()) {
            const auto it = element.find(key);
            if (it == element.end() || *it != value) return false;
        }
        return true;
    });
}

Collection& Collection::sortBy(const std::string& field) {
    auto& list = m_elements.get_ref<Json::array_t&>();
    // One element lacking the field makes the whole list sort by id, since at() would throw on it.
    // Equal elements keep their order in both cases.
    const bool everyHasField =
        std::all_of(list.begin(), list.end(), [&](const Json& e) { return e.contains(field); });
    if (everyHasField) {
        std::stable_sort(list.begin(), list.end(),
                         [&](const Json& a, const Json& b) { return a.at(field) < b.at(field); });
    } else {
        std::stable_sort(list.begin(), list.end(),
                         [](const Json& a, const Json& b) { return recordId(a) < recordId(b); });
    }
    return *this;
}

// Returns the first match. The pointer holds only until the list is next changed, as adding,
// removing or sorting moves elements.
Json* Collection::findById(qint64 id) {
    for (Json& element : m_elements)
        if (recordId(element) == id) return &element;
    return nullptr;
}

}  // namespace document
