/*
 * Carries out requests on playbooks as transactions on the playbooks, plays, sharings and uploads
 * tables, and keeps assembled bodies in a cache keyed by playbook id and revision. Work on one
 * existing playbook starts in load, which reads its row with its sharings and derives the user's
 * access; bodyOf then finds the body of exactly that revision. A content update computes its
 * change from one read and writes it in a separate transaction, which takes effect only on the
 * revision that was read, or else starts over. Rename, share and delete load and write in one
 * transaction. After a write, the cache is brought up to date once the transaction has returned.
 */
#include "playbook_store.h"

#include <QDateTime>

#include "api_error.h"
#include "clock.h"
#include "document/backgrounds.h"
#include "document/change_set.h"
#include "document/document_shape.h"
#include "request_body.h"
#include "row_merge.h"

namespace service {
namespace {

// These texts are stored in sharings.permission as well as accepted from clients, so changing one
// changes the meaning of rows already stored: accessOf would read an old "Can edit" row as
// read-only.
const char* const kReadOnly = "Read only";
const char* const kCanEdit = "Can edit";

// A null column leaves its key out of the record instead of giving a JSON null. accessOf depends
// on that: it reads a missing key as 0.
Json sharingRecord(const QVariant& withUser, const QVariant& withTeam, const QString& permission) {
    Json record = Json::object();
    if (!withUser.isNull()) record["withUser"] = withUser.toLongLong();
    if (!withTeam.isNull()) record["withTeam"] = withTeam.toLongLong();
    record["permission"] = permission;
    return record;
}

// A sharing with the user decides; otherwise one with the user's team does.
Access accessOf(const SessionUser& user, qint64 ownerId, const Json& sharings) {
    if (user.id == ownerId) return Access::Owner;
    // The user's own sharing wins even when it grants less: with "Can edit" for the team and "Read
    // only" for the user, the result is ReadOnly in either order. Among several matching team
    // sharings the last one counts.
    std::optional<Access> byTeam;
    for (const Json& sharing : sharings) {
        // Any permission text other than "Can edit" falls back to the weaker right.
        const Access access = sharing["permission"] == kCanEdit ? Access::Edit : Access::ReadOnly;
        if (sharing.value("withUser", qint64(0)) == user.id) return access;
        // Team id 0 stands for no team. Without the first test, a user with no team would match
        // every sharing made with a single user, because its missing withTeam also reads as 0.
        if (user.teamId != 0 && sharing.value("withTeam", qint64(0)) == user.teamId)
            byTeam = access;
    }
    return byTeam.value_or(Access::None);
}

void requireOwner(Access access) {
    if (access != Access::Owner)
        throw ApiError::forbidden("Only the owner may rename, share or delete a playbook.");
}

// An absent key and a JSON null both mean "not given". Anything else must be a JSON integer: 3
// passes, while "3" and 3.0 are refused as a bad request.
std::optional<qint64> idField(const Json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || it->is_null()) return std::nullopt;
    if (!it->is_number_integer()) throw ApiError::badRequest(std::string(key) + " must be an id.");
    return it->get<qint64>();
}

}  // namespace

PlaybookStore::PlaybookStore(Store& store, UserStore& users, const body::Limits& limits)
    : m_store(store), m_users(users), m_limits(limits) {}

Json PlaybookStore::sharingsOf(qint64 id) {
    Json sharings = Json::array();
    for (const Row& row : m_store.select(QStringLiteral("SELECT with_user, with_team, permission "
                                                        "FROM sharings WHERE playbook_id = ? "
                                                        "ORDER BY id"),
                                         {id}))
        sharings.push_back(sharingRecord(row[0], row[1], row[2].toString()));
    return sharings;
}

