/*
 * Reads and writes the Playbooks table of the settings database, one row per registered playbook
 * file. SQL runs through prepared statements that are kept by their text, and result rows pass as
 * JSON records before they become PlaybookRow values. Registration finds a row by its file name
 * and either updates or inserts it. The active state is part of the status number, added and
 * subtracted on its own, so a caller switching playbooks deactivates the old row as well as
 * activating the new one. The helpers at the end find numbered names whose files are free.
 */
#include "storage/playbook_registry.h"

#include <algorithm>
#include <QSqlError>
#include <QSqlRecord>

#include "document/file_key.h"
#include "shell/debug.h"

namespace {

// The column names become the keys that fromRecord reads, so a new field has to be added in both
// places. Conditions are appended directly, which is why they start with a space.
const QString kSelect = QStringLiteral(
    "SELECT id, filename, friendlyName, updatedAt, status, sync, networkId, shared, readOnly, "
    "owner FROM Playbooks");

// A missing key, NULL and text all give no value, so callers can tell "not set" from 0.
std::optional<qint64> optionalInteger(const Json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || !it->is_number()) return std::nullopt;
    return it->get<qint64>();
}

// A status that isn't a number becomes -1. The flags shared and readOnly are true for 1 only; NULL
// and other numbers count as false.
PlaybookRow fromRecord(const Json& record) {
    PlaybookRow row;
    row.id = jsonutil::integer(record, "id");
    row.filename = jsonutil::scalarText(record, "filename");
    row.friendlyName = jsonutil::scalarText(record, "friendlyName");
    row.updatedAt = jsonutil::scalarText(record, "updatedAt");
    row.status = PlaybookStatus(int(optionalInteger(record, "status").value_or(-1)));
    row.sync = int(jsonutil::integer(record, "sync"));
    row.networkId = optionalInteger(record, "networkId");
    row.shared = jsonutil::integer(record, "shared") == 1;
    row.readOnly = jsonutil::integer(record, "readOnly") == 1;
    const auto owner = record.find("owner");
    if (owner != record.end() && !owner->is_null()) row.owner = jsonutil::toQString(*owner);
    return row;
}

}  // namespace

// Absent values are written as null rather than left out, so list records have the same keys
// whatever the row holds.
Json PlaybookRow::toListRecord() const {
    return Json{{"id", id},
                {"filename", filename},
                {"friendlyName", friendlyName},
                {"sync", sync},
                {"networkId", networkId ? Json(*networkId) : Json()},
                {"shared", shared},
                {"readOnly", readOnly},
                {"owner", owner ? Json(*owner) : Json()},
                {"status", status.isValid() ? Json(status.value()) : Json()}};
}

Json toListRecords(const std::vector<PlaybookRow>& rows) {
    Json list = Json::array();
    for (const PlaybookRow& row : rows) list.push_back(row.toListRecord());
    return list;
}

PlaybookRegistry::PlaybookRegistry(SettingsDb& settings) : m_settings(settings) {}

// Returns the result rows, or nothing if the database can't be opened or the statement fails. The
// loop makes two passes at most: if a kept statement fails, it is dropped and the second pass
// prepares it afresh, which sets kept to false and ends the loop. A statement prepared in the
// first pass isn't tried again.
std::optional<std::vector<Json>> PlaybookRegistry::run(const QString& sql,
                                                       const QVariantList& values) {
    for (bool kept = true; kept;) {
        const auto db = m_settings.get();
        if (!db) return std::nullopt;
        auto it = m_prepared.find(sql);
        kept = it != m_prepared.end();
        if (!kept) {
            QSqlQuery query(*db);
            // The rows are read once from first to last, so Qt needn't cache them for moving
            // backwards.
            query.setForwardOnly(true);
            if (!query.prepare(sql)) {
                debug::consolePrint(QStringLiteral("(E) ") + query.lastError().text());
                return std::nullopt;
            }
            it = m_prepared.insert(sql, std::move(query));
        }
        QSqlQuery& query = *it;
        // Values are bound by position, so their order must follow the question marks in the SQL
        // text.
        for (int i = 0; i < values.size(); ++i) query.bindValue(i, values[i]);
        if (!query.exec()) {
            // A kept statement fails once its connection was closed: prepared again.
            if (!kept) debug::consolePrint(QStringLiteral("(E) ") + query.lastError().text());
            // "query" refers to the entry in m_prepared, so its error has to be read before the
            // entry is erased.
            m_prepared.erase(it);
            continue;
        }
        std::vector<std::string> names;
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i) names.push_back(record.fieldName(i).toStdString());
        std::vector<Json> rows;
        while (query.next()) {
            Json row = Json::object();
            for (int i = 0; i < int(names.size()); ++i)
                row[names[size_t(i)]] = SettingsDb::columnValue(query.value(i));
            rows.push_back(std::move(row));
        }
        // Reset, so that no kept statement holds the database between calls.
        query.finish();
        // A statement that yields no rows, such as an UPDATE, returns an empty list; only a
        // failure returns no list at all.
        return rows;
    }
    return std::nullopt;
}

