#include "row_merge.h"

#include <algorithm>
#include <map>
#include <set>

#include "document/change_set.h"
#include "document/document_shape.h"
#include "merge.h"

namespace service::rows {
namespace {

// A list merged element by element, as change_set tells lists of records from plain values.
bool isRecordList(const Json& value) {
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_object(); });
}

// A `_new` or `_delete` mark: only the value true counts.
bool marked(const Json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && *it == true;
}

// One play of the list while a change set is merged into it.
struct Element {
    PlayRow row;
    Json play;
    bool stored = false;   // a row of the database, not added by this change set
    bool touched = false;  // merged into: to be written
    bool gone = false;
    qint64 oldRecords = 0;
    qint64 oldBytes = 0;
};

// The play list as change_set's list merge sees it: stored rows, read when a change names
// them, then the plays this change set adds. Elements are found as that merge finds them (the
// first still in the list with the id) and new ones get its next free id.
class PlayList {
public:
    PlayList(Store& store, qint64 id) : m_store(store), m_id(id) {}

    Element* find(qint64 key) {
        auto [at, fresh] = m_byKey.try_emplace(key);
        if (fresh)
            for (const Row& row : m_store.select(
                     QStringLiteral("SELECT position, body, records, id_int FROM plays WHERE "
                                    "playbook_id = ? AND key_int = ? ORDER BY position"),
                     {m_id, key})) {
                const qint64 position = row[0].toLongLong();
                at->second.push_back(position);
                auto [element, added] = m_stored.try_emplace(position);
                if (!added) continue;
                element->second.stored = true;
                element->second.row.position = position;
                element->second.row.body = row[1].toByteArray();
                element->second.row.records = row[2].toLongLong();
                element->second.row.keyInt = key;
                if (!row[3].isNull()) element->second.row.idInt = row[3].toLongLong();
                element->second.oldRecords = element->second.row.records;
                element->second.oldBytes = element->second.row.body.size();
            }
        for (qint64 position : at->second) {
            Element& element = m_stored.at(position);
            if (element.gone) continue;
            if (element.play.is_null()) {
                auto parsed = document::parseJson(element.row.body);
                if (!parsed) throw StoreError("a stored play cannot be read");
                element.play = std::move(*parsed);
            }
            return &element;
        }
        for (Element& element : m_added)
            if (!element.gone && element.row.keyInt == key) return &element;
        return nullptr;
    }

    void remove(Element& element) {
        element.gone = true;
        if (element.stored) m_removed.insert(element.row.position);
    }

    // One more than the highest counted id still in the list.
    qint64 nextId() {
        qint64 highest = 0;
        const std::vector<Row> top = m_store.select(
            QStringLiteral("SELECT position, id_int FROM plays WHERE playbook_id = ? AND id_int "
                           "IS NOT NULL ORDER BY id_int DESC LIMIT ?"),
            {m_id, qint64(m_removed.size() + 1)});
        for (const Row& row : top)
            if (!m_removed.count(row[0].toLongLong())) {
                highest = std::max(highest, row[1].toLongLong());
                break;
            }
        for (const Element& element : m_added)
            if (!element.gone && element.row.idInt) highest = std::max(highest, *element.row.idInt);
        return highest + 1;
    }

    void add(Json play) {
        if (!m_nextPosition) {
            auto last = m_store.selectOne(
                QStringLiteral("SELECT max(position) FROM plays WHERE playbook_id = ?"), {m_id});
            m_nextPosition = last && !(*last)[0].isNull() ? (*last)[0].toLongLong() + 1 : 0;
        }
        Element element;
        element.row.position = (*m_nextPosition)++;
        element.row.isNew = true;
        element.touched = true;
        setKeys(element.row, play);
        element.play = std::move(play);
        m_added.push_back(std::move(element));
    }

    std::map<qint64, Element>& stored() { return m_stored; }
    std::vector<Element>& added() { return m_added; }

private:
    Store& m_store;
    qint64 m_id;
    std::map<qint64, std::vector<qint64>> m_byKey;  // positions of the stored rows of a key
    std::map<qint64, Element> m_stored;             // by position
    std::vector<Element> m_added;
    std::set<qint64> m_removed;
    std::optional<qint64> m_nextPosition;
};

// The list merge of change_set for the plays; false when it must be left to the whole merge.
bool mergePlays(PlayList& plays, const Json& changes) {
    for (const Json& change : changes) {
        const bool isNew = marked(change, "_new");
        const bool isDelete = marked(change, "_delete");
        Element* match = nullptr;
        if (!isNew && change.contains("id")) {
            const Json& id = change["id"];
            if (!id.is_number_integer()) return false;
            const std::optional<qint64> key = matchKeyOf(id);
            if (!key) return false;
            match = plays.find(*key);
        }
        if (isDelete) {
            if (match) plays.remove(*match);
            continue;
        }
        if (match) {
            match->play = change_set::mergeStored(std::move(match->play), change);
            match->touched = true;
            // An id of another form (1.0 for 1) would count otherwise for the next id.
            if (countedIdOf(match->play) != match->row.idInt) return false;
            continue;
        }
        Json rest = change;
        rest.erase("id");
        plays.add(change_set::mergeStored(Json{{"id", plays.nextId()}}, rest));
    }
    return true;
}

