// Change sets between two versions of a playbook document: computing them (what the app
// uploads) and merging them into a document (the app's history and the service's store).
// Pure functions on JSON values; the caller owns every document passed in and returned.
// Each list is matched through an index of its keys, so the work grows with the size of the
// documents, not with its square. The functions recurse once per nested record and nlohmann's
// copies once per nested value: values nested beyond what the service's body reader lets
// through are for the caller to refuse.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "shell/json.h"

namespace change_set {

// The difference from `oldRecord` to `newRecord`: the old `id`, every plain field that is new
// or changed, and the change list of every list field. Nothing when the two do not differ.
std::optional<Json> difference(const Json& oldRecord, const Json& newRecord);

// The change list of one list field: new elements whole with `_new`, changed ones as their
// difference, removed ones as their key with `_delete`. Elements are matched by `id`, in
// `playPasses` by `PlayerID` and `PassOrd`.
Json changeList(const Json& oldList, const Json& newList, std::string_view listName);

// A copy of `record` with `changes` merged in: plain fields replace, change lists are applied
// element by element; unmatched elements are appended keeping their `_new` mark.
Json apply(const Json& record, const Json& changes);

// The change set `difference` gives, found without indexing what did not change: a list element
// equal in both versions is passed over after one comparison, so the work follows the edit, not
// the document. Top-level fields named in `ignored` are left out. Where a list holds one key
// twice, elements are paired where they stand and equal ones give no change here, while
// `difference` may pair them crosswise.
// `knownEqual`, when given, may vouch that two elements of a top-level list matched by their
// key are equal (by fingerprints, say), which spares even the comparison; it must never vouch
// for elements that differ.
using KnownEqual =
    std::function<bool(std::string_view listName, const Json& oldElement, const Json& newElement)>;
std::optional<Json> changedFields(const Json& oldRecord, const Json& newRecord,
                                  std::initializer_list<std::string_view> ignored = {},
                                  const KnownEqual& knownEqual = {});

// `apply` into `record` itself: large documents are changed where they lie, never copied.
void applyInPlace(Json& record, const Json& changes);

// True when an element of `changes`, at any depth, is marked `_new`.
bool addsElements(const Json& changes);

// The same merge as the service stores it: new elements get fresh ids within their list (one
// more than the highest id there, ids beyond document::kHighestId passed over) and their
// `playerId`, `routeId` and `PlayerID` from the records that hold them; no `_new` or `_delete` mark
// is kept. `changes` may be a change set or a whole document.
Json mergeStored(Json stored, const Json& changes);

}  // namespace change_set
