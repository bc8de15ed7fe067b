/*
 * Turns an upload and a stored playbook into the next stored form, and builds the text that
 * answers with one. An upload first passes contentOf, which takes out what the service keeps
 * itself; mergeUpload then merges the rest, checks shape and size, and serializes the result.
 * Refusals are thrown as ApiError. The functions share no state and store nothing themselves.
 */
#include "merge.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "api_error.h"
#include "document/change_set.h"
#include "document/document_shape.h"

namespace service::merge {

bool isServiceField(const std::string& key) {
    static constexpr std::array<std::string_view, 7> kFields{
        "id", "name", "updatedAt", "owner", "ownerId", "shared", "sharings"};
    for (auto field : kFields)
        if (key == field) return true;
    return false;
}

// An unusable name is left out without an error: {"name":"","plays":[]} becomes {"plays":[]} even
// for the owner. The upload is taken by value so that its values can be moved instead of copied.
Json contentOf(Json upload, bool byOwner) {
    Json content = Json::object();
    for (auto& [key, value] : upload.items()) {
        if (key == "name") {
            if (byOwner && value.is_string() && !value.get<std::string>().empty())
                content[key] = std::move(value);
        } else if (!isServiceField(key)) {
            content[key] = std::move(value);
        }
    }
    return content;
}

QByteArray storedBody(Json document) {
    for (auto it = document.begin(); it != document.end();) {
        // erase returns the element after the erased one, so only the other branch advances;
        // advancing here too would skip a field.
        if (isServiceField(it.key()))
            it = document.erase(it);
        else
            ++it;
    }
    return QByteArray::fromStdString(document.dump());
}

Merged mergeUpload(Json stored, const Json& content, const body::Limits& limits) {
    Merged merged;
    // A document stored before its shape was checked may hold values of the wrong shape
    // already: the upload is not blamed for those; they are dropped on the way.
    const bool storedWasSound = !document::shapeError(stored);
    // Moves the stored document away, which is why its soundness is noted first.
    merged.document = change_set::mergeStored(std::move(stored), content);
    if (auto name = merged.document.find("name"); name != merged.document.end()) {
        if (name->is_string()) merged.name = QString::fromStdString(name->get<std::string>());
        merged.document.erase(name);
    }
    if (auto fault = document::shapeError(merged.document)) {
        if (storedWasSound)
            throw ApiError::badRequest("The playbook would not be valid: " + fault->toStdString() +
                                       ".");
        merged.repaired = true;
        for (const QString& dropped : document::repairShape(merged.document))
            std::fprintf(stderr, "(W) a stored playbook lost a value of the wrong shape: %s\n",
                         qPrintable(dropped));
    }
    // Every stored playbook could be uploaded whole in one body.
    if (body::countRecords(merged.document) > limits.maxRecords) throw tooManyRecords(limits);
    // The stored tree holds no service fields: contentOf kept only the name, taken out above.
    merged.body = QByteArray::fromStdString(merged.document.dump());
    // Measured on the text that will be stored, after any repair. A playbook of exactly maxBytes
    // passes.
    if (size_t(merged.body.size()) > limits.maxBytes) throw tooManyBytes(limits);
    return merged;
}

ApiError tooManyRecords(const body::Limits& limits) {
    return {413, "PayloadTooLargeError",
            "The playbook would hold more than " + std::to_string(limits.maxRecords) + " records."};
}

ApiError tooManyBytes(const body::Limits& limits) {
    return {413, "PayloadTooLargeError",
            "The playbook would be larger than " + std::to_string(limits.maxBytes) + " bytes."};
}

Json summary(const Head& head) {
    return {{"id", head.id},
            {"name", head.name},
            {"updatedAt", head.updatedAt},
            {"owner", head.owner},
            {"ownerId", head.ownerId},
            {"shared", !head.sharings.empty()},
            {"sharings", head.sharings}};
}

std::string answer(const Head& head, const QByteArray& body) {
    std::string out = summary(head).dump();
    // An empty body "{}" has no fields to add, and splicing it would leave a comma before the
    // closing brace.
    if (body.size() > 2 && body.front() == '{') {
        // The closing brace of the head gives way to a comma, and the body follows without its
        // opening brace: {"id":7} and {"plays":[]} give {"id":7,"plays":[]}. A service field left
        // in the body would appear twice.
        out.pop_back();
        out += ',';
        out.append(body.constData() + 1, size_t(body.size() - 1));
    }
    return out;
}

}  // namespace service::merge
