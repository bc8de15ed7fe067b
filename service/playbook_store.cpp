#include "playbook_store.h"

#include <QDateTime>

#include "api_error.h"
#include "clock.h"
#include "document/backgrounds.h"
#include "document/change_set.h"
#include "document/document_shape.h"
#include "request_body.h"

namespace service {
namespace {

const char* const kReadOnly = "Read only";
const char* const kCanEdit = "Can edit";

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
    std::optional<Access> byTeam;
    for (const Json& sharing : sharings) {
        const Access access = sharing["permission"] == kCanEdit ? Access::Edit : Access::ReadOnly;
        if (sharing.value("withUser", qint64(0)) == user.id) return access;
        if (user.teamId != 0 && sharing.value("withTeam", qint64(0)) == user.teamId)
            byTeam = access;
    }
    return byTeam.value_or(Access::None);
}

void requireOwner(Access access) {
    if (access != Access::Owner)
        throw ApiError::forbidden("Only the owner may rename, share or delete a playbook.");
}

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

PlaybookStore::Loaded PlaybookStore::load(const SessionUser& user, qint64 id, bool lock) {
    // Outside a transaction the document may change between the two reads: then read again.
    for (int attempt = 0;; ++attempt) {
        auto row = m_store.selectOne(
            QStringLiteral("SELECT p.id, p.name, p.updated_at, u.username, p.owner_id, "
                           "p.revision FROM playbooks p JOIN users u ON u.id = p.owner_id "
                           "WHERE p.id = ?") +
                (lock ? m_store.forUpdate(QStringLiteral("p")) : QString()),
            {id});
        // Those without access learn nothing, not even that the playbook exists.
        if (!row) throw ApiError::notFound("No such playbook.");
        Loaded loaded;
        loaded.head = {(*row)[0].toLongLong(), (*row)[1].toString(),   (*row)[2].toString(),
                       (*row)[3].toString(),   (*row)[4].toLongLong(), sharingsOf(id)};
        loaded.revision = (*row)[5].toLongLong();
        loaded.access = accessOf(user, loaded.head.ownerId, loaded.head.sharings);
        if (loaded.access == Access::None) throw ApiError::notFound("No such playbook.");
        if (auto cached = m_cache.find(id, loaded.revision)) {
            loaded.body = *cached;
            return loaded;
        }
        auto document = m_store.selectOne(
            QStringLiteral("SELECT document FROM playbooks WHERE id = ? AND revision = ?"),
            {id, loaded.revision});
        if (document) {
            loaded.body = (*document)[0].toByteArray();
            m_cache.put(id, loaded.revision, loaded.body);
            return loaded;
        }
        if (attempt >= 10) throw StoreError("the playbook keeps changing while it is read");
    }
}

Json PlaybookStore::list(const SessionUser& user) {
    const QString visible = QStringLiteral(
        "p.owner_id = ? OR EXISTS (SELECT 1 FROM sharings s WHERE s.playbook_id = p.id AND "
        "(s.with_user = ? OR s.with_team = ?))");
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
        if (auto it = sharings.find(head.id); it != sharings.end()) head.sharings = it->second;
        playbooks.push_back(merge::summary(head));
    }
    return playbooks;
}

std::string PlaybookStore::get(const SessionUser& user, qint64 id) {
    Loaded playbook = load(user, id, false);
    return merge::answer(playbook.head, playbook.body);
}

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

    const Json empty = {{"backgrounds", backgrounds::defaultRecords()},
                        {"categories", Json::array()},
                        {"plays", Json::array()}};
    const Json document = change_set::mergeStored(empty, {{"categories", categories}});
    if (auto fault = document::shapeError(document))
        throw ApiError::badRequest("The playbook would not be valid: " + fault->toStdString() +
                                   ".");
    Loaded playbook;
    playbook.head = {0, name, clock::now(), user.username, user.id, Json::array()};
    playbook.body = merge::storedBody(document);
    playbook.head.id = m_store.insert(
        QStringLiteral("INSERT INTO playbooks (owner_id, name, updated_at, document) "
                       "VALUES (?, ?, ?, ?) RETURNING id"),
        {user.id, name, playbook.head.updatedAt, playbook.body});
    return merge::answer(playbook.head, playbook.body);
}

