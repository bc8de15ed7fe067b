#include "document/document_shape.h"

#include "document/bounded_json.h"

#include <cmath>
#include <cstdint>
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

// One pass over the text of a document: the grammar of JSON as strictly as parseJson reads it
// and the shape as ShapeWalk checks it, without building anything. It stops at the first fault
// and at every form it leaves to the tree (see isPlaybookText), so it never accepts what the
// tree refuses. A repeated key is checked at each occurrence: the tree keeps only the last.
class TextWalk {
public:
    explicit TextWalk(std::string_view text)
        : m_at(text.data()), m_end(text.data() + text.size()) {}

    bool document(Json* scalars) {
        m_scalars = scalars;
        skipSpace();
        if (m_at == m_end || *m_at != '{' || !record(Kind::Document, 0)) return false;
        skipSpace();
        return m_at == m_end;
    }

private:
    // What a scalar's text says about its value, as far as the checks of typeFault need it.
    struct Scalar {
        enum class Is { Text, Integer, Real, True, False, Null } is = Is::Null;
        bool negative = false;
        int digits = 0;               // before any '.' or exponent
        int exponent = 0;             // of a Real; kept small (see real)
        std::uint64_t magnitude = 0;  // of an Integer of at most 16 digits
    };

    void skipSpace() {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }
    bool take(char c) {
        skipSpace();
        if (m_at == m_end || *m_at != c) return false;
        ++m_at;
        return true;
    }
    bool peek(char c) {
        skipSpace();
        return m_at != m_end && *m_at == c;
    }

    // A record (at '{') whose fields are those of `kind`, at nesting `level`.
    bool record(Kind kind, int level) {
        ++m_at;
        if (peek('}')) return take('}');
        do {
            skipSpace();
            std::string_view key;
            bool escaped = false;
            // An escaped key may spell a known one: left to the tree.
            if (!text(&key, &escaped) || escaped || !take(':')) return false;
            skipSpace();
            const char* start = m_at;
            if (!value(findField(kind, key), level + 1)) return false;
            if (level == 0 && m_scalars && *start != '{' && *start != '[') {
                Json scalar = Json::parse(start, m_at, nullptr, false);
                if (scalar.is_discarded()) return false;
                (*m_scalars)[std::string(key)] = std::move(scalar);
            }
        } while (take(','));
        return take('}');
    }

    // A list (at '[') of records of `kind`, or (Kind::None) of any values, at nesting `level`.
    bool list(Kind kind, bool ofRecords, int level) {
        ++m_at;
        if (peek(']')) return take(']');
        do {
            skipSpace();
            if (!ofRecords) {
                if (!value(nullptr, level + 1)) return false;
            } else if (m_at == m_end || *m_at != '{' || level + 1 >= kMaxNesting ||
                       !record(kind, level + 1)) {
                return false;
            }
        } while (take(','));
        return take(']');
    }

    // A value of `field` (nullptr: a field the format does not know) at nesting `level`.
    bool value(const Field* field, int level) {
        if (m_at == m_end) return false;
        if (*m_at == '{' || *m_at == '[') {
            if (level >= kMaxNesting) return false;
            if (field && field->type == Type::List)
                return *m_at == '[' && list(field->list, true, level);
            if (field) return false;
            return *m_at == '{' ? record(Kind::None, level) : list(Kind::None, false, level);
        }
        Scalar scalar;
        if (!this->scalar(&scalar)) return false;
        return !field || scalar.is == Scalar::Is::Null || fits(scalar, field->type);
    }

    static bool fits(const Scalar& s, Type type) {
        using Is = Scalar::Is;
        // A double holds every integer of up to 300 digits and every real below 10^300.
        const bool finite = (s.is == Is::Integer && s.digits <= 300) ||
                            (s.is == Is::Real && s.digits + s.exponent <= 300);
        const bool small = s.is == Is::Integer && s.digits <= 16;
        switch (type) {
            case Type::Text:
                return s.is == Is::Text;
            case Type::Number:
                return finite;
            case Type::Whole:
                return small && s.magnitude <= std::uint64_t(kHighestId);
            case Type::Id:
                return small && (s.negative ? s.magnitude <= std::uint64_t(-kLowestId)
                                            : s.magnitude <= std::uint64_t(kHighestId));
            case Type::Boolean:
                return s.is == Is::True || s.is == Is::False;
            case Type::Flag:
                return s.is == Is::True || s.is == Is::False || s.is == Is::Text;
            case Type::List:
                break;
        }
        return false;
    }