// The condition becomes part of the SQL text and so of the key of the kept statement. Changing
// values belong in the bound list, or each value would leave a statement of its own in m_prepared.
std::vector<PlaybookRow> PlaybookRegistry::select(const QString& where,
                                                  const QVariantList& values) {
    std::vector<PlaybookRow> out;
    for (const Json& record : rowsOf(kSelect + where, values)) out.push_back(fromRecord(record));
    return out;
}

std::vector<PlaybookRow> PlaybookRegistry::rows() {
    return select({});
}

std::optional<PlaybookRow> PlaybookRegistry::row(qint64 id) {
    auto found = select(QStringLiteral(" WHERE id = ?"), {id});
    if (found.empty()) return std::nullopt;
    return found.back();
}

// Several rows with one file name aren't ruled out here; the last one read wins, and registerRows
// follows the same rule.
std::optional<PlaybookRow> PlaybookRegistry::rowByFile(const QString& filename) {
    auto found = select(QStringLiteral(" WHERE filename = ?"), {filename});
    if (found.empty()) return std::nullopt;
    return found.back();
}

std::optional<PlaybookRow> PlaybookRegistry::rowByName(const QString& friendlyName) {
    auto found = select(QStringLiteral(" WHERE friendlyName = ?"), {friendlyName});
    if (found.empty()) return std::nullopt;
    return found.back();
}

// The test on sync leaves out local rows, which can hold a network id column too: store writes -1
// there when none is given.
std::optional<PlaybookRow> PlaybookRegistry::keptRow(qint64 networkId) {
    auto found = select(QStringLiteral(" WHERE sync = 1 AND networkId = ?"), {networkId});
    if (found.empty()) return std::nullopt;
    return found.back();
}

// Two status values count as active, with and without the held state. More than one row can come
// back; loadActivePlaybook then ends with the last.
std::vector<PlaybookRow> PlaybookRegistry::activeRows() {
    return select(QStringLiteral(" WHERE status IN (?, ?)"),
                  {PlaybookStatus::active().value(), PlaybookStatus::activeHeld().value()});
}

std::vector<qint64> PlaybookRegistry::keptIds() {
    std::vector<qint64> ids;
    for (const Json& record : rowsOf(QStringLiteral("SELECT id FROM Playbooks WHERE sync = 1;")))
        ids.push_back(jsonutil::integer(record, "id"));
    return ids;
}

// The alias is needed because column names become the keys of the record. A failed query gives 0,
// the same as an empty table.
qint64 PlaybookRegistry::count() {
    const auto found = rowsOf(QStringLiteral("SELECT count(*) AS n FROM Playbooks"));
    return found.empty() ? 0 : jsonutil::integer(found.front(), "n");
}

// On an empty table max(id) is NULL, which equals no id, so nothing is returned.
std::optional<PlaybookRow> PlaybookRegistry::newest() {
    auto found = select(QStringLiteral(" WHERE id = (SELECT max(id) FROM Playbooks)"));
    if (found.empty()) return std::nullopt;
    return found.back();
}

// The exception is for renaming: a playbook's own row must not make its name count as taken.
bool PlaybookRegistry::nameTaken(const QString& friendlyName, std::optional<qint64> except) {
    if (except)
        return !rowsOf(
                    QStringLiteral("SELECT id FROM Playbooks WHERE friendlyName = ? AND id != ?"),
                    {friendlyName, *except})
                    .empty();
    return !rowsOf(QStringLiteral("SELECT id FROM Playbooks WHERE friendlyName = ?"),
                   {friendlyName})
                .empty();
}