// Gives both a missing playbook and one the user may not see the same error. With `lock` set the
// playbooks row is locked as well, which is of use only inside a write that goes on to change it.
PlaybookStore::Loaded PlaybookStore::load(const SessionUser& user, qint64 id, bool lock) {
    // The row with its sharings, one row per sharing, in one statement.
    const std::vector<Row> rows = m_store.select(
        QStringLiteral("SELECT p.id, p.name, p.updated_at, u.username, p.owner_id, p.revision, "
                       "p.plays_at, p.sound, p.play_count, p.doc_records, p.doc_bytes, "
                       "s.with_user, s.with_team, s.permission FROM playbooks p JOIN users u ON "
                       "u.id = p.owner_id LEFT JOIN sharings s ON s.playbook_id = p.id WHERE "
                       "p.id = ? ORDER BY s.id") +
            (lock ? m_store.forUpdate(QStringLiteral("p")) : QString()),
        {id});
    // Those without access learn nothing, not even that the playbook exists.
    if (rows.empty()) throw ApiError::notFound("No such playbook.");
    // The playbook's columns repeat on each joined row, so the first one is enough for them.
    const Row& row = rows.front();
    Json sharings = Json::array();
    // A playbook without sharings still yields one row from the LEFT JOIN, with the sharing
    // columns null; the test on permission keeps that row from becoming an empty sharing.
    for (const Row& sharing : rows)
        if (!sharing[13].isNull())
            sharings.push_back(sharingRecord(sharing[11], sharing[12], sharing[13].toString()));
    Loaded loaded;
    loaded.head = {row[0].toLongLong(), row[1].toString(),   row[2].toString(),
                   row[3].toString(),   row[4].toLongLong(), std::move(sharings)};
    loaded.revision = row[5].toLongLong();
    // The values fill rows::Totals by position, so the order of the selected columns from plays_at
    // to doc_bytes must follow the order of its fields.
    loaded.stored = {row[6].toLongLong(), row[7].toLongLong() != 0, row[8].toLongLong(),
                     row[9].toLongLong(), row[10].toLongLong()};
    loaded.access = accessOf(user, loaded.head.ownerId, loaded.head.sharings);
    if (loaded.access == Access::None) throw ApiError::notFound("No such playbook.");
    return loaded;
}

// The body is cached under the loaded revision, which holds because rows::assembled gives nothing
// when the stored revision is no longer that one. Callers must treat an empty result as "load
// again", not as an empty playbook.
std::optional<QByteArray> PlaybookStore::bodyOf(const Loaded& playbook) {
    if (auto cached = m_cache.find(playbook.head.id, playbook.revision)) return cached;
    auto made = rows::assembled(m_store, playbook.head.id, playbook.revision, playbook.stored);
    if (!made) return std::nullopt;
    m_cache.put(playbook.head.id, playbook.revision, made->body, made->spans);
    return made->body;
}

std::string PlaybookStore::answer(const SessionUser& user, qint64 id) {
    // Where the reads are no snapshot (PostgreSQL), the playbook may change between them: then
    // read again.
    for (int attempt = 0;; ++attempt) {
        // Head and body are declared anew for each attempt, so a head from one revision is never
        // joined to a body from another.
        Loaded playbook;
        std::optional<QByteArray> body;
        m_store.read([&] {
            playbook = load(user, id, false);
            body = bodyOf(playbook);
        });
        if (body) return merge::answer(playbook.head, *body);
        // Attempts count from 0, so the error comes after the eleventh read that found the
        // playbook changed.
        if (attempt >= 10) throw StoreError("the playbook keeps changing while it is read");
    }
}

Json PlaybookStore::list(const SessionUser& user) {
    // The same condition serves both queries below, so the sharings gathered first belong to
    // playbooks this user may see. It must grant the same visibility as accessOf, or the list
    // would disagree with load.
    const QString visible = QStringLiteral(
        "p.owner_id = ? OR EXISTS (SELECT 1 FROM sharings s WHERE s.playbook_id = p.id AND "
        "(s.with_user = ? OR s.with_team = ?))");
    // In the order of the three placeholders: owner, with_user, with_team. A user without a team
    // has teamId 0 and searches for team -1 instead.
    const QVariantList values{user.id, user.id, user.teamId != 0 ? user.teamId : qint64(-1)};
    std::map<qint64, Json> sharings;
    for (const Row& row : m_store.select(
             QStringLiteral("SELECT s.playbook_id, s.with_user, s.with_team, s.permission FROM "
                            "sharings s WHERE s.playbook_id IN (SELECT p.id FROM playbooks p "
                            "WHERE %1) ORDER BY s.id")
                 .arg(visible),
             values)) {
        auto& list = sharings[row[0].toLongLong()];
        if (list.is_null()) list = Json::array();
        list.push_back(sharingRecord(row[1], row[2], row[3].toString()));
    }
    Json playbooks = Json::array();
    for (const Row& row : m_store.select(
             QStringLiteral("SELECT p.id, p.name, p.updated_at, u.username, p.owner_id FROM "
                            "playbooks p JOIN users u ON u.id = p.owner_id WHERE %1 ORDER BY p.id")
                 .arg(visible),
             values)) {
        merge::Head head{row[0].toLongLong(), row[1].toString(),   row[2].toString(),
                         row[3].toString(),   row[4].toLongLong(), Json::array()};
        // A playbook with no sharings has no entry in the map and keeps the empty list given
        // above.
        if (auto it = sharings.find(head.id); it != sharings.end()) head.sharings = it->second;
        playbooks.push_back(merge::summary(head));
    }
    return playbooks;
}