    bool scalar(Scalar* s) {
        const char c = *m_at;
        if (c == '"') {
            std::string_view ignored;
            bool escaped = false;
            s->is = Scalar::Is::Text;
            return text(&ignored, &escaped);
        }
        if (c == '-' || (c >= '0' && c <= '9')) return number(s);
        for (const auto& [word, is] : {std::pair{std::string_view("true"), Scalar::Is::True},
                                       std::pair{std::string_view("false"), Scalar::Is::False},
                                       std::pair{std::string_view("null"), Scalar::Is::Null}}) {
            if (std::string_view(m_at, std::size_t(m_end - m_at)).starts_with(word)) {
                m_at += word.size();
                s->is = is;
                return true;
            }
        }
        return false;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool number(Scalar* s) {
        s->is = Scalar::Is::Integer;
        if (*m_at == '-') {
            s->negative = true;
            ++m_at;
        }
        if (m_at == m_end || !isDigit(*m_at)) return false;
        if (*m_at == '0') {
            ++m_at;
            s->digits = 1;
        } else {
            for (; m_at != m_end && isDigit(*m_at); ++m_at, ++s->digits)
                if (s->digits < 16) s->magnitude = s->magnitude * 10 + std::uint64_t(*m_at - '0');
        }
        if (m_at != m_end && *m_at == '.') {
            s->is = Scalar::Is::Real;
            ++m_at;
            if (m_at == m_end || !isDigit(*m_at)) return false;
            while (m_at != m_end && isDigit(*m_at)) ++m_at;
        }
        if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
            s->is = Scalar::Is::Real;
            ++m_at;
            bool down = false;
            if (m_at != m_end && (*m_at == '+' || *m_at == '-')) down = *m_at++ == '-';
            if (m_at == m_end || !isDigit(*m_at)) return false;
            int digits = 0;
            for (; m_at != m_end && isDigit(*m_at); ++m_at, ++digits)
                if (digits < 4) s->exponent = s->exponent * 10 + (*m_at - '0');
            // Exponents of four digits and more are left to the tree.
            if (digits > 3) return false;
            if (down) s->exponent = -s->exponent;
        }
        return true;
    }

    // A string (at '"'): its bytes in `raw`, and whether it holds escapes. Control characters,
    // malformed UTF-8 and surrogate escapes stop the walk.
    bool text(std::string_view* raw, bool* escaped) {
        if (m_at == m_end || *m_at != '"') return false;
        const char* start = ++m_at;
        while (m_at != m_end) {
            const auto byte = static_cast<unsigned char>(*m_at);
            if (byte == '"') {
                *raw = std::string_view(start, std::size_t(m_at - start));
                ++m_at;
                return true;
            }
            if (byte < 0x20) return false;
            if (byte == '\\') {
                *escaped = true;
                if (!escape()) return false;
            } else if (byte < 0x80) {
                ++m_at;
            } else if (!utf8()) {
                return false;
            }
        }
        return false;
    }

    bool escape() {
        if (m_end - m_at < 2) return false;
        const char c = m_at[1];
        m_at += 2;
        if (std::string_view("\"\\/bfnrt").find(c) != std::string_view::npos) return true;
        if (c != 'u' || m_end - m_at < 4) return false;
        unsigned code = 0;
        for (int i = 0; i < 4; ++i, ++m_at) {
            const char h = *m_at;
            const int digit = isDigit(h)               ? h - '0'
                              : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                              : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                                       : -1;
            if (digit < 0) return false;
            code = code * 16 + unsigned(digit);
        }
        return code < 0xD800 || code > 0xDFFF;
    }

    // One well-formed UTF-8 sequence of two to four bytes.
    bool utf8() {
        const auto at = [this](std::ptrdiff_t i) {
            return m_end - m_at > i ? static_cast<unsigned char>(m_at[i]) : 0u;
        };
        const auto in = [](unsigned byte, unsigned low, unsigned high) {
            return byte >= low && byte <= high;
        };
        const unsigned lead = at(0);
        int length = 0;
        bool ok = false;
        if (in(lead, 0xC2, 0xDF)) {
            length = 2;
            ok = in(at(1), 0x80, 0xBF);
        } else if (in(lead, 0xE0, 0xEF)) {
            length = 3;
            const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
            const unsigned high = lead == 0xED ? 0x9F : 0xBF;
            ok = in(at(1), low, high) && in(at(2), 0x80, 0xBF);
        } else if (in(lead, 0xF0, 0xF4)) {
            length = 4;
            const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
            const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
            ok = in(at(1), low, high) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF);
        }
        if (!ok) return false;
        m_at += length;
        return true;
    }

    const char* m_at;
    const char* m_end;
    Json* m_scalars = nullptr;
};

// The first fault of a record of `kind` that lies `depth` levels down in a document.
std::optional<QString> firstFault(const Json& record, Kind kind, int depth) {
    ShapeWalk walk(false);
    walk.record(record, kind, depth);
    if (walk.faults.isEmpty()) return std::nullopt;
    return walk.faults.front();
}

}  // namespace

std::optional<QString> shapeError(const Json& document) {
    if (!document.is_object()) return QStringLiteral("the document is not a record");
    return firstFault(document, Kind::Document, 0);
}

bool isPlaybookText(std::string_view text, Json* scalars) {
    Json found = Json::object();
    if (!TextWalk(text).document(scalars ? &found : nullptr)) return false;
    if (scalars) *scalars = std::move(found);
    return true;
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
    return firstFault(play, Kind::Play, 2);
}

}  // namespace document