QSet<QString> PlaybookRegistry::fileNames() {
    QSet<QString> names;
    for (const Json& record : rowsOf(QStringLiteral("SELECT filename FROM Playbooks")))
        names.insert(jsonutil::scalarText(record, "filename"));
    return names;
}

// NOCASE in SQLite folds only the letters A to Z, so names that differ in the case of an accented
// letter stay different.
bool PlaybookRegistry::namesFileIgnoringCase(const QString& filename) {
    return !rowsOf(QStringLiteral("SELECT id FROM Playbooks WHERE filename = ? COLLATE NOCASE"),
                   {filename})
                .empty();
}

PlaybookRegistry::Registered PlaybookRegistry::registerRow(const Registration& r) {
    return store(r, rowByFile(r.filename));
}

// Reads the table once instead of once per registration. The results are in the order of the
// registrations.
std::vector<PlaybookRegistry::Registered> PlaybookRegistry::registerRows(
    const std::vector<Registration>& registrations) {
    // The last row of each file, as rowByFile finds it; kept up to date with the inserts.
    QHash<QString, PlaybookRow> byFile;
    for (PlaybookRow& row : rows()) byFile.insert(row.filename, std::move(row));
    std::vector<Registered> out;
    out.reserve(registrations.size());
    for (const Registration& r : registrations) {
        const auto found = byFile.constFind(r.filename);
        const Registered done =
            store(r, found == byFile.cend() ? std::nullopt : std::optional(*found));
        // Without this entry, a second registration of the same file in one call would insert a
        // second row. If the first inserts "a.json" as row 7, the next one for "a.json" finds 7
        // and updates it. Id and status are enough, as store reads nothing else from an existing
        // row.
        if (done.inserted) {
            PlaybookRow row;
            row.id = done.id;
            row.filename = r.filename;
            row.status = PlaybookStatus::ordinary();
            byFile.insert(r.filename, std::move(row));
        }
        out.push_back(done);
    }
    return out;
}

// An existing row keeps its file name and friendly name; the name in the registration counts only
// for a new row. A failed update returns id 0, which callers such as createPlaybook can tell from
// a real id.
PlaybookRegistry::Registered PlaybookRegistry::store(const Registration& r,
                                                     const std::optional<PlaybookRow>& existing) {
    const QVariant networkId = QVariant::fromValue(r.networkId.value_or(-1));
    const int sync = r.synchronised ? 1 : 0;
    const int shared = r.shared ? 1 : 0;
    const int readOnly = r.readOnly ? 1 : 0;
    if (existing) {
        const bool ok =
            exec(QStringLiteral("UPDATE Playbooks SET sync = ?, updatedAt = ?, owner = ?, "
                                "networkId = ?, shared = ?, readOnly = ?, status = ? "
                                "WHERE id = ?"),
                 {sync, r.updatedAt, r.owner, networkId, shared, readOnly,
                  existing->status.registeredAgain().value(), existing->id});
        return {ok ? existing->id : 0, false};
    }
    // The time is either a bound value or a call of datetime('now'), which SQLite would store as
    // plain text if it were bound. So there are two statements, with 9 and 8 values. RETURNING
    // hands back the new id as a result row, so no second query is needed.
    const QString insert = QStringLiteral(
        "INSERT INTO Playbooks (filename, friendlyName, updatedAt, status, owner, sync, "
        "networkId, shared, readOnly) VALUES (?, ?, %1, ?, ?, ?, ?, ?, ?) RETURNING id");
    const int status = PlaybookStatus::ordinary().value();
    const auto inserted =
        r.updatedAt.isEmpty()
            ? run(insert.arg(QStringLiteral("datetime('now')")),
                  {r.filename, r.friendlyName, status, r.owner, sync, networkId, shared, readOnly})
            : run(insert.arg(QStringLiteral("?")), {r.filename, r.friendlyName, r.updatedAt, status,
                                                    r.owner, sync, networkId, shared, readOnly});
    if (!inserted || inserted->empty()) return {};
    return {jsonutil::integer(inserted->front(), "id"), true};
}

