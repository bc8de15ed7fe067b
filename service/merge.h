// Glue between stored playbooks and the shared change-set merge: which fields of an upload are
// content, and how a stored document and its service fields become one answer.
#pragma once

#include <optional>
#include <QByteArray>
#include <QString>
#include <string>

#include "api_error.h"
#include "request_body.h"
#include "shell/json.h"

namespace service::merge {

// The fields the service keeps beside the document rather than inside it.
bool isServiceField(const std::string& key);

// The content part of an upload. The name is content only for the owner.
Json contentOf(Json upload, bool byOwner);

// The stored form of a document: compact JSON without the service fields.
QByteArray storedBody(Json document);

struct Merged {
    Json document;                // without service fields
    QByteArray body;              // its stored form
    std::optional<QString> name;  // the new name the content carried
    bool repaired = false;        // values of the wrong shape stored earlier were dropped
};

// `content` (from contentOf) merged into a stored document, checked before anything is stored:
// ApiError 400 when the result has not the shape of a playbook document (document::shapeError)
// and 413 when it would hold more records or bytes than one body may.
Merged mergeUpload(Json stored, const Json& content, const body::Limits& limits);

// The 413 answers for a playbook that would outgrow one body.
ApiError tooManyRecords(const body::Limits& limits);
ApiError tooManyBytes(const body::Limits& limits);

struct Head {
    qint64 id = 0;
    QString name;
    QString updatedAt;
    QString owner;
    qint64 ownerId = 0;
    Json sharings = Json::array();
};

// The service fields followed by the stored body, spliced as text so that large documents are
// answered without being parsed again.
std::string answer(const Head& head, const QByteArray& body);
Json summary(const Head& head);

}  // namespace service::merge