std::string PlaybookStore::get(const SessionUser& user, qint64 id) {
    return answer(user, id);
}

// Everything the client sent is checked, and the document built and split, before the write
// begins; the transaction only inserts finished rows.
std::string PlaybookStore::create(const SessionUser& user, const Json& body) {
    if (!body.is_object()) throw ApiError::badRequest("The body must be a JSON object.");
    const QString name = jsonutil::text(body, "name");
    if (name.isEmpty()) throw ApiError::badRequest("A playbook needs a name.");
    if (auto owner = idField(body, "ownerId"); owner && *owner != user.id)
        throw ApiError::forbidden("A playbook can only be created for oneself.");
    Json categories = body.value("categories", Json::array());
    if (!categories.is_array()) throw ApiError::badRequest("categories must be a list.");
    for (const Json& category : categories)
        if (!category.is_object()) throw ApiError::badRequest("categories must be records.");

    // The client's categories are merged into this starting document rather than stored as sent,
    // so a new playbook goes through the same merge rules as later uploads and begins with the
    // default backgrounds and no plays.
    const Json empty = {{"backgrounds", backgrounds::defaultRecords()},
                        {"categories", Json::array()},
                        {"plays", Json::array()}};
    const Json document = change_set::mergeStored(empty, {{"categories", categories}});
    if (auto fault = document::shapeError(document))
        throw ApiError::badRequest("The playbook would not be valid: " + fault->toStdString() +
                                   ".");
    merge::Head head{0, name, clock::now(), user.username, user.id, Json::array()};
    const QByteArray stored = merge::storedBody(document);
    rows::Split parts = rows::split(stored);
    const rows::Spans spans = rows::spansOf(parts);
    m_store.write([&] {
        head.id = m_store.insert(
            QStringLiteral("INSERT INTO playbooks (owner_id, name, updated_at, own_fields, "
                           "plays_at, sound, play_count, doc_records, doc_bytes) VALUES (?, ?, "
                           "?, ?, ?, ?, ?, ?, ?) RETURNING id"),
            {user.id, name, head.updatedAt, parts.own, parts.totals.playsAt,
             parts.totals.sound ? 1 : 0, parts.totals.playCount, parts.totals.records,
             parts.totals.bytes});
        // Only the play rows are left to write: own fields and totals went in with the INSERT
        // above, so they stay unset in this change.
        rows::Change change;
        change.replaceAll = true;
        change.written = parts.plays;  // copied: the write may run again
        rows::writeRows(m_store, head.id, change);
    });
    // The INSERT names no revision, so this entry relies on the column starting at 1. With another
    // default the cached body would be filed under the wrong revision.
    m_cache.put(head.id, 1, stored, spans);
    return merge::answer(head, stored);
}

// The UPDATE has no revision check, unlike the one in mergeContent. It relies on the caller having
// loaded the playbook with `lock` in the same write. The revision is raised in memory and in the
// row alike, so `playbook` matches what is stored afterwards.
void PlaybookStore::save(Loaded& playbook) {
    playbook.head.updatedAt = clock::after(playbook.head.updatedAt);
    ++playbook.revision;
    m_store.exec(QStringLiteral("UPDATE playbooks SET name = ?, updated_at = ?, "
                                "revision = revision + 1 WHERE id = ?"),
                 {playbook.head.name, playbook.head.updatedAt, playbook.head.id});
}

void PlaybookStore::rename(Loaded& playbook, const Json& name) {
    requireOwner(playbook.access);
    if (!name.is_string() || name.get<std::string>().empty())
        throw ApiError::badRequest("A playbook needs a name.");
    playbook.head.name = QString::fromStdString(name.get<std::string>());
    save(playbook);
}