// Removes the row only; deleteConfirmed has removed the file before it calls this.
bool PlaybookRegistry::remove(qint64 id) {
    return exec(QStringLiteral("DELETE FROM Playbooks WHERE id = ?"), {id});
}

void PlaybookRegistry::setName(qint64 id, const QString& friendlyName) {
    exec(QStringLiteral("UPDATE Playbooks SET friendlyName = ? WHERE id = ?"), {friendlyName, id});
}

// One statement sets both, so no reader finds the new name with the old file.
void PlaybookRegistry::setNameAndFile(qint64 id, const QString& friendlyName,
                                      const QString& filename) {
    exec(QStringLiteral("UPDATE Playbooks SET friendlyName = ?, filename = ? WHERE id = ?"),
         {friendlyName, filename, id});
}

void PlaybookRegistry::moveFile(const QString& oldFile, const QString& newFile,
                                const QString& friendlyName) {
    exec(QStringLiteral("UPDATE Playbooks SET filename = ?, friendlyName = ? WHERE filename = ?"),
         {newFile, friendlyName, oldFile});
}

void PlaybookRegistry::setUpdatedAt(qint64 id, const QString& updatedAt) {
    exec(QStringLiteral("UPDATE Playbooks SET updatedAt = ? WHERE id = ?"), {updatedAt, id});
}

// Changes every row with this network id, so it needs a real one: local rows share -1.
void PlaybookRegistry::setServiceUpdatedAt(qint64 networkId, const QString& updatedAt) {
    exec(QStringLiteral("UPDATE Playbooks SET updatedAt = ? WHERE networkId = ?"),
         {updatedAt, networkId});
}

void PlaybookRegistry::setNetworkId(qint64 id, qint64 networkId) {
    exec(QStringLiteral("UPDATE Playbooks SET networkId = ? WHERE id = ?"), {networkId, id});
}

// Replaces the whole status, held state included, unlike activate and deactivate, which change
// only the active part.
void PlaybookRegistry::setStatus(qint64 id, PlaybookStatus status) {
    exec(QStringLiteral("UPDATE Playbooks SET status = ? WHERE id = ?"), {status.value(), id});
}

void PlaybookRegistry::clearShared(qint64 id) {
    exec(QStringLiteral("UPDATE Playbooks SET shared = 0 WHERE id = ?"), {id});
}

// Leaves shared, readOnly and updatedAt as they are.
void PlaybookRegistry::markKept(qint64 id, const QString& owner, qint64 networkId) {
    exec(QStringLiteral("UPDATE Playbooks SET sync = 1, owner = ?, networkId = ? WHERE id = ?"),
         {owner, networkId, id});
}

// Clears the service columns in one statement. Name, file and status stay, so a playbook that was
// active remains so.
void PlaybookRegistry::makeLocal(qint64 id) {
    exec(QStringLiteral("UPDATE Playbooks SET sync = 0, networkId = -1, shared = 0, "
                        "readOnly = 0, owner = ? WHERE id = ?"),
         {QStringLiteral(""), id});
}

// The condition on the present status keeps the step from being applied twice: after one
// activation the status is no longer ordinary or held, so a second one matches no row. The same
// holds for an unknown id, and neither is reported.
void PlaybookRegistry::changeStatus(qint64 id, int delta, PlaybookStatus from,
                                    PlaybookStatus alsoFrom) {
    exec(QStringLiteral(
             "UPDATE Playbooks SET status = (status + ?) WHERE id = ? AND status IN (?, ?);"),
         {delta, id, from.value(), alsoFrom.value()});
}

// Doesn't touch other rows; activatePlaybook deactivates the former one beforehand. A held row
// becomes active and held.
void PlaybookRegistry::activate(qint64 id) {
    changeStatus(id, PlaybookStatus::activeBit, PlaybookStatus::ordinary(), PlaybookStatus::held());
}

void PlaybookRegistry::deactivate(qint64 id) {
    changeStatus(id, -PlaybookStatus::activeBit, PlaybookStatus::active(),
                 PlaybookStatus::activeHeld());
}

