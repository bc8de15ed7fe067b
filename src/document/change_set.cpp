#include "document/change_set.h"

#include "document/document_shape.h"

#include <cmath>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace change_set {
namespace {

constexpr std::string_view kPasses = "playPasses";

enum class Mode { Keep, Store };

bool isRecordList(const Json& value) {
    if (!value.is_array()) return false;
    for (const auto& element : value)
        if (!element.is_object()) return false;
    return true;
}

bool flag(const Json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_boolean() && it->get<bool>();
}

// A key field as text; values that compare equal as JSON (1 and 1.0) give the same text.
std::string keyText(const Json& value) {
    if (value.is_number_unsigned()) return 'i' + std::to_string(value.get<std::uint64_t>());
    if (value.is_number_integer()) return 'i' + std::to_string(value.get<std::int64_t>());
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::floor(number) == number && std::fabs(number) < 9.2e18)
            return 'i' + std::to_string(std::int64_t(number));
    }
    if (value.is_string()) return 's' + value.get<std::string>();
    return 'j' + value.dump();
}

// What an element is matched by: its `id`, for passes its `PlayerID` and `PassOrd`.
std::optional<std::string> keyOfRecord(const Json& record, bool passes) {
    if (!record.is_object()) return std::nullopt;
    if (passes) {
        auto player = record.find("PlayerID");
        auto step = record.find("PassOrd");
        if (player == record.end() || step == record.end()) return std::nullopt;
        const std::string first = keyText(*player);
        return std::to_string(first.size()) + ':' + first + keyText(*step);
    }
    auto id = record.find("id");
    if (id == record.end()) return std::nullopt;
    return keyText(*id);
}

// Where each key stands in a list, so that a whole change list is matched in one pass.
// Elements without their key fields match nothing: pairing them with the first element of the
// other list would merge unrelated records. Of several elements with one key the first still
// in the list matches.
class Positions {
public:
    Positions(const Json& list, bool passes) : m_passes(passes) {
        m_slots.reserve(list.size());
        for (size_t i = 0; i < list.size(); ++i) add(list[i], i);
    }

    std::optional<size_t> find(const Json& record) const {
        const auto key = keyOf(record);
        if (!key) return std::nullopt;
        auto it = m_slots.find(*key);
        if (it == m_slots.end() || it->second.first == it->second.at.size()) return std::nullopt;
        return it->second.at[it->second.first];
    }
    // The element `record` found has left the list.
    void drop(const Json& record) { ++m_slots[*keyOf(record)].first; }
    // Positions are added in rising order.
    void add(const Json& element, size_t position) {
        if (auto key = keyOf(element)) m_slots[*key].at.push_back(position);
    }

private:
    std::optional<std::string> keyOf(const Json& record) const {
        return keyOfRecord(record, m_passes);
    }

    struct Slot {
        std::vector<size_t> at;
        size_t first = 0;  // entries before it have left the list
    };
    bool m_passes;
    std::unordered_map<std::string, Slot> m_slots;
};

// The ids in a list, for the next free one: one more than the highest still there. Ids beyond
// what a document can hold are passed over, so the next id never overflows.
class Ids {
public:
    // The elements of `list` not marked `gone`.
    Ids(const Json& list, const std::vector<bool>& gone) {
        for (size_t i = 0; i < list.size(); ++i)
            if (!gone[i]) add(list[i]);
    }
    void add(const Json& element) {
        if (auto id = idOf(element)) ++m_count[*id];
    }
    void remove(const Json& element) {
        auto id = idOf(element);
        if (!id) return;
        auto it = m_count.find(*id);
        if (--it->second == 0) m_count.erase(it);
    }
    std::int64_t next() const {
        return m_count.empty() ? 1 : std::max<std::int64_t>(0, m_count.rbegin()->first) + 1;
    }

private:
    static std::optional<std::int64_t> idOf(const Json& element) {
        if (!element.is_object()) return std::nullopt;
        auto it = element.find("id");
        if (it == element.end() || !it->is_number_integer()) return std::nullopt;
        if (it->is_number_unsigned() &&
            it->get<std::uint64_t>() > std::uint64_t(document::kHighestId))
            return std::nullopt;
        const auto id = it->get<std::int64_t>();
        if (id > document::kHighestId) return std::nullopt;
        return id;
    }
    std::map<std::int64_t, int> m_count;
};

std::optional<Json> passDifference(const Json& oldPass, const Json& newPass) {
    Json out = Json::object();
    out["PassOrd"] = oldPass["PassOrd"];
    out["PlayerID"] = oldPass["PlayerID"];
    for (const auto& [key, value] : newPass.items()) {
        if (key == "PassOrd" || key == "PlayerID") continue;
        // Structured fields of a pass are taken whole rather than compared.
        if (value.is_structured() || !oldPass.contains(key) || oldPass[key] != value)
            out[key] = value;
    }
    if (out.size() == 2) return std::nullopt;
    return out;
}

