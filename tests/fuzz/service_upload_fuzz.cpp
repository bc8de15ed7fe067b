// Any bytes as the body of an upload (PUT playbooks/ID), through the service's own steps
// without a socket: the bounded parse, the content of the upload, the merge into a small
// stored playbook and its checks. Promises: a refusal is an API error of 400 or 413 and nothing
// else is thrown; what is accepted has the shape of a playbook document, holds no service
// field, stays within the limits, and its stored text reads back as the same document.
#include "api_error.h"
#include "document/document_shape.h"
#include "fuzz/fuzz_stored_playbook.h"
#include "fuzz/fuzz_workspace.h"
#include "merge.h"
#include "request_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace service;
    // Small enough that the limits are within the fuzzer's reach.
    const body::Limits limits{64 * 1024, 2000, 200};
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        Json content = merge::contentOf(body::parseObject(text, limits), true);
        const merge::Merged merged = merge::mergeUpload(fuzz::storedPlaybook(), content, limits);
        if (auto fault = document::shapeError(merged.document))
            fuzz::Workspace::fail("an accepted upload breaks the shape:", *fault);
        for (const auto& [key, value] : merged.document.items())
            if (merge::isServiceField(key))
                fuzz::Workspace::fail("a service field is stored:", QString::fromStdString(key));
        if (body::countRecords(merged.document) > limits.maxRecords ||
            size_t(merged.body.size()) > limits.maxBytes)
            fuzz::Workspace::fail("an accepted upload passes the limits");
        const auto again = document::parseJson(merged.body);
        if (!again || *again != merged.document)
            fuzz::Workspace::fail("the stored text does not read back");
    } catch (const ApiError& refused) {
        if (refused.status() != 400 && refused.status() != 413)
            fuzz::Workspace::fail("an upload is refused with", QString::number(refused.status()));
    }
    return 0;
}