void PlaybookStore::save(Loaded& playbook) {
    playbook.head.updatedAt = clock::after(playbook.head.updatedAt);
    ++playbook.revision;
    m_store.exec(QStringLiteral("UPDATE playbooks SET name = ?, updated_at = ?, document = ?, "
                                "revision = revision + 1 WHERE id = ?"),
                 {playbook.head.name, playbook.head.updatedAt, playbook.body, playbook.head.id});
}

void PlaybookStore::rename(Loaded& playbook, const Json& name) {
    requireOwner(playbook.access);
    if (!name.is_string() || name.get<std::string>().empty())
        throw ApiError::badRequest("A playbook needs a name.");
    playbook.head.name = QString::fromStdString(name.get<std::string>());
    save(playbook);
}

void PlaybookStore::share(Loaded& playbook, const Json& sharings) {
    requireOwner(playbook.access);
    if (!sharings.is_array()) throw ApiError::badRequest("sharings must be a list.");
    for (const Json& sharing : sharings) {
        if (!sharing.is_object()) throw ApiError::badRequest("A sharing must be a record.");
        const auto withUser = idField(sharing, "withUser");
        const auto withTeam = idField(sharing, "withTeam");
        const QString permission = jsonutil::text(sharing, "permission");
        if (withUser.has_value() == withTeam.has_value())
            throw ApiError::badRequest("A sharing names either withUser or withTeam.");
        if (permission != QLatin1String(kReadOnly) && permission != QLatin1String(kCanEdit))
            throw ApiError::badRequest("permission must be \"Read only\" or \"Can edit\".");
        if (withUser &&
            !m_store.selectOne(QStringLiteral("SELECT 1 FROM users WHERE id = ?"), {*withUser}))
            throw ApiError::notFound("No such user.");
        if (withTeam && !m_users.teamExists(*withTeam)) throw ApiError::notFound("No such team.");
        const QString column = withUser ? QStringLiteral("with_user") : QStringLiteral("with_team");
        const qint64 target = withUser ? *withUser : *withTeam;
        m_store.exec(
            QStringLiteral("DELETE FROM sharings WHERE playbook_id = ? AND %1 = ?").arg(column),
            {playbook.head.id, target});
        m_store.exec(QStringLiteral("INSERT INTO sharings (playbook_id, %1, permission) "
                                    "VALUES (?, ?, ?)")
                         .arg(column),
                     {playbook.head.id, target, permission});
    }
    playbook.head.sharings = sharingsOf(playbook.head.id);
    save(playbook);
}

std::shared_ptr<std::mutex> PlaybookStore::turnsOf(qint64 id) {
    std::lock_guard lock(m_turnsLock);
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
    return !m_store
                .select(
                    QStringLiteral("SELECT 1 FROM uploads WHERE playbook_id = ? AND upload_id = ?"),
                    {id, QString::fromStdString(uploadId)})
                .empty();
}

