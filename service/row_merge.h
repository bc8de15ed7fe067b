// Merging a change set into the rows of a stored playbook: only the plays the change set names
// are read, merged, checked and written, and the counts for the limits follow by difference.
// The stored document comes out byte for byte as change_set::mergeStored of the whole document
// gives it; what this cannot merge so (an unsound stored document, a change set that breaks the
// shape, ids of unusual forms) is left to the merge of the whole document.
#pragma once

#include <optional>

#include "play_rows.h"
#include "request_body.h"
#include "shell/json.h"
#include "store.h"

namespace service::rows {

// `content` (merge::contentOf) merged into the rows of playbook `id` as they are at `stored`;
// nothing when the whole document must be merged instead. ApiError 413 when the merged
// document would hold more records or bytes than one body may. Reads only; the caller writes
// the change onto the revision it read.
std::optional<Change> mergeIntoRows(Store& store, qint64 id, const Totals& stored,
                                    const Json& content, const body::Limits& limits);

}  // namespace service::rows