Json removal(const Json& oldElement, bool passes) {
    Json out = Json::object();
    if (passes) {
        out["PlayerID"] = oldElement["PlayerID"];
        out["PassOrd"] = oldElement["PassOrd"];
    } else {
        out["id"] = oldElement["id"];
    }
    out["_delete"] = true;
    return out;
}

// A stored element refers to the record that holds it; the reference follows where it stands.
void fillReference(Json& element, std::string_view listName, const Json& holderId) {
    if (holderId.is_null()) return;
    if (listName == "routes")
        element["playerId"] = holderId;
    else if (listName == "routePoints")
        element["routeId"] = holderId;
    else if (listName == kPasses)
        element["PlayerID"] = holderId;
}

// Merges in place: large stored documents are changed where they lie, never copied whole.
// `skipId` leaves the change's `id` out (a new stored record keeps the id it was given).
void mergeInto(Json& out, const Json& changes, Mode mode, bool skipId = false);

// A stored pass is matched by its step and the player that holds it, whatever player it names.
// Nothing when the change has no step.
std::optional<Json> storedPassKey(const Json& change, const Json& holderId) {
    Json keyed = {{"PassOrd", change.value("PassOrd", Json())},
                  {"PlayerID", change.value("PlayerID", Json())}};
    fillReference(keyed, kPasses, holderId);
    if (keyed["PassOrd"].is_null()) return std::nullopt;
    return keyed;
}

void mergeListInto(Json& list, const Json& changes, std::string_view listName, const Json& holderId,
                   Mode mode) {
    const bool passes = listName == kPasses;
    Positions positions(list, passes);
    std::optional<Ids> ids;  // made when the first new stored element needs one
    std::vector<bool> gone(list.size(), false);
    bool anyGone = false;
    for (const auto& change : changes) {
        const bool isNew = flag(change, "_new");
        const bool isDelete = flag(change, "_delete");
        // What the change is matched by; nothing for a new stored record.
        std::optional<Json> passKey;
        const Json* key = &change;
        if (mode == Mode::Store && passes) {
            passKey = storedPassKey(change, holderId);
            key = passKey ? &*passKey : nullptr;
        } else if (mode == Mode::Store && isNew) {
            key = nullptr;
        }
        const std::optional<size_t> match = key ? positions.find(*key) : std::nullopt;

        if (isDelete) {
            // A removal of something no longer there has nothing to remove.
            if (!match) continue;
            positions.drop(*key);
            if (ids) ids->remove(list[*match]);
            gone[*match] = true;
            anyGone = true;
            continue;
        }
        if (match) {
            // A stored pass keeps its id: it was matched by its step, and the change's id could
            // be that of another pass.
            Json& element = list[*match];
            mergeInto(element, change, mode, mode == Mode::Store && passes);
            if (mode == Mode::Store) fillReference(element, listName, holderId);
            continue;
        }
        if (mode == Mode::Keep) {
            list.push_back(change);
        } else {
            if (!ids) ids.emplace(list, gone);
            Json element = Json::object();
            element["id"] = ids->next();
            mergeInto(element, change, mode, true);
            fillReference(element, listName, holderId);
            ids->add(element);
            list.push_back(std::move(element));
        }
        positions.add(list.back(), list.size() - 1);
        gone.push_back(false);
    }
    if (!anyGone) return;
    Json kept = Json::array();
    for (size_t i = 0; i < list.size(); ++i)
        if (!gone[i]) kept.push_back(std::move(list[i]));
    list = std::move(kept);
}

void mergeInto(Json& out, const Json& changes, Mode mode, bool skipId) {
    if (!out.is_object()) out = Json::object();
    if (!changes.is_object()) return;
    for (const auto& [key, value] : changes.items()) {
        if (skipId && key == "id") continue;
        if (mode == Mode::Store && (key == "_new" || key == "_delete")) continue;
        if (isRecordList(value)) {
            const Json holderId = out.contains("id") ? out["id"] : Json();
            Json& list = out[key];
            if (!list.is_array()) list = Json::array();
            mergeListInto(list, value, key, holderId, mode);
        } else {
            out[key] = value;
        }
    }
}

}  // namespace