// Adds or replaces the sharings named in the list and leaves the others in place: with user 3
// stored, a list naming user 5 leaves both. An empty list changes no sharing but still raises the
// revision. Entries are checked and written one by one, so a bad third entry throws after two were
// written; the surrounding transaction has to undo those.
void PlaybookStore::share(Loaded& playbook, const Json& sharings) {
    requireOwner(playbook.access);
    if (!sharings.is_array()) throw ApiError::badRequest("sharings must be a list.");
    for (const Json& sharing : sharings) {
        if (!sharing.is_object()) throw ApiError::badRequest("A sharing must be a record.");
        const auto withUser = idField(sharing, "withUser");
        const auto withTeam = idField(sharing, "withTeam");
        const QString permission = jsonutil::text(sharing, "permission");
        // Equal when both are given and when neither is, so this one test refuses both cases.
        if (withUser.has_value() == withTeam.has_value())
            throw ApiError::badRequest("A sharing names either withUser or withTeam.");
        if (permission != QLatin1String(kReadOnly) && permission != QLatin1String(kCanEdit))
            throw ApiError::badRequest("permission must be \"Read only\" or \"Can edit\".");
        if (withUser &&
            !m_store.selectOne(QStringLiteral("SELECT 1 FROM users WHERE id = ?"), {*withUser}))
            throw ApiError::notFound("No such user.");
        if (withTeam && !m_users.teamExists(*withTeam)) throw ApiError::notFound("No such team.");
        // The column name is put into the SQL text, which placeholders cannot do; it is one of two
        // constants here and never text from the client.
        const QString column = withUser ? QStringLiteral("with_user") : QStringLiteral("with_team");
        const qint64 target = withUser ? *withUser : *withTeam;
        // Deleting first keeps one sharing per user or team. If a list names user 5 as "Read only"
        // and then as "Can edit", the later entry remains.
        m_store.exec(
            QStringLiteral("DELETE FROM sharings WHERE playbook_id = ? AND %1 = ?").arg(column),
            {playbook.head.id, target});
        m_store.exec(QStringLiteral("INSERT INTO sharings (playbook_id, %1, permission) "
                                    "VALUES (?, ?, ?)")
                         .arg(column),
                     {playbook.head.id, target, permission});
    }
    // Read back from the table, since the list sent may name only some of the playbook's sharings.
    playbook.head.sharings = sharingsOf(playbook.head.id);
    save(playbook);
}

// The map holds weak pointers, so a mutex lives only as long as some caller keeps the returned
// pointer. Callers arriving meanwhile get the same mutex; after the last one leaves, the next gets
// a new one.
std::shared_ptr<std::mutex> PlaybookStore::turnsOf(qint64 id) {
    std::lock_guard lock(m_turnsLock);
    // Entries whose mutex is gone stay in the map until it passes 4096 entries; then they are
    // swept out in one go. Those in use survive the sweep, so the map may stay above that size.
    if (m_turns.size() > 4096)
        std::erase_if(m_turns, [](const auto& t) { return t.second.expired(); });
    std::shared_ptr<std::mutex> turns = m_turns[id].lock();
    if (!turns) {
        turns = std::make_shared<std::mutex>();
        m_turns[id] = turns;
    }
    return turns;
}

// The merge runs outside any transaction; the result is written only if the stored revision is
// still the one merged into. Another instance may have written meanwhile: then merge again.
bool PlaybookStore::uploaded(qint64 id, const std::string& uploadId) {
    // The key counts per playbook: the same upload id sent to another playbook is a new upload
    // there.
    return !m_store
                .select(
                    QStringLiteral("SELECT 1 FROM uploads WHERE playbook_id = ? AND upload_id = ?"),
                    {id, QString::fromStdString(uploadId)})
                .empty();
}

std::optional<rows::Change> PlaybookStore::mergeWhole(const Loaded& playbook, const Json& content,
                                                      QByteArray* body) {
    // Runs inside mergeContent's read, so the body comes from the same state as the loaded row
    // where reads are snapshots.
    const std::optional<QByteArray> stored = bodyOf(playbook);
    if (!stored) return std::nullopt;  // moved on: merged again
    std::optional<Json> document =
        body::parseValue(std::string_view(stored->constData(), size_t(stored->size())));
    if (!document) throw StoreError("a stored playbook cannot be read");
    merge::Merged merged = merge::mergeUpload(std::move(*document), content, m_limits);
    rows::Split parts = rows::split(merged.body);
    rows::Change change;
    // The spans must be taken before the own fields and plays are moved out of `parts` below.
    change.spans = rows::spansOf(parts);
    change.replaceAll = true;
    change.own = std::move(parts.own);
    change.written = std::move(parts.plays);
    change.totals = parts.totals;
    change.name = merged.name;
    change.repaired = merged.repaired;
    *body = std::move(merged.body);
    return change;
}

