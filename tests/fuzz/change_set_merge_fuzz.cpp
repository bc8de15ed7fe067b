// Any bytes as a change set (nested no deeper than the service lets a body be), merged as the
// service stores it into a small playbook. Promises: the merge throws nothing; in every list of
// records, from the document down as the merge walks them, no record keeps a `_new` or
// `_delete` mark and no id is given twice; the result is written and read back unchanged.
#include <set>

#include "document/change_set.h"
#include "document/document_shape.h"
#include "fuzz/fuzz_stored_playbook.h"
#include "fuzz/fuzz_workspace.h"

namespace {

bool isRecordList(const Json& value) {
    if (!value.is_array()) return false;
    for (const Json& element : value)
        if (!element.is_object()) return false;
    return true;
}

void checkLists(const Json& record) {
    for (const auto& [key, value] : record.items()) {
        if (!isRecordList(value)) continue;
        std::set<double> ids;
        for (const Json& element : value) {
            if (element.contains("_new") || element.contains("_delete"))
                fuzz::Workspace::fail("a stored record keeps a mark in",
                                      QString::fromStdString(key));
            auto id = element.find("id");
            if (id != element.end() && id->is_number() && !ids.insert(id->get<double>()).second)
                fuzz::Workspace::fail("an id is given twice in", QString::fromStdString(key));
            checkLists(element);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto changes =
        document::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!changes || !changes->is_object()) return 0;
    const Json merged = change_set::mergeStored(fuzz::storedPlaybook(), *changes);
    checkLists(merged);
    const auto again = document::parseJson(merged.dump());
    if (!again || *again != merged) fuzz::Workspace::fail("the merged document does not read back");
    return 0;
}
