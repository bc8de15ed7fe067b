// Playbooks on the service: listing, reading, creating, merging uploads, renaming, sharing and
// deleting, with the access rules of owners and sharings. Borrows the Store and UserStore.
#pragma once

#include <string>

#include "body_cache.h"
#include "merge.h"
#include "shell/json.h"
#include "store.h"
#include "user_store.h"

namespace service {

enum class Access { None, ReadOnly, Edit, Owner };

class PlaybookStore {
public:
    PlaybookStore(Store& store, UserStore& users);

    Json list(const SessionUser& user);
    std::string get(const SessionUser& user, qint64 id);
    std::string create(const SessionUser& user, const Json& body);
    // A body of only `name` renames, of only `sharings` shares; anything else is content
    // (a change set or a whole document) merged into the stored document.
    std::string update(const SessionUser& user, qint64 id, const Json& body);
    void remove(const SessionUser& user, qint64 id);

private:
    struct Loaded {
        merge::Head head;
        QByteArray body;
        qint64 revision = 0;
        std::shared_ptr<Json> tree;  // the parsed body, after a merge
        Access access = Access::None;
    };
    Loaded load(const SessionUser& user, qint64 id, bool lock);
    Json sharingsOf(qint64 id);
    void save(Loaded& playbook);
    void rename(Loaded& playbook, const Json& name);
    void share(Loaded& playbook, const Json& sharings);
    void mergeContent(Loaded& playbook, const Json& body);

    Store& m_store;
    UserStore& m_users;
    BodyCache m_cache{qsizetype(256) * 1024 * 1024};
};

}  // namespace service