std::optional<std::string> PlaybookStore::mergeContent(const SessionUser& user, qint64 id,
                                                       const Json& content, bool summaryOnly,
                                                       const std::string& uploadId,
                                                       const std::function<bool()>& arrive) {
    // The pointer is declared before the guard, so on leaving the mutex is unlocked first and
    // released afterwards. The turn covers this instance only; writers elsewhere are caught by the
    // revision check in the UPDATE.
    const std::shared_ptr<std::mutex> turns = turnsOf(id);
    std::lock_guard turn(*turns);
    for (int attempt = 0;; ++attempt) {
        // Allows 21 attempts, numbered 0 to 20. State declared below starts fresh in each, while
        // `content` stays the same and is merged again into the newer revision.
        if (attempt > 20) throw StoreError("the playbook keeps changing while it is merged");
        Loaded playbook;
        bool sentAgain = false;
        bool noMerge = false;
        QByteArray wholeBody;
        std::optional<rows::Change> change;
        // What the merge reads, from one state of the database.
        m_store.read([&] {
            // Run on the first attempt only, because it takes the upload and moves its body into
            // `content`; later attempts reuse what it filled in.
            if (attempt == 0 && !arrive()) {
                noMerge = true;
                return;
            }
            playbook = load(user, id, false);
            if (playbook.access == Access::ReadOnly)
                throw ApiError::forbidden("This playbook is shared read-only.");
            // Sent again after its answer was lost: it is in the stored playbook already.
            sentAgain = !uploadId.empty() && uploaded(id, uploadId);
            if (sentAgain) return;
            // The plays the content names, or else the whole document.
            change = rows::mergeIntoRows(m_store, id, playbook.stored, content, m_limits);
            // mergeIntoRows gives nothing when the content needs the whole document. If mergeWhole
            // gives nothing too, the playbook moved on during the read, and the empty `change`
            // leads to another attempt.
            if (!change) change = mergeWhole(playbook, content, &wholeBody);
        });
        if (noMerge) return std::nullopt;
        // Tested before `change`, which is empty in this case too: the other way round, a repeated
        // upload would be taken for a conflict and retried until the error.
        if (sentAgain) {
            if (summaryOnly) return merge::summary(playbook.head).dump();
            return answer(user, id);
        }
        if (!change) continue;
        const QString basedOn = playbook.head.updatedAt;
        // A name in the content takes effect only for the owner. From a user with edit rights it
        // is passed over without an error while the rest of the content is merged, and an empty
        // name is passed over for everyone.
        if (change->name && playbook.access == Access::Owner && !change->name->isEmpty())
            playbook.head.name = *change->name;
        const QString updatedAt = clock::after(playbook.head.updatedAt);
        const rows::Totals& totals = change->totals;
        int written = 0;
        // The statement is made here: the write may run on the store's writer, which runs the
        // writes of every worker one after another.
        QString sql = QStringLiteral(
            "UPDATE playbooks SET name = ?, updated_at = ?, revision = revision + 1, "
            "plays_at = ?, sound = ?, play_count = ?, doc_records = ?, doc_bytes = ?");
        QVariantList values{playbook.head.name,   updatedAt,        totals.playsAt,
                            totals.sound ? 1 : 0, totals.playCount, totals.records,
                            totals.bytes};
        // The own fields are left out of the UPDATE when they did not change. Their value has to
        // be appended here, between the totals and the id and revision, to match the order of the
        // placeholders.
        if (change->own) {
            sql += QStringLiteral(", own_fields = ?");
            values << *change->own;
        }
        sql += QStringLiteral(" WHERE id = ? AND revision = ?");
        values << id << playbook.revision;
        // The playbook's row, its changed play rows and the upload's key in one transaction,
        // onto the revision merged into.
        m_store.write([&] {
            written = m_store.exec(sql, values);
            // No row matched: with revision 7 loaded and 8 now stored, the UPDATE changes nothing.
            // Leaving here keeps plays merged into revision 7 from being written over those of
            // revision 8.
            if (written != 1) return;
            rows::writeRows(m_store, id, *change);
            if (uploadId.empty()) return;
            // The key is stored with the merge it stands for; keys of more than a month ago
            // are let go.
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            // The 31 days are 2,678,400,000 milliseconds, more than a 32-bit int holds, so the
            // product starts from a qint64.
            m_store.exec(QStringLiteral("DELETE FROM uploads WHERE playbook_id = ? AND at_ms < ?"),
                         {id, now - qint64(31) * 24 * 3600 * 1000});
            m_store.exec(QStringLiteral("INSERT INTO uploads (playbook_id, upload_id, at_ms) "
                                        "VALUES (?, ?, ?)"),
                         {id, QString::fromStdString(uploadId), now});
        });
        // The next attempt reads again from the start. If the other writer stored this same
        // upload, its key is found then and the content is not merged twice.
        if (written != 1) continue;
        playbook.head.updatedAt = updatedAt;
        ++playbook.revision;
        // With revision and totals both those just written, bodyOf can assemble the new revision
        // from the rows if the cache does not have it.
        playbook.stored = totals;
        // Only now that it is written may other readers see this revision.
        // The body of the revision merged into stands for this one with the rewritten plays,
        // when this instance has it.
        if (change->replaceAll) {
            m_cache.put(id, playbook.revision, wholeBody, change->spans);
        } else {
            const std::optional<rows::Rewrites> rewrites = rows::rewritesOf(*change);
            // Without a usable older body the entry is dropped, and the next reader assembles it
            // from the rows.
            if (!rewrites ||
                !m_cache.rewrite(id, playbook.revision - 1, playbook.revision, *rewrites))
                m_cache.drop(id);
        }
        if (!summaryOnly) {
            // An empty result means another writer has already gone further; the answer is then
            // the newer playbook, which includes this merge unless it was overwritten.
            if (auto body = bodyOf(playbook)) return merge::answer(playbook.head, *body);
            return answer(user, id);
        }
        // What the client needs to apply its own change set to its copy of `basedOn`
        // instead of fetching the playbook again.
        Json summary = merge::summary(playbook.head);
        summary["basedOn"] = basedOn;
        // False when the merge also dropped badly shaped stored values: a client applying just its
        // own change set would not end up with the stored document.
        summary["exact"] = !change->repaired;
        return summary.dump();
    }
}