std::optional<Json> difference(const Json& oldRecord, const Json& newRecord) {
    Json out = Json::object();
    if (oldRecord.contains("id")) out["id"] = oldRecord["id"];
    for (const auto& [key, value] : newRecord.items()) {
        if (key == "id") continue;
        if (isRecordList(value)) {
            const Json& old = oldRecord.contains(key) && oldRecord[key].is_array() ? oldRecord[key]
                                                                                   : Json::array();
            Json changes = changeList(old, value, key);
            if (!changes.empty()) out[key] = std::move(changes);
        } else if (value.is_object()) {
            continue;
        } else if (!oldRecord.contains(key) || oldRecord[key] != value) {
            out[key] = value;
        }
    }
    const size_t plain = oldRecord.contains("id") ? 1 : 0;
    if (out.size() == plain) return std::nullopt;
    return out;
}

namespace {

// The change list of `newList` against `oldList`. With `skipEqual` (as changedFields asks),
// matched elements that `knownEqual` vouches for or that compare equal are passed over before
// any difference is made.
Json changesOfList(const Json& oldList, const Json& newList, std::string_view listName,
                   bool skipEqual, const KnownEqual& knownEqual) {
    const bool passes = listName == kPasses;
    Json out = Json::array();
    const auto differs = [&](const Json& old, const Json& element) {
        return !skipEqual ||
               !((knownEqual && knownEqual(listName, old, element)) || old == element);
    };
    const auto changedFrom = [&](const Json& old, const Json& element) {
        auto changed = passes ? passDifference(old, element) : difference(old, element);
        if (changed) out.push_back(std::move(*changed));
    };
    if (skipEqual && oldList.size() == newList.size()) {
        // The usual edit keeps every element where it stood: the lists are paired in place,
        // without an index (no element is new or gone when every key stands where it did).
        bool inPlace = true;
        for (size_t i = 0; i < oldList.size() && inPlace; ++i) {
            const auto key = keyOfRecord(oldList[i], passes);
            inPlace = key && key == keyOfRecord(newList[i], passes);
        }
        if (inPlace) {
            for (size_t i = 0; i < oldList.size(); ++i)
                if (differs(oldList[i], newList[i])) changedFrom(oldList[i], newList[i]);
            return out;
        }
    }
    const Positions oldPositions(oldList, passes);
    const Positions newPositions(newList, passes);
    for (const auto& element : newList) {
        auto match = oldPositions.find(element);
        if (!match) {
            Json added = element;
            added["_new"] = true;
            out.push_back(std::move(added));
            continue;
        }
        const Json& old = oldList[*match];
        if (differs(old, element)) changedFrom(old, element);
    }
    for (const auto& old : oldList) {
        const bool keyed =
            passes ? old.contains("PlayerID") && old.contains("PassOrd") : old.contains("id");
        if (keyed && !newPositions.find(old)) out.push_back(removal(old, passes));
    }
    return out;
}

}  // namespace

Json changeList(const Json& oldList, const Json& newList, std::string_view listName) {
    return changesOfList(oldList, newList, listName, false, {});
}

std::optional<Json> changedFields(const Json& oldRecord, const Json& newRecord,
                                  std::initializer_list<std::string_view> ignored,
                                  const KnownEqual& knownEqual) {
    const auto isIgnored = [&](const std::string& key) {
        for (std::string_view name : ignored)
            if (key == name) return true;
        return false;
    };
    Json out = Json::object();
    if (oldRecord.contains("id")) out["id"] = oldRecord["id"];
    for (const auto& [key, value] : newRecord.items()) {
        if (key == "id" || isIgnored(key)) continue;
        const auto old = oldRecord.find(key);
        if (isRecordList(value)) {
            static const Json kEmpty = Json::array();
            const Json& oldList = old != oldRecord.end() && old->is_array() ? *old : kEmpty;
            Json changes = changesOfList(oldList, value, key, true, knownEqual);
            if (!changes.empty()) out[key] = std::move(changes);
        } else if (value.is_object()) {
            continue;
        } else if (old == oldRecord.end() || *old != value) {
            out[key] = value;
        }
    }
    const size_t plain = oldRecord.contains("id") ? 1 : 0;
    if (out.size() == plain) return std::nullopt;
    return out;
}

void applyInPlace(Json& record, const Json& changes) {
    mergeInto(record, changes, Mode::Keep);
}

bool addsElements(const Json& changes) {
    if (changes.is_object()) {
        if (flag(changes, "_new")) return true;
        for (const auto& [key, value] : changes.items())
            if (value.is_structured() && addsElements(value)) return true;
    } else if (changes.is_array()) {
        for (const auto& element : changes)
            if (element.is_structured() && addsElements(element)) return true;
    }
    return false;
}

Json apply(const Json& record, const Json& changes) {
    Json out = record;
    mergeInto(out, changes, Mode::Keep);
    return out;
}

Json mergeStored(Json stored, const Json& changes) {
    mergeInto(stored, changes, Mode::Store);
    return stored;
}

}  // namespace change_set
