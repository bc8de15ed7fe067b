/*
 * Stores a playbook as its own fields, with an empty plays array, plus one row for each play, and
 * puts the same bytes together again. replaceDocument splits and writes a whole body, writeRows
 * stores a change to its plays, and assembled reads the parts back. patched makes the same kind of
 * change to a body already in memory, using the spans that tell where each play lies. They all
 * depend on playsAt, the offset just inside the brackets; -1 means that the own fields are the
 * entire body and there are no rows.
 */
#include "play_rows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/bounded_json.h"
#include "document/document_shape.h"

namespace service::rows {
namespace {

// A row binds six values, so a full statement binds 384. Databases limit the bound values of one
// statement, so a new column has to be weighed against this number.
constexpr size_t kRowsPerInsert = 64;

QByteArray bytesOf(const std::string& text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

// The body the rows stand for: the own fields with the plays put between the brackets.
QByteArray join(const QByteArray& own, qint64 playsAt, const std::vector<QByteArray>& plays,
                qint64 reserve) {
    if (playsAt < 0) return own;
    QByteArray body;
    body.reserve(qsizetype(reserve));
    // With own fields {"plays":[]} and playsAt 10, the first ten bytes end in the opening bracket;
    // the plays follow, joined by commas, and then "]}".
    body.append(own.constData(), qsizetype(playsAt));
    for (size_t i = 0; i < plays.size(); ++i) {
        if (i) body.append(',');
        body.append(plays[i]);
    }
    body.append(own.constData() + playsAt, own.size() - qsizetype(playsAt));
    return body;
}

void insertRows(Store& store, qint64 id, const std::vector<const PlayRow*>& rows) {
    for (size_t first = 0; first < rows.size(); first += kRowsPerInsert) {
        const size_t end = std::min(rows.size(), first + kRowsPerInsert);
        QString sql = QStringLiteral(
            "INSERT INTO plays (playbook_id, position, key_int, id_int, records, body) "
            "VALUES ");
        QVariantList values;
        // A null that keeps the 64-bit integer type of the ids, for plays without a usable one.
        const QVariant none(QMetaType(QMetaType::LongLong));
        for (size_t i = first; i < end; ++i) {
            const PlayRow& row = *rows[i];
            sql += i == first ? QStringLiteral("(?, ?, ?, ?, ?, ?)")
                              : QStringLiteral(", (?, ?, ?, ?, ?, ?)");
            values << id << row.position << (row.keyInt ? QVariant(*row.keyInt) : none)
                   << (row.idInt ? QVariant(*row.idInt) : none) << row.records << row.body;
        }
        store.exec(sql, values);
    }
}

}  // namespace

std::optional<qint64> matchKeyOf(const Json& id) {
    // Has to come before the signed test, since is_number_integer is also true for unsigned
    // numbers and a value above the signed range would wrap to a negative key.
    if (id.is_number_unsigned()) {
        if (id.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(id.get<std::uint64_t>());
    }
    if (id.is_number_integer()) return id.get<qint64>();
    if (id.is_number_float()) {
        // 1.0 matches 1, as the change-set merge compares ids.
        const double number = id.get<double>();
        // The bound lies just below 2^63, so the conversion cannot overflow; it also turns away
        // infinity, and NaN fails the first comparison. 1.5 gives no key.
        if (std::floor(number) == number && std::fabs(number) < 9.2e18) return qint64(number);
    }
    return std::nullopt;
}

// Stricter than matchKeyOf: an id of 1.0 has the match key 1 but is not counted here. Negative
// integers are counted.
std::optional<qint64> countedIdOf(const Json& play) {
    if (!play.is_object()) return std::nullopt;
    auto it = play.find("id");
    if (it == play.end() || !it->is_number_integer()) return std::nullopt;
    // Compared while still unsigned; after the conversion a huge id could turn negative and pass
    // the check below.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(document::kHighestId))
        return std::nullopt;
    const qint64 id = it->get<qint64>();
    if (id > document::kHighestId) return std::nullopt;
    return id;
}

// Overwrites both keys, so a row used before keeps nothing of its former play.
void setKeys(PlayRow& row, const Json& play) {
    row.keyInt.reset();
    if (play.is_object())
        if (auto it = play.find("id"); it != play.end()) row.keyInt = matchKeyOf(*it);
    row.idInt = countedIdOf(play);
}

QByteArray ownText(const Json& own, qint64* playsAt) {
    // The same text as own.dump(): a compact dump is the dumps of its parts.
    std::string out = "{";
    *playsAt = -1;
    bool first = true;
    for (const auto& [key, value] : own.items()) {
        if (!first) out += ',';
        first = false;
        out += Json(key).dump();
        out += ':';
        // Only an empty array gets a place for rows. A plays value of another kind is written like
        // any other field and leaves playsAt at -1.
        if (key == "plays" && value.is_array() && value.empty()) {
            out += '[';
            *playsAt = qint64(out.size());
            out += ']';
        } else {
            out += value.dump();
        }
    }
    out += '}';
    return bytesOf(out);
}

// Splits only what can be joined again byte for byte. {"plays": []} with a space after the colon
// would come back one byte shorter, so it stays whole.
Split split(const QByteArray& body) {
    Split out;
    std::optional<Json> document = document::parseJson(body);
    const qint64 records = document ? qint64(document::countRecords(*document)) : 0;
    // The fallback also clears rows already collected and marks the document as not sound. The
    // record count is kept if the text could be parsed, and is 0 otherwise.
    const auto whole = [&] {
        out.own = body;
        out.plays.clear();
        out.totals = {-1, false, 0, records, qint64(body.size())};
        return out;
    };
    if (!document || !document->is_object()) return whole();
    // A stored name would be dropped by the next merge of the whole document.
    const bool sound = !document::shapeError(*document) && !document->contains("name");
    // The shape was checked above while the plays were still in place; from here on the document
    // is taken apart.
    Json plays = Json::array();
    if (auto it = document->find("plays"); it != document->end() && it->is_array()) {
        plays = std::move(*it);
        *it = Json::array();
    }
    out.own = ownText(*document, &out.totals.playsAt);
    out.totals.records = records;
    std::vector<QByteArray> texts;
    texts.reserve(plays.size());
    for (size_t i = 0; i < plays.size(); ++i) {
        PlayRow row;
        row.position = qint64(i);
        row.body = bytesOf(plays[i].dump());
        row.records = qint64(document::countRecords(plays[i]));
        row.isNew = true;
        setKeys(row, plays[i]);
        texts.push_back(row.body);
        out.plays.push_back(std::move(row));
    }
    // Text that is not in the merge's own form is kept as it is, whole.
    if (join(out.own, out.totals.playsAt, texts, body.size()) != body) return whole();
    out.totals.sound = sound;
    out.totals.playCount = qint64(out.plays.size());
    out.totals.bytes = body.size();
    return out;
}

// Gives nothing when the playbook is gone, has moved on to another revision, or has a different
// number of rows than the totals say. The totals must belong to the same revision.
std::optional<Assembled> assembled(Store& store, qint64 id, qint64 revision, const Totals& totals) {
    auto own = store.selectOne(
        QStringLiteral("SELECT own_fields FROM playbooks WHERE id = ? AND revision = ?"),
        {id, revision});
    if (!own) return std::nullopt;
    const QByteArray ownFields = (*own)[0].toByteArray();
    if (totals.playsAt < 0) return Assembled{ownFields, std::make_shared<std::vector<Span>>()};
    // One statement sees one state of the database: the rows are those of `revision` when the
    // playbook still has it.
    const std::vector<Row> rows = store.select(
        QStringLiteral("SELECT position, body FROM plays WHERE playbook_id = ? AND EXISTS "
                       "(SELECT 1 FROM playbooks WHERE id = ? AND revision = ?) ORDER BY "
                       "position"),
        {id, id, revision});
    // A revision that changed between the two statements yields no rows and is caught here. With a
    // play count of 0 that is harmless, because the own fields were already read under the right
    // revision.
    if (qint64(rows.size()) != totals.playCount) return std::nullopt;
    std::vector<QByteArray> plays;
    plays.reserve(rows.size());
    auto spans = std::make_shared<std::vector<Span>>();
    spans->reserve(rows.size());
    qint64 at = totals.playsAt;
    for (const Row& row : rows) {
        plays.push_back(row[1].toByteArray());
        spans->push_back({row[0].toLongLong(), at, plays.back().size()});
        // The extra byte is the comma: with playsAt 10 and plays of 5 and 7 bytes, the spans start
        // at 10 and 16.
        at += plays.back().size() + 1;
    }
    return Assembled{join(ownFields, totals.playsAt, plays, totals.bytes), std::move(spans)};
}

// The same offsets as in assembled, for a body that was just split. A body kept whole has no
// plays, so its playsAt of -1 never reaches a span.
Spans spansOf(const Split& split) {
    auto spans = std::make_shared<std::vector<Span>>();
    qint64 at = split.totals.playsAt;
    for (const PlayRow& row : split.plays) {
        spans->push_back({row.position, at, row.body.size()});
        at += row.body.size() + 1;
    }
    return spans;
}

// Only a change that replaces the text of existing plays qualifies. New or removed plays and
// changed own fields would move more than patched can follow.
std::optional<Rewrites> rewritesOf(const Change& change) {
    if (change.replaceAll || change.own || !change.removed.empty()) return std::nullopt;
    Rewrites rewrites;
    for (const PlayRow& row : change.written) {
        if (row.isNew) return std::nullopt;
        rewrites[row.position] = row.body;
    }
    return rewrites;
}

std::optional<Assembled> patched(const Assembled& before, const Rewrites& rewrites) {
    if (!before.spans) return std::nullopt;
    // A copy, so that the body before and its spans stay valid for whoever still holds them.
    auto spans = std::make_shared<std::vector<Span>>(*before.spans);
    Assembled after;
    // An upper bound: the replaced texts are counted along with the new ones.
    qsizetype most = before.body.size();
    for (const auto& [position, text] : rewrites) most += text.size();
    after.body.reserve(most);  // one buffer, no copies as it grows
    qint64 copied = 0;         // of the body before
    qint64 shift = 0;          // of what follows, by the texts put in so far
    // Spans and rewrites are walked side by side, so both have to be in ascending order of
    // position; a rewrite out of order would never be matched.
    auto next = rewrites.begin();
    for (Span& span : *spans) {
        const qint64 oldStart = span.start;
        span.start += shift;
        if (next == rewrites.end() || span.position != next->first) continue;
        const QByteArray& text = next->second;
        // Copies the untouched stretch since the last rewrite, commas included. Offsets into the
        // old body use oldStart, since span.start has already been shifted.
        after.body.append(before.body.constData() + copied, qsizetype(oldStart - copied));
        after.body.append(text);
        copied = oldStart + span.length;
        // Replacing 5 bytes at 10 with 8 makes the shift 3, so a next play that started at 16 now
        // starts at 19.
        shift += text.size() - span.length;
        span.length = text.size();
        ++next;
    }
    if (next != rewrites.end()) return std::nullopt;  // a play the body does not have
    after.body.append(before.body.constData() + copied, before.body.size() - qsizetype(copied));
    after.spans = std::move(spans);
    return after;
}

// Writes only the play rows; own fields and totals are the caller's to store. It runs several
// statements and opens no transaction itself. Deletions come first, so a new play can take a
// position that was just freed.
void writeRows(Store& store, qint64 id, const Change& change) {
    if (change.replaceAll)
        store.exec(QStringLiteral("DELETE FROM plays WHERE playbook_id = ?"), {id});
    for (qint64 position : change.removed)
        store.exec(QStringLiteral("DELETE FROM plays WHERE playbook_id = ? AND position = ?"),
                   {id, position});
    std::vector<const PlayRow*> added;
    for (const PlayRow& row : change.written) {
        // After replaceAll the old rows are gone and an update would find nothing, so each play is
        // inserted even if it is not marked as new.
        if (row.isNew || change.replaceAll) {
            added.push_back(&row);
            continue;
        }
        // A rewritten play keeps the ids it was found by (a merge that would change them is
        // left to the merge of the whole document), so the indexes on them are left alone.
        store.exec(QStringLiteral("UPDATE plays SET records = ?, body = ? WHERE playbook_id = ? "
                                  "AND position = ?"),
                   {row.records, row.body, id, row.position});
    }
    insertRows(store, id, added);
}

void replaceDocument(Store& store, qint64 id, const QByteArray& body) {
    Split parts = split(body);
    // Own fields and totals come from one split and have to change together: a playsAt from
    // another text would put the plays in the wrong place. The revision is not touched here.
    store.exec(QStringLiteral("UPDATE playbooks SET own_fields = ?, plays_at = ?, sound = ?, "
                              "play_count = ?, doc_records = ?, doc_bytes = ? WHERE id = ?"),
               {parts.own, parts.totals.playsAt, parts.totals.sound ? 1 : 0, parts.totals.playCount,
                parts.totals.records, parts.totals.bytes, id});
    Change change;
    change.replaceAll = true;
    change.written = std::move(parts.plays);
    writeRows(store, id, change);
}

// Expects own_fields to still hold the entire body. A playbook already split would be read as one
// with an empty plays array, and its rows would be deleted.
void splitDocuments(Store& store) {
    for (const Row& row : store.select(QStringLiteral("SELECT id FROM playbooks ORDER BY id"))) {
        const qint64 id = row[0].toLongLong();
        // Bodies are loaded one at a time, so only the list of ids is held for all playbooks at
        // once.
        auto document =
            store.selectOne(QStringLiteral("SELECT own_fields FROM playbooks WHERE id = ?"), {id});
        if (document) replaceDocument(store, id, (*document)[0].toByteArray());
    }
}

}  // namespace service::rows