std::string PlaybookStore::mergeContent(const SessionUser& user, qint64 id, const Json& content,
                                        bool summaryOnly, const std::string& uploadId) {
    const std::shared_ptr<std::mutex> turns = turnsOf(id);
    std::lock_guard turn(*turns);
    for (int attempt = 0;; ++attempt) {
        Loaded playbook = load(user, id, false);
        if (playbook.access == Access::ReadOnly)
            throw ApiError::forbidden("This playbook is shared read-only.");
        // Sent again after its answer was lost: it is in the stored playbook already.
        if (!uploadId.empty() && uploaded(id, uploadId))
            return summaryOnly ? merge::summary(playbook.head).dump()
                               : merge::answer(playbook.head, playbook.body);
        std::shared_ptr<Json> tree = m_cache.takeTree(playbook.head.id, playbook.revision);
        std::optional<Json> stored;
        if (tree)
            stored = std::move(*tree);
        else
            stored = body::parseValue(
                std::string_view(playbook.body.constData(), size_t(playbook.body.size())));
        if (!stored) throw StoreError("a stored playbook cannot be read");
        merge::Merged merged = merge::mergeUpload(std::move(*stored), content, m_limits);
        const QString basedOn = playbook.head.updatedAt;
        if (merged.name && playbook.access == Access::Owner && !merged.name->isEmpty())
            playbook.head.name = *merged.name;
        playbook.body = merged.body;
        playbook.tree = std::make_shared<Json>(std::move(merged.document));
        const QString updatedAt = clock::after(playbook.head.updatedAt);
        int written = 0;
        const auto write = [&] {
            written = m_store.exec(
                QStringLiteral("UPDATE playbooks SET name = ?, updated_at = ?, document = ?, "
                               "revision = revision + 1 WHERE id = ? AND revision = ?"),
                {playbook.head.name, updatedAt, playbook.body, playbook.head.id,
                 playbook.revision});
            if (written != 1 || uploadId.empty()) return;
            // The key is stored with the merge it stands for, in one transaction; keys of
            // more than a month ago are let go.
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            m_store.exec(QStringLiteral("DELETE FROM uploads WHERE playbook_id = ? AND at_ms < ?"),
                         {id, now - qint64(31) * 24 * 3600 * 1000});
            m_store.exec(QStringLiteral("INSERT INTO uploads (playbook_id, upload_id, at_ms) "
                                        "VALUES (?, ?, ?)"),
                         {id, QString::fromStdString(uploadId), now});
        };
        if (uploadId.empty())
            write();
        else
            m_store.write(write);
        if (written == 1) {
            playbook.head.updatedAt = updatedAt;
            ++playbook.revision;
            // Only now that it is written may other readers see this revision.
            m_cache.put(playbook.head.id, playbook.revision, playbook.body, playbook.tree);
            if (!summaryOnly) return merge::answer(playbook.head, playbook.body);
            // What the client needs to apply its own change set to its copy of `basedOn`
            // instead of fetching the playbook again.
            Json summary = merge::summary(playbook.head);
            summary["basedOn"] = basedOn;
            summary["exact"] = !merged.repaired;
            return summary.dump();
        }
        if (attempt >= 20) throw StoreError("the playbook keeps changing while it is merged");
    }
}

std::string PlaybookStore::update(const SessionUser& user, qint64 id, Json body, bool summaryOnly,
                                  const std::string& uploadId) {
    if (!body.is_object()) throw ApiError::badRequest("The body must be a JSON object.");
    const bool renames = body.size() == 1 && body.contains("name");
    const bool shares = body.size() == 1 && body.contains("sharings");
    if (!renames && !shares)
        return mergeContent(user, id, merge::contentOf(std::move(body), true), summaryOnly,
                            uploadId);
    Loaded playbook;
    m_store.write([&] {
        playbook = load(user, id, true);
        if (renames)
            rename(playbook, body["name"]);
        else
            share(playbook, body["sharings"]);
    });
    // Only now that it is committed may other readers see this revision.
    m_cache.put(playbook.head.id, playbook.revision, playbook.body, playbook.tree);
    if (summaryOnly) return merge::summary(playbook.head).dump();
    return merge::answer(playbook.head, playbook.body);
}

void PlaybookStore::remove(const SessionUser& user, qint64 id) {
    m_store.write([&] {
        Loaded playbook = load(user, id, true);
        requireOwner(playbook.access);
        m_store.exec(QStringLiteral("DELETE FROM sharings WHERE playbook_id = ?"), {id});
        m_store.exec(QStringLiteral("DELETE FROM playbooks WHERE id = ?"), {id});
    });
    m_cache.drop(id);
}

}  // namespace service
