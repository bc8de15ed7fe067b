#include "document/document_shape.h"

#include "document/bounded_json.h"

#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace document {

QString nestingFault() {
    return QStringLiteral("nests deeper than %1 levels").arg(kMaxNesting);
}

std::optional<Json> parseJson(std::string_view text, QString* error) {
    BoundedJson read = readBoundedJson(text, {.maxDepth = kMaxNesting});
    if (read.value) return std::move(read.value);
    if (error)
        *error = read.refusal == BoundedJson::Refusal::tooDeep
                     ? nestingFault()
                     : QString::fromStdString(read.syntaxError);
    return std::nullopt;
}

namespace {

enum class Kind {
    None,
    Document,
    Background,
    Category,
    Sharing,
    Play,
    Player,
    Route,
    Point,
    Pass,
    Note
};
enum class Type { Text, Number, Whole, Id, Boolean, Flag, List };

struct Field {
    std::string_view key;
    Type type;
    Kind list = Kind::None;  // the kind of the records of a List field
};

constexpr Field kDocument[] = {
    {"name", Type::Text},
    {"version", Type::Number},
    {"createdAt", Type::Text},
    {"updatedAt", Type::Text},
    {"backgrounds", Type::List, Kind::Background},
    {"categories", Type::List, Kind::Category},
    {"plays", Type::List, Kind::Play},
    {"sharings", Type::List, Kind::Sharing},
    {"id", Type::Id},
    {"owner", Type::Text},
    {"ownerId", Type::Id},
    {"shared", Type::Boolean},
};
constexpr Field kNamed[] = {{"id", Type::Id}, {"name", Type::Text}};
constexpr Field kSharing[] = {
    {"id", Type::Id},
    {"withUser", Type::Id},
    {"withTeam", Type::Id},
    {"permission", Type::Text},
};
constexpr Field kPlay[] = {
    {"id", Type::Id},
    {"name", Type::Text},
    {"categoryId", Type::Id},
    {"backgroundId", Type::Id},
    {"animationSpeed", Type::Number},
    {"showRoutes", Type::Boolean},
    {"createdAt", Type::Text},
    {"updatedAt", Type::Text},
    {"players", Type::List, Kind::Player},
    {"notes", Type::List, Kind::Note},
};
// Player and route records may hold the text "false" for a flag; it reads as false.
constexpr Field kPlayer[] = {
    {"id", Type::Id},
    {"type", Type::Text},
    {"team", Type::Text},
    {"x", Type::Number},
    {"y", Type::Number},
    {"name", Type::Text},
    {"color", Type::Text},
    {"routes", Type::List, Kind::Route},
    {"playPasses", Type::List, Kind::Pass},
    {"useImage", Type::Flag},
    {"noCircle", Type::Flag},
    {"buttonWidth", Type::Number},
    {"buttonHeight", Type::Number},
    {"screenWidth", Type::Number},
    {"screenHeight", Type::Number},
    {"playId", Type::Id},
};
constexpr Field kRoute[] = {
    {"id", Type::Id},     {"playerId", Type::Id}, {"order", Type::Whole},
    {"type", Type::Text}, {"color", Type::Text},  {"routePoints", Type::List, Kind::Point},
};
constexpr Field kPoint[] = {
    {"id", Type::Id},    {"order", Type::Whole}, {"routeId", Type::Id},
    {"x", Type::Number}, {"y", Type::Number},    {"pointCount", Type::Whole},
};
constexpr Field kPass[] = {
    {"id", Type::Id},          {"PassOrd", Type::Whole},    {"PlayerID", Type::Id},
    {"moveType", Type::Whole}, {"ballOrigin", Type::Whole}, {"isRun", Type::Boolean},
    {"TargetX", Type::Number}, {"TargetY", Type::Number},   {"PlayID", Type::Id},
};
constexpr Field kNote[] = {
    {"id", Type::Id},     {"text", Type::Text},      {"title", Type::Text},
    {"playId", Type::Id}, {"createdAt", Type::Text}, {"updatedAt", Type::Text},
};

std::span<const Field> fieldsOf(Kind kind) {
    switch (kind) {
        case Kind::Document:
            return kDocument;
        case Kind::Background:
        case Kind::Category:
            return kNamed;
        case Kind::Sharing:
            return kSharing;
        case Kind::Play:
            return kPlay;
        case Kind::Player:
            return kPlayer;
        case Kind::Route:
            return kRoute;
        case Kind::Point:
            return kPoint;
        case Kind::Pass:
            return kPass;
        case Kind::Note:
            return kNote;
        case Kind::None:
            break;
    }
    return {};
}

const Field* findField(Kind kind, std::string_view key) {
    for (const Field& field : fieldsOf(kind))
        if (field.key == key) return &field;
    return nullptr;
}

bool wholeInRange(const Json& value, qint64 lowest, qint64 highest) {
    if (value.is_number_unsigned()) return value.get<quint64>() <= quint64(highest);
    if (value.is_number_integer()) {
        const qint64 number = value.get<qint64>();
        return number >= lowest && number <= highest;
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        return std::isfinite(number) && number == std::trunc(number) && number >= double(lowest) &&
               number <= double(highest);
    }
    return false;
}

// What is wrong with a scalar field's value, or nullptr.
const char* typeFault(const Json& value, Type type) {
    switch (type) {
        case Type::Text:
            return value.is_string() ? nullptr : "is not a text";
        case Type::Number:
            if (value.is_number_float() && !std::isfinite(value.get<double>()))
                return "is not a finite number";
            return value.is_number() ? nullptr : "is not a number";
        case Type::Whole:
            return wholeInRange(value, -kHighestId, kHighestId)
                       ? nullptr
                       : "is not a whole number from -9007199254740992 to 9007199254740992";
        case Type::Id:
            return wholeInRange(value, kLowestId, kHighestId)
                       ? nullptr
                       : "is not a whole number from -1 to 9007199254740992";
        case Type::Boolean:
            return value.is_boolean() ? nullptr : "is not true or false";
        case Type::Flag:
            return value.is_boolean() || value.is_string() ? nullptr : "is not true or false";
        case Type::List:
            break;
    }
    return nullptr;
}

// True when a container inside `value` (itself at `depth`) lies at kMaxNesting or deeper.
// Iterative: the value may come from anywhere, not only from parseJson.
bool nestsTooDeep(const Json& value, int depth) {
    std::vector<std::pair<const Json*, int>> pending{{&value, depth}};
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) continue;
        if (level >= kMaxNesting) return true;
        for (const Json& child : *node)
            if (child.is_structured()) pending.emplace_back(&child, level + 1);
    }
    return false;
}

