/*
 * Builds the result records that synchronisation callbacks receive. Each factory starts from a
 * default record and sets the fields its kind needs, while fromService first picks a kind from the
 * service's record and then fills in the fields that go with it.
 */
#include "sync/sync_result.h"

#include "network/vantrel_network.h"

SyncResult SyncResult::progress(double current, double total) {
    SyncResult result;
    result.current = current;
    result.total = total;
    return result;
}

SyncResult SyncResult::success() {
    SyncResult result;
    result.kind = Kind::success;
    return result;
}

SyncResult SyncResult::failure() {
    SyncResult result;
    result.kind = Kind::failure;
    return result;
}

// An empty `username` gives a bare failure without code or message, because the text has no
// account to name.
SyncResult SyncResult::noCredentials(const QString& username) {
    SyncResult result = failure();
    if (username.isEmpty()) return result;
    result.errorCode = QStringLiteral("NoCredentialsError");
    result.message = QStringLiteral(
                         "The password of @%1 is not stored on this device. Please log "
                         "in to Vantrel® Network again.")
                         .arg(username);
    return result;
}

// A record that is neither success nor failure becomes progress, so isFinal() stays false for it
// and a caller goes on waiting.
SyncResult SyncResult::fromService(const Json& record) {
    SyncResult result = VantrelNetwork::isSuccess(record)   ? success()
                        : VantrelNetwork::isFailure(record) ? failure()
                                                            : progress(0, 0);
    result.action = jsonutil::text(record, "action");
    result.status = int(jsonutil::integer(record, "status"));
    if (result.kind == Kind::progress) {
        result.current = double(jsonutil::integer(record, "current"));
        result.total = double(jsonutil::integer(record, "total"));
    } else if (result.succeeded()) {
        // A success that carries no data gets a null Json here.
        result.data = record.value("data", Json());
    } else {
        result.errorCode = jsonutil::text(record, "error");
        result.message = jsonutil::text(record, "message");
    }
    return result;
}
