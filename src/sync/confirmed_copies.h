// The last copy of each service playbook that the service confirmed (downloaded or answered
// after an upload), kept under "settings/network/<id>.json" so that edits not yet uploaded are
// found again after a failed upload, an activation or a restart. Free functions on files.
#pragma once

#include <optional>
#include <QString>
#include <QtGlobal>

#include "shell/json.h"

namespace confirmed_copies {

bool save(const QString& documentsDirectory, qint64 networkId, const Json& data);
std::optional<Json> load(const QString& documentsDirectory, qint64 networkId);
void remove(const QString& documentsDirectory, qint64 networkId);

}  // namespace confirmed_copies
