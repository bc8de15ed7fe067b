// Reads one legacy version-2 playbook database into a playbook document (a Json tree).
// The database is opened read-only, unless a journal of an interrupted write lies beside it,
// which SQLite then rolls back; nothing else on disk changes. The caller owns the document.
#pragma once

#include <QString>
#include <QStringList>

#include "shell/json.h"

namespace migration {

enum class ConversionOutcome {
    Converted,  // every table read
    Partial,    // a document was built, but some rows or tables could not be read
    Invalid,    // not a convertible playbook: unreadable, no metadata, or an older version
};

struct Conversion {
    ConversionOutcome outcome = ConversionOutcome::Invalid;
    // Why the database is invalid, or what could not be read (one line per problem).
    QStringList problems;
    // {id, name, backgrounds, categories, plays}; null when invalid.
    Json document;
};

// Converts the database at `path`. `fallbackName` names the document when the metadata
// holds no usable name (a document needs one to be opened again).
Conversion convertDatabase(const QString& path, const QString& fallbackName);

}  // namespace migration
