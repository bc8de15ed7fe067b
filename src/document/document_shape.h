// The shape a playbook document must have before it is used: a bounded JSON parse and one
// walk over the document that names the first fault. Pure functions; nothing is owned.
#pragma once

#include <optional>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <string_view>

#include "shell/json.h"

namespace document {

// Ids and id-like references (categoryId, playerId, routeId, PlayerID, ...) are whole numbers
// from -1 ("none") to 2^53, the largest integer a double (and so a JavaScript peer) holds
// exactly; counts and orders are whole numbers within ±2^53. Id arithmetic never overflows.
inline constexpr qint64 kLowestId = -1;
inline constexpr qint64 kHighestId = qint64(1) << 53;

// Containers nest at most this deep (the document itself is level 0). A playbook needs nine
// (document, plays, play, players, player, routes, route, routePoints, point); the rest is
// room for fields the format does not know. Copying and writing JSON recurse per level.
inline constexpr int kMaxNesting = 32;

// The reason parseJson gives for nesting deeper than kMaxNesting: "nests deeper than 32 levels".
QString nestingFault();

// Parses `text` as one JSON value, refusing nesting deeper than kMaxNesting while parsing,
// before anything recursive (a copy, a dump) meets it. Nothing, and the reason in `error` when
// given, for text that is not JSON or nests too deep.
std::optional<Json> parseJson(std::string_view text, QString* error = nullptr);
inline std::optional<Json> parseJson(const QByteArray& bytes, QString* error = nullptr) {
    return parseJson(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), error);
}

// Nothing when `document` has the shape of a playbook document, else a readable reason naming
// the first faulty field ("plays[0].players[2].x is not a number"). The lists of records are
// arrays of objects; ids and references are whole numbers in range; known fields have their
// types (null counts as absent); unknown fields may hold anything that nests no deeper than
// kMaxNesting. `name` is not required here: the service stores documents without it.
std::optional<QString> shapeError(const Json& document);

// Reads `text` once without building it: true only when parseJson reads it into a record that
// shapeError accepts, with the record's top-level scalar fields (the last of a repeated key) in
// `scalars` when given. False says nothing either way (a fault, or a form this reading leaves to
// the tree: escaped keys, surrogate escapes, fractional ids, a byte order mark, ...): the caller
// then reads the tree for the verdict and its reason.
bool isPlaybookText(std::string_view text, Json* scalars = nullptr);

// Removes every value that breaks the shape (a field of the wrong type or out of range, an
// element of a list of records that is no record, a list that is none, a field nesting too
// deep), so that shapeError finds nothing afterwards; one reason per removed value, in
// document order. For documents built from other sources, such as legacy databases.
QStringList repairShape(Json& document);

// shapeError for one element of a document's `plays` list, as the walk over the whole document
// checks it there; the reason names the field within the play ("players[2].x is not a number").
std::optional<QString> playShapeError(const Json& play);

}  // namespace document