// Fallback of loadActivePlaybook when no row is active. On an empty table min(id) is NULL and
// nothing changes.
void PlaybookRegistry::activateFirst() {
    exec(QStringLiteral(
             "UPDATE Playbooks SET status = ? WHERE id = (SELECT min(id) FROM Playbooks);"),
         {PlaybookStatus::active().value()});
}

// Meant for a table with a single row, as after deleteConfirmed has replaced the last playbook;
// with more rows all of them would become active.
void PlaybookRegistry::activateAll() {
    exec(QStringLiteral("UPDATE Playbooks SET status = ?;"), {PlaybookStatus::active().value()});
}

void PlaybookRegistry::repairActive() {
    const QVariantList active{PlaybookStatus::active().value(),
                              PlaybookStatus::activeHeld().value()};
    // Gives one row with the number of active playbooks and the highest id among those with sync
    // other than 1. The LEFT JOIN keeps that row when there are none of the latter, and lastId is
    // then NULL. An empty result therefore means that the query failed.
    const auto repair = rowsOf(
        QStringLiteral("SELECT activePlaybooks, max(t2.id) AS lastId FROM (SELECT count(status) AS "
                       "activePlaybooks FROM Playbooks WHERE status IN (?, ?)) t1 LEFT JOIN "
                       "(SELECT id FROM Playbooks WHERE sync != 1) t2;"),
        active);
    if (repair.empty()) return;
    const qint64 activeRows = jsonutil::integer(repair.front(), "activePlaybooks");
    const Json& lastId = repair.front()["lastId"];
    const QString deactivateOthers = QStringLiteral(
        "UPDATE Playbooks SET status = (status - ?) WHERE status IN (?, ?) AND id != %1;");
    // The order matches the question marks: the bit to subtract, the two active states, then
    // whatever replaces %1, which is one id or the two states of the subquery.
    const QVariantList others{PlaybookStatus::activeBit, active[0], active[1]};
    if (activeRows > 1 && lastId.is_number()) {
        exec(deactivateOthers.arg(QStringLiteral("?")),
             others + QVariantList{QVariant::fromValue(lastId.get<qint64>())});
    } else if (activeRows > 1) {
        // Every row is kept on the service: the newest active one stays, so one stays active.
        exec(deactivateOthers.arg(
                 QStringLiteral("(SELECT max(id) FROM Playbooks WHERE status IN (?, ?))")),
             others + active);
    } else if (activeRows == 0 && lastId.is_number()) {
        // With no active row, the newest playbook that isn't kept on the service takes over. If
        // there is none, nothing is done here, and loadActivePlaybook falls back to activateFirst.
        setStatus(lastId.get<qint64>(), PlaybookStatus::active());
    }
}

// Whole seconds, the row's time minus the service's: 10:00:30 in the row against 10:00:00 gives
// 30, so a positive result means that the row is newer. A missing row or a time that SQLite can't
// read gives no value.
std::optional<double> PlaybookRegistry::timeDiff(qint64 id, const QString& serviceTime) {
    const auto found = rowsOf(
        QStringLiteral("SELECT (strftime('%s', updatedAt) - strftime('%s', ?)) AS timeDiff FROM "
                       "Playbooks WHERE id = ?"),
        {serviceTime, id});
    if (found.empty() || !found.front()["timeDiff"].is_number()) return std::nullopt;
    return found.front()["timeDiff"].get<double>();
}

namespace playbook_names {

// "taken" is asked about the file name, not the display name. If the files for "Red" and "Red 1"
// are taken, the result is "Red 2". There is no upper limit, so "taken" has to become false at
// some number.
QString numberedName(const QString& name, const std::function<bool(const QString&)>& taken) {
    QString candidate = name;
    for (int n = 1; taken(document::fileKey(candidate) + QStringLiteral(".json")); ++n)
        candidate = QStringLiteral("%1 %2").arg(name).arg(n);
    return candidate;
}

// Recognises the names that numberedName can form. For "Red", both "Red" and "Red 12" match, while
// "Red " without a number, "Red x" and "Redo 1" don't.
bool isNumberedName(const QString& candidate, const QString& name) {
    if (candidate == name) return true;
    if (!candidate.startsWith(name + QLatin1Char(' '))) return false;
    const QString number = candidate.mid(name.size() + 1);
    return !number.isEmpty() &&
           std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); });
}

}  // namespace playbook_names