class OwnFields {
public:
    OwnFields(Store& store, qint64 id) : m_store(store), m_id(id) {}

    // The own fields, read on first use; nothing when they are not a record.
    Json* get() {
        if (m_read) return m_own ? &*m_own : nullptr;
        m_read = true;
        auto row = m_store.selectOne(
            QStringLiteral("SELECT own_fields FROM playbooks WHERE id = ?"), {m_id});
        if (!row) return nullptr;
        m_oldBytes = (*row)[0].toByteArray().size();
        m_own = document::parseJson((*row)[0].toByteArray());
        if (m_own && !m_own->is_object()) m_own.reset();
        if (m_own) m_oldRecords = qint64(document::countRecords(*m_own));
        return m_own ? &*m_own : nullptr;
    }
    bool merge(const Json& fields) {
        if (fields.empty()) return true;
        Json* own = get();
        if (!own) return false;
        *own = change_set::mergeStored(std::move(*own), fields);
        m_changed = true;
        return true;
    }
    // An empty play list where change_set's merge would make one.
    bool makePlayList() {
        Json* own = get();
        if (!own) return false;
        (*own)["plays"] = Json::array();
        m_changed = true;
        return true;
    }
    bool changed() const { return m_changed; }
    const Json& value() const { return *m_own; }
    qint64 oldBytes() const { return m_oldBytes; }
    qint64 oldRecords() const { return m_oldRecords; }

private:
    Store& m_store;
    qint64 m_id;
    bool m_read = false;
    bool m_changed = false;
    std::optional<Json> m_own;
    qint64 m_oldBytes = 0;
    qint64 m_oldRecords = 0;
};

qint64 commas(qint64 plays) {
    return plays > 0 ? plays - 1 : 0;
}

}  // namespace

std::optional<Change> mergeIntoRows(Store& store, qint64 id, const Totals& stored,
                                    const Json& content, const body::Limits& limits) {
    if (!stored.sound) return std::nullopt;
    Change change;
    change.totals = stored;
    OwnFields own(store, id);
    PlayList plays(store, id);
    // Fields before and after `plays` are merged in the order the content gives them, so that
    // a field or list the document did not have lands where the whole merge puts it.
    Json fields = Json::object();
    bool hasPlayList = stored.playsAt >= 0;
    for (const auto& [key, value] : content.items()) {
        if (key == "name") {
            // Taken out of the document: it is the playbook's name (merge::mergeUpload).
            if (value.is_string()) change.name = QString::fromStdString(value.get<std::string>());
            continue;
        }
        if (key != "plays") {
            fields[key] = value;
            continue;
        }
        if (!isRecordList(value)) return std::nullopt;
        if (!hasPlayList) {
            if (!own.merge(fields) || !own.makePlayList()) return std::nullopt;
            fields = Json::object();
            hasPlayList = true;
        }
        if (!mergePlays(plays, value)) return std::nullopt;
    }
    if (!own.merge(fields)) return std::nullopt;

    // Only what changed is checked: the rest was sound and stays so.
    Totals& totals = change.totals;
    if (own.changed()) {
        if (document::shapeError(own.value())) return std::nullopt;
        qint64 playsAt = -1;
        change.own = ownText(own.value(), &playsAt);
        totals.playsAt = playsAt;
        totals.bytes += change.own->size() - own.oldBytes();
        totals.records += qint64(document::countRecords(own.value())) - own.oldRecords();
    }
    const qint64 playsBefore = stored.playCount;
    const auto account = [&](Element& element) {
        if (element.stored && (element.touched || element.gone)) {
            totals.records -= element.oldRecords;
            totals.bytes -= element.oldBytes;
        }
        if (element.gone) {
            if (element.stored) {
                change.removed.push_back(element.row.position);
                --totals.playCount;
            }
            return true;
        }
        if (!element.touched) return true;
        if (document::playShapeError(element.play)) return false;
        element.row.body = QByteArray::fromStdString(element.play.dump());
        element.row.records = qint64(document::countRecords(element.play));
        totals.records += element.row.records;
        totals.bytes += element.row.body.size();
        if (!element.stored) ++totals.playCount;
        change.written.push_back(std::move(element.row));
        return true;
    };
    for (auto& [position, element] : plays.stored())
        if (!account(element)) return std::nullopt;
    for (Element& element : plays.added())
        if (!account(element)) return std::nullopt;
    totals.bytes += commas(totals.playCount) - commas(playsBefore);

    if (totals.records > qint64(limits.maxRecords)) throw merge::tooManyRecords(limits);
    if (totals.bytes > qint64(limits.maxBytes)) throw merge::tooManyBytes(limits);
    return change;
}

}  // namespace service::rows
