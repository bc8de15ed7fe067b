// A stored playbook as rows: the playbook's own fields (backgrounds, categories and any other
// top-level field) in the playbooks row, with its `plays` list left empty, and one row per play
// in the plays table. Splits a stored body into that form, assembles the body back byte for
// byte, and writes a change of rows. Free functions on a borrowed Store.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "shell/json.h"
#include "store.h"

namespace service::rows {

// What the playbooks row knows of the document, read with the row.
struct Totals {
    qint64 playsAt = -1;   // offset in the own fields where the plays go; -1: no play list
    bool sound = false;    // sound and in the merge's form: changes may go to single rows
    qint64 playCount = 0;  // play rows
    qint64 records = 0;    // records in the whole document (document::countRecords)
    qint64 bytes = 0;      // length of the whole stored body
};

struct PlayRow {
    qint64 position = 0;  // orders the plays; not renumbered when one is removed
    QByteArray body;      // the play, compact JSON
    qint64 records = 0;
    std::optional<qint64> keyInt;  // the id a change set's element is matched by, when whole
    std::optional<qint64> idInt;   // the id that counts for the next free id
    bool isNew = false;            // inserted rather than rewritten
};

// A stored body in rows. A body that is not a record, or that the rows would not give back
// exactly, is kept whole in the own fields (no play list, not sound).
struct Split {
    QByteArray own;
    Totals totals;
    std::vector<PlayRow> plays;
};
Split split(const QByteArray& body);

// The own fields as compact JSON, with `playsAt` set after the "[" of an empty `plays` list.
QByteArray ownText(const Json& own, qint64* playsAt);

// The matching and counting keys of a stored play (see change_set: lists are matched by id,
// and the next free id is one more than the highest whole id no greater than kHighestId).
std::optional<qint64> matchKeyOf(const Json& id);
std::optional<qint64> countedIdOf(const Json& play);
void setKeys(PlayRow& row, const Json& play);

// Where each play stands in an assembled body, by position.
struct Span {
    qint64 position = 0;
    qint64 start = 0;
    qint64 length = 0;
};
using Spans = std::shared_ptr<const std::vector<Span>>;

struct Assembled {
    QByteArray body;
    Spans spans;
};

// The stored body of the revision `revision`, or nothing when the playbook has moved on.
std::optional<Assembled> assembled(Store& store, qint64 id, qint64 revision, const Totals& totals);

// What a merge changes in the rows of one playbook.
struct Change {
    bool replaceAll = false;        // all play rows are replaced by `written`
    std::optional<QByteArray> own;  // new own fields, when they changed
    std::vector<PlayRow> written;   // rows rewritten or added
    std::vector<qint64> removed;    // positions of rows removed
    Totals totals;                  // of the merged document
    std::optional<QString> name;    // the new name the content carried
    bool repaired = false;          // values of the wrong shape stored earlier were dropped
    Spans spans;                    // of the whole body, when all rows are replaced
};

// The spans of the plays of a split body.
Spans spansOf(const Split& split);

// Play texts by position, rewritten since a body was assembled.
using Rewrites = std::map<qint64, QByteArray>;

// The plays `change` rewrote, when that is all it did.
std::optional<Rewrites> rewritesOf(const Change& change);

// `before` with the plays of `rewrites` put in; nothing when it lacks one of them.
std::optional<Assembled> patched(const Assembled& before, const Rewrites& rewrites);

// The play rows of `change` (the playbooks row is the caller's, with the revision check).
void writeRows(Store& store, qint64 id, const Change& change);

// Replaces the stored document of playbook `id` by `body`, the revision left as it is: the
// step of the schema migration that split documents, and for tools that store a document.
void replaceDocument(Store& store, qint64 id, const QByteArray& body);

// The migration step: every playbook's document split into rows.
void splitDocuments(Store& store);

}  // namespace service::rows