// One walk over the known lists (at most five levels of calls); the path to the current
// record is kept as (list, position) pairs and spelled out only for a fault. Checking stops at
// the first fault; repairing notes every faulty value and goes on past it.
class ShapeWalk {
public:
    explicit ShapeWalk(bool repairing) : m_repairing(repairing) {}

    QStringList faults;
    std::vector<Json::json_pointer> faulty;  // when repairing, in document order

    bool record(const Json& record, Kind kind, int depth) {
        for (auto it = record.begin(); it != record.end(); ++it) {
            const std::string& key = it.key();
            const Json& value = it.value();
            const Field* field = findField(kind, key);
            if (!field) {
                if (value.is_structured() && nestsTooDeep(value, depth + 1) &&
                    !fail(key, nestingFault()))
                    return false;
                continue;
            }
            if (value.is_null()) continue;
            if (field->type == Type::List) {
                if (!list(key, value, field->list, depth + 1)) return false;
                continue;
            }
            if (const char* what = typeFault(value, field->type);
                what && !fail(key, QString::fromLatin1(what)))
                return false;
        }
        return true;
    }

    bool list(const std::string& key, const Json& value, Kind kind, int depth) {
        if (!value.is_array()) return fail(key, QStringLiteral("is not a list of records"));
        m_path.emplace_back(key, 0);
        for (const Json& element : value) {
            if (!element.is_object()) {
                if (!fail({}, QStringLiteral("is not a record"))) return false;
            } else if (!record(element, kind, depth + 1)) {
                return false;
            }
            ++m_path.back().second;
        }
        m_path.pop_back();
        return true;
    }

private:
    // Notes a fault of the field `key` of the current record (or of the current element when
    // `key` is empty); true when the walk goes on.
    bool fail(std::string_view key, const QString& what) {
        QString where;
        Json::json_pointer pointer;
        for (const auto& [list, position] : m_path) {
            if (!where.isEmpty()) where += QLatin1Char('.');
            where += QString::fromStdString(list) + QStringLiteral("[%1]").arg(position);
            pointer.push_back(list);
            pointer.push_back(std::to_string(position));
        }
        if (!key.empty()) {
            if (!where.isEmpty()) where += QLatin1Char('.');
            where += QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
            pointer.push_back(std::string(key));
        }
        faults << where + QLatin1Char(' ') + what;
        faulty.push_back(std::move(pointer));
        return m_repairing;
    }

    bool m_repairing;
    std::vector<std::pair<std::string, std::size_t>> m_path;
};

}  // namespace

std::optional<QString> shapeError(const Json& document) {
    if (!document.is_object()) return QStringLiteral("the document is not a record");
    ShapeWalk walk(false);
    walk.record(document, Kind::Document, 0);
    if (walk.faults.isEmpty()) return std::nullopt;
    return walk.faults.front();
}

QStringList repairShape(Json& document) {
    if (!document.is_object()) {
        document = Json::object();
        return {QStringLiteral("the document is not a record")};
    }
    ShapeWalk walk(true);
    walk.record(document, Kind::Document, 0);
    // From the last to the first, so that removing a list element leaves the positions of the
    // faults before it as they were.
    for (auto it = walk.faulty.rbegin(); it != walk.faulty.rend(); ++it) {
        Json& holder = document[it->parent_pointer()];
        if (holder.is_array())
            holder.erase(std::stoul(it->back()));
        else
            holder.erase(it->back());
    }
    return walk.faults;
}

std::optional<QString> playShapeError(const Json& play) {
    if (!play.is_object()) return QStringLiteral("the play is not a record");
    // A play lies two levels down: the document, its `plays` list, the play.
    ShapeWalk walk(false);
    walk.record(play, Kind::Play, 2);
    if (walk.faults.isEmpty()) return std::nullopt;
    return walk.faults.front();
}

}  // namespace document
