// An ordered list of JSON records that hands out record ids; a view over an array it does not own.
#pragma once

#include <QtGlobal>
#include <string>

#include "document/document_shape.h"
#include "shell/json.h"

namespace document {

// A list of records is a JSON array whose elements are objects (an empty array counts).
bool isRecordList(const Json& value);

// The integer id of a record, or -1 when it has none: a missing or non-numeric `id`, or one
// outside kLowestId..kHighestId (such a record gets a fresh id, so id arithmetic cannot
// overflow).
qint64 recordId(const Json& record);

// A Collection works on a JSON array that lives inside a document tree (the document owns it),
// so that reading and writing a document needs no conversion. `index` is at least the highest
// id plus one when the view is made and only grows; a view over a counter kept by the document
// continues where earlier views of that list stopped.
class Collection {
public:
    // `elements` becomes an array when it is not one. The view keeps its own index.
    explicit Collection(Json& elements);
    // The index lives in `next`, which the caller keeps for as long as the list's ids must not
    // be handed out again (the document keeps one per list while it is open).
    Collection(Json& elements, qint64& next);
    Collection(const Collection& other);
    Collection& operator=(const Collection&) = delete;

    // Rebuilds `list` in place as `new` does: every record goes through `add` in list order,
    // so records without ids get them, records repeating an id are merged into the first, and
    // nested lists of records are treated the same way at every depth.
    static void normalize(Json& list);

    // Stores a copy of the record and returns its id; a record whose id is taken is merged into
    // the element holding it.
    qint64 add(Json record);
    // Removes the element at `position` (from 0); nothing when out of range.
    void remove(std::size_t position);
    // Removes every element whose fields equal all fields of `criteria`.
    void remove(const Json& criteria);

    Json& getLast() { return m_elements.back(); }
    std::size_t length() const { return m_elements.size(); }
    Json& operator[](std::size_t position) { return m_elements[position]; }
    Json::iterator begin() { return m_elements.begin(); }
    Json::iterator end() { return m_elements.end(); }

    // Sorts in place by `field`, ascending; by `id` when any element lacks the field.
    Collection& sortBy(const std::string& field);

    // The first element with this id, or nullptr.
    Json* findById(qint64 id);

    // A plain copy of the records.
    Json convertToTable() const { return m_elements; }

    qint64 index() const { return *m_index; }
    Json& elements() { return m_elements; }

private:
    Json& m_elements;
    qint64 m_ownIndex = 1;
    qint64* m_index = &m_ownIndex;
};

}  // namespace document