std::string PlaybookStore::update(const std::function<SessionUser()>& caller, qint64 id,
                                  const std::function<Upload()>& upload, bool summaryOnly) {
    SessionUser user;
    Upload arrived;
    Json content;
    bool renames = false;
    bool shares = false;
    // The session is checked in the snapshot the merge reads from, before the body is taken.
    const auto arrive = [&] {
        user = caller();
        arrived = upload();
        const Json& body = arrived.body;
        if (!body.is_object()) throw ApiError::badRequest("The body must be a JSON object.");
        // The key must stand alone: {"name": "A"} is a rename, while {"name": "A", "plays": []} is
        // content and goes through the merge.
        renames = body.size() == 1 && body.contains("name");
        shares = body.size() == 1 && body.contains("sharings");
        // Leaves before the body is moved, because the rename or share below still reads it from
        // `arrived`.
        if (renames || shares) return false;
        content = merge::contentOf(std::move(arrived.body), true);
        return true;
    };
    // `user`, `content` and the upload's key are passed by reference and filled in by `arrive`,
    // which mergeContent runs before it reads them.
    if (std::optional<std::string> merged =
            mergeContent(user, id, content, summaryOnly, arrived.uploadId, arrive))
        return std::move(*merged);
    Json& body = arrived.body;
    Loaded playbook;
    // Loading inside the write means a repeated run starts from the stored revision again instead
    // of raising it twice. No turn is taken here: a merge running at the same time finds the
    // revision changed and tries again.
    m_store.write([&] {
        playbook = load(user, id, true);
        if (renames)
            rename(playbook, body["name"]);
        else
            share(playbook, body["sharings"]);
    });
    // The document is as it was: its body stands for the new revision too, now that it is
    // committed.
    m_cache.carry(id, playbook.revision - 1, playbook.revision);
    if (summaryOnly) return merge::summary(playbook.head).dump();
    if (auto stored = bodyOf(playbook)) return merge::answer(playbook.head, *stored);
    return answer(user, id);
}

void PlaybookStore::remove(const SessionUser& user, qint64 id) {
    m_store.write([&] {
        Loaded playbook = load(user, id, true);
        requireOwner(playbook.access);
        // Rows that refer to the playbook go before the playbook's own row, all in one
        // transaction.
        m_store.exec(QStringLiteral("DELETE FROM sharings WHERE playbook_id = ?"), {id});
        m_store.exec(QStringLiteral("DELETE FROM plays WHERE playbook_id = ?"), {id});
        m_store.exec(QStringLiteral("DELETE FROM playbooks WHERE id = ?"), {id});
    });
    // Dropped after the write, since a reader who still finds the row before the commit could put
    // the body back into the cache.
    m_cache.drop(id);
}

}  // namespace service
