// The last copy of each service playbook that the service confirmed (downloaded or answered
// after an upload), kept under "settings/network/<id>.json" so that edits not yet uploaded are
// found again after a failed upload, an activation or a restart. Free functions on files.
#pragma once

#include <optional>
#include <QString>
#include <QtGlobal>

#include "shell/json.h"

namespace confirmed_copies {

// The document just saved from the service's answer becomes the confirmed copy: a second link
// to the file (a copy where links are not possible), so nothing is written twice. Saves
// replace the document's file, never change it in place, so the link keeps this version.
bool keepSaved(const QString& documentsDirectory, qint64 networkId, const QString& savedPath);
// The confirmed copy with the merges keepMerged recorded applied.
std::optional<Json> load(const QString& documentsDirectory, qint64 networkId);
// The service merged `content` (a change set without the service's fields) into the confirmed
// copy exactly and answered with its own `fields` (updatedAt, sharings...): recorded in
// "settings/network/<id>.merged.json" instead of writing the whole copy again, and the sent
// change sets are let go. False (nothing changed) without a confirmed copy or once maxMerges
// are recorded: a download then takes a fresh copy, which clears them.
bool keepMerged(const QString& documentsDirectory, qint64 networkId, const Json& content,
                const Json& fields);
inline constexpr int maxMerges = 200;
bool exists(const QString& documentsDirectory, qint64 networkId);
// True when the confirmed copy is the file at `path` itself (the link keepSaved made, no merge
// recorded since): the device copy is then the confirmed version, and nothing need be read.
bool isFile(const QString& documentsDirectory, qint64 networkId, const QString& path);
void remove(const QString& documentsDirectory, qint64 networkId);

// The id of an upload of `changes` made against `confirmed`: the same edits sent again from the
// same confirmed copy get the same id, so the service merges them once; a later confirmed copy
// (which a successful upload always brings) makes a new one.
QString uploadId(qint64 networkId, const Json& confirmed, const Json& changes);

// The change sets sent since the confirmed copy, oldest first ({changes, uploadId} each), kept
// in "settings/network/<id>.sent.json" until a new confirmed copy is kept: an answer that was
// lost leaves them there, so the next upload sends them again under their ids and builds its
// own change set on top of them, and no record they add goes up twice.
Json sent(const QString& documentsDirectory, qint64 networkId);
bool keepSent(const QString& documentsDirectory, qint64 networkId, const Json& uploads);

}  // namespace confirmed_copies
