#include "document/change_set.h"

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

// Elements without their key fields match nothing: pairing them with the first element of the
// other list would merge unrelated records.
bool sameKey(const Json& a, const Json& b, bool passes) {
    if (passes) {
        return a.contains("PlayerID") && a.contains("PassOrd") && b.contains("PlayerID") &&
               b.contains("PassOrd") && a["PlayerID"] == b["PlayerID"] &&
               a["PassOrd"] == b["PassOrd"];
    }
    return a.contains("id") && b.contains("id") && a["id"] == b["id"];
}

std::optional<size_t> findMatch(const Json& list, const Json& record, bool passes) {
    for (size_t i = 0; i < list.size(); ++i)
        if (sameKey(list[i], record, passes)) return i;
    return std::nullopt;
}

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

int nextId(const Json& list) {
    int highest = 0;
    for (const auto& element : list) {
        auto it = element.find("id");
        if (it != element.end() && it->is_number()) highest = std::max(highest, it->get<int>());
    }
    return highest + 1;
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
void mergeInto(Json& out, const Json& changes, Mode mode);

void mergeListInto(Json& list, const Json& changes, std::string_view listName, const Json& holderId,
                   Mode mode) {
    const bool passes = listName == kPasses;
    for (const auto& change : changes) {
        const bool isNew = flag(change, "_new");
        const bool isDelete = flag(change, "_delete");
        std::optional<size_t> match;
        if (mode == Mode::Store) {
            if (passes) {
                Json keyed = {{"PassOrd", change.value("PassOrd", Json())},
                              {"PlayerID", change.value("PlayerID", Json())}};
                fillReference(keyed, listName, holderId);
                if (!keyed["PassOrd"].is_null()) match = findMatch(list, keyed, true);
            } else if (!isNew) {
                match = findMatch(list, change, false);
            }
        } else {
            match = findMatch(list, change, passes);
        }

        if (isDelete) {
            // A removal of something no longer there has nothing to remove.
            if (match) list.erase(list.begin() + static_cast<std::ptrdiff_t>(*match));
            continue;
        }
        if (match) {
            Json& element = list[*match];
            mergeInto(element, change, mode);
            if (mode == Mode::Store) fillReference(element, listName, holderId);
            continue;
        }
        if (mode == Mode::Keep) {
            list.push_back(change);
            continue;
        }
        Json element = Json::object();
        element["id"] = nextId(list);
        Json source = change;
        source.erase("id");
        mergeInto(element, source, mode);
        fillReference(element, listName, holderId);
        list.push_back(std::move(element));
    }
}

void mergeInto(Json& out, const Json& changes, Mode mode) {
    if (!out.is_object()) out = Json::object();
    if (!changes.is_object()) return;
    for (const auto& [key, value] : changes.items()) {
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

Json changeList(const Json& oldList, const Json& newList, std::string_view listName) {
    const bool passes = listName == kPasses;
    Json out = Json::array();
    for (const auto& element : newList) {
        auto match = findMatch(oldList, element, passes);
        if (!match) {
            Json added = element;
            added["_new"] = true;
            out.push_back(std::move(added));
            continue;
        }
        const Json& old = oldList[*match];
        auto changed = passes ? passDifference(old, element) : difference(old, element);
        if (changed) out.push_back(std::move(*changed));
    }
    for (const auto& old : oldList) {
        const bool keyed =
            passes ? old.contains("PlayerID") && old.contains("PassOrd") : old.contains("id");
        if (keyed && !findMatch(newList, old, passes)) out.push_back(removal(old, passes));
    }
    return out;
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
