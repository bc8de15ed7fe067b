// Playbooks on the service: listing, reading, creating, merging uploads, renaming, sharing and
// deleting, with the access rules of owners and sharings. Borrows the Store and UserStore.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "body_cache.h"
#include "merge.h"
#include "play_rows.h"
#include "shell/json.h"
#include "store.h"
#include "user_store.h"

namespace service {

enum class Access { None, ReadOnly, Edit, Owner };

class PlaybookStore {
public:
    PlaybookStore(Store& store, UserStore& users, const body::Limits& limits);

    Json list(const SessionUser& user);
    std::string get(const SessionUser& user, qint64 id);
    std::string create(const SessionUser& user, const Json& body);
    // An update as it arrives: its body and the key the client gave it.
    struct Upload {
        Json body;
        std::string uploadId;
    };
    // A body of only `name` renames, of only `sharings` shares; anything else is content
    // (a change set or a whole document) merged into the stored document. The answer is the
    // stored playbook, or with `summaryOnly` its fields as the list gives them. A merge that
    // carries an `uploadId` already merged into this playbook is answered without merging again.
    // `caller` (the session check) and then `upload` are run inside the merge's first read, so
    // that the check and the merge share one snapshot; neither may wait for the client.
    std::string update(const std::function<SessionUser()>& caller, qint64 id,
                       const std::function<Upload()>& upload, bool summaryOnly = false);
    void remove(const SessionUser& user, qint64 id);

private:
    struct Loaded {
        merge::Head head;
        qint64 revision = 0;
        rows::Totals stored;
        Access access = Access::None;
    };
    // The playbook's row and its sharings (not its document), for a user who may see it.
    Loaded load(const SessionUser& user, qint64 id, bool lock);
    // The stored body of the loaded revision, from the cache or the rows; nothing when the
    // playbook has moved on since it was loaded.
    std::optional<QByteArray> bodyOf(const Loaded& playbook);
    // The playbook as `get` answers it, loaded again until its row and body agree.
    std::string answer(const SessionUser& user, qint64 id);
    Json sharingsOf(qint64 id);
    void save(Loaded& playbook);
    void rename(Loaded& playbook, const Json& name);
    void share(Loaded& playbook, const Json& sharings);
    // The merge of an update's content; nothing when `arrive`, run first inside the first read,
    // finds the update to be no merge.
    std::optional<std::string> mergeContent(const SessionUser& user, qint64 id, const Json& content,
                                            bool summaryOnly, const std::string& uploadId,
                                            const std::function<bool()>& arrive);
    // The merge of the whole document, for what the rows cannot merge alone.
    std::optional<rows::Change> mergeWhole(const Loaded& playbook, const Json& content,
                                           QByteArray* body);
    bool uploaded(qint64 id, const std::string& uploadId);
    // The lock under which uploads to one playbook take turns in this instance.
    std::shared_ptr<std::mutex> turnsOf(qint64 id);

    Store& m_store;
    UserStore& m_users;
    const body::Limits m_limits;
    BodyCache m_cache{qsizetype(256) * 1024 * 1024};
    std::mutex m_turnsLock;
    std::unordered_map<qint64, std::weak_ptr<std::mutex>> m_turns;
};

}  // namespace service
