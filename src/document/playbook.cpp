/*
 * Keeps a playbook as one JSON tree in memory and moves it between that tree and a file. open()
 * decodes the file, checks its shape and only then hands it to the constructor, which fills in
 * defaults and normalizes the four lists. Edits work directly on the tree and reach the disk when
 * save() runs, which deletePlay() does by itself. save() drops marked plays, stamps the dates and
 * writes the text, taking a hash of each play with an id on the way and keeping the hashes in
 * m_savedPrints once the write has succeeded.
 */
#include "document/playbook.h"

#include <algorithm>
#include <functional>
#include <QDir>
#include <QFile>
#include <stdexcept>

#include "document/backgrounds.h"
#include "document/document_shape.h"
#include "document/file_key.h"
#include "shell/debug.h"
#include "shell/whole_file.h"

namespace document {

namespace {

// The constructor normalizes these lists by key. The order here is independent of the m_next
// indices used by the views in the header.
constexpr const char* kLists[] = {"backgrounds", "categories", "plays", "sharings"};

QString resolve(const QString& path, const QString& documentsDirectory) {
    return QDir::isAbsolutePath(path) ? path : documentsDirectory + QLatin1Char('/') + path;
}

// A record counts as deleted only when `_delete` is the boolean true; a mark of 1 or "true" leaves
// it in place.
bool isMarked(const Json& record) {
    if (!record.is_object()) return false;
    const auto mark = record.find("_delete");
    return mark != record.end() && mark->is_boolean() && mark->get<bool>();
}

// Drops marked records from `list` and from every list below its records, deepest first.
void dropDeleted(Json& list) {
    // get_ref throws unless `list` holds an array, so callers must pass an array.
    auto& elements = list.get_ref<Json::array_t&>();
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (!it->is_object()) continue;
        for (auto& field : *it)
            if (field.is_array() && !field.empty() && field.front().is_object()) dropDeleted(field);
    }
    // Erasing waits until the walk is over, because removing elements inside the loop would
    // invalidate its iterators.
    std::erase_if(elements, isMarked);
}

// A file that is JSON but not a document the app can hold: refused whole, with the reason.
OpenResult unreadable(const QString& path, const QString& reason) {
    debug::consolePrint(QStringLiteral("(W) Playbook can't be read: %1: %2").arg(path, reason));
    return {std::nullopt, QStringLiteral("Can't read playbook at %1: %2").arg(path, reason)};
}

void clearMarks(Json& list) {
    for (Json& record : list) {
        record.erase("_delete");
        for (auto& [key, value] : record.items())
            if (value.is_array() && isRecordList(value)) clearMarks(value);
    }
}

// The compact text of `document`, as its dump() gives it, with each play's print taken from its
// stretch of the text as it is written.
std::string textWithPrints(const Json& document, PlayPrints& prints) {
    using Serializer = nlohmann::detail::serializer<Json>;
    // The serializer appends to this string, so text.size() before and after a dump marks the
    // stretch one value takes. With 40 characters written, a play dumped next starts at offset 40
    // and its print covers everything from there to the current end.
    std::string text;
    Serializer serializer(nlohmann::detail::output_adapter<char>(text), ' ');
    if (!document.is_object()) {
        serializer.dump(document, false, false, 0);
        return text;
    }
    text += '{';
    bool first = true;
    for (const auto& [key, value] : document.items()) {
        if (!first) text += ',';
        first = false;
        serializer.dump(Json(key), false, false, 0);
        text += ':';
        // Other fields, and a `plays` that is no array, are dumped in one piece and give no
        // prints.
        if (key != "plays" || !value.is_array()) {
            serializer.dump(value, false, false, 0);
            continue;
        }
        text += '[';
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i > 0) text += ',';
            // Taken after the comma, so that the separator stays out of the hash and the print
            // equals PlayPrints::of() for the same play.
            const std::size_t start = text.size();
            serializer.dump(value[i], false, false, 0);
            if (value[i].is_object() && value[i].contains("id"))
                prints.add(recordId(value[i]),
                           PlayPrints::ofText(std::string_view(text).substr(start)));
        }
        text += ']';
    }
    text += '}';
    return text;
}

}  // namespace

// std::hash promises equal results only within one run of the program, so prints are for comparing
// in memory and not for storing.
std::uint64_t PlayPrints::ofText(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

PlayPrints PlayPrints::ofDocument(const Json& document) {
    PlayPrints prints;
    // A non-object has no fields to search; end() then sends it through the same early return as a
    // missing `plays`.
    const auto plays = document.is_object() ? document.find("plays") : document.end();
    if (plays == document.end() || !plays->is_array()) return prints;
    for (const Json& play : *plays)
        if (play.is_object() && play.contains("id")) prints.add(recordId(play), of(play));
    return prints;
}

void PlayPrints::add(qint64 id, std::uint64_t print) {
    // The first print of an id is stored; a second one empties the entry but keeps the key. Adding
    // id 5 three times therefore leaves 5 with no print, where erasing the key would let the third
    // add look like a first one.
    const auto [at, added] = m_prints.try_emplace(id, print);
    if (!added) at->second.reset();
}

void PlayPrints::update(qint64 id, const Json* play) {
    // An entry without a value means the id was seen on several plays. One changed play can't
    // settle which of them is meant, so the entry stays empty until the table is rebuilt or
    // cleared.
    const auto at = m_prints.find(id);
    if (at != m_prints.end() && !at->second) return;  // still held twice, as far as is known
    if (play)
        m_prints[id] = of(*play);
    else
        m_prints.erase(id);
}

// An unknown id and an id held by several plays both give nothing, so callers can't tell the two
// apart here.
std::optional<std::uint64_t> PlayPrints::find(qint64 id) const {
    const auto at = m_prints.find(id);
    return at == m_prints.end() ? std::nullopt : at->second;
}

Playbook::Playbook(Json document, QString documentsDirectory)
    : m_data(std::move(document)), m_documentsDirectory(std::move(documentsDirectory)) {
    if (!m_data.is_object())
        throw std::logic_error(
            "A table with playbook data is required to create a new playbook object");
    const auto name = m_data.find("name");
    if (name == m_data.end() || !name->is_string())
        throw std::logic_error("A name string is required to create a new playbook object");
    // Defaults go in only where the key is absent: a document with an empty `backgrounds` array
    // keeps it and gets no default records.
    if (!m_data.contains("version")) m_data["version"] = 2;
    if (!m_data.contains("backgrounds")) m_data["backgrounds"] = backgrounds::defaultRecords();
    for (const char* list : kLists) Collection::normalize(m_data[list]);
    // The file name comes from the playbook's name, not from the path it was read from, so save()
    // writes to this name unless setFilename() changes it.
    m_filename = fileKey(this->name()) + QStringLiteral(".json");
}

OpenResult Playbook::open(const QString& path, const QString& documentsDirectory) {
    QFile file(resolve(path, documentsDirectory));
    if (!file.open(QIODevice::ReadOnly)) {
        debug::consolePrint(QStringLiteral("(W) Can't open playbook: ") + file.errorString());
        return {std::nullopt, QStringLiteral("Can't open playbook at ") + path};
    }
    const QByteArray bytes = file.readAll();
    QString reason;
    std::optional<Json> decoded = parseJson(bytes, &reason);
    // Of the decoding failures, only the nesting fault is passed on with its reason; the others
    // fall into the branch below, which returns no message and only logs.
    if (!decoded && reason == nestingFault()) return unreadable(path, reason);
    // The order matters: `name` may be looked up only once the value is known to be an object that
    // contains it.
    if (!decoded || !decoded->is_object() || !decoded->contains("name") ||
        !(*decoded)["name"].is_string()) {
        debug::consolePrint(QStringLiteral("(W) Playbook doesn't contain any data: ") + path);
        return {};
    }
    // Copying, normalizing and saving trust the shape: a file that breaks it is unreadable.
    if (const auto fault = shapeError(*decoded)) return unreadable(path, *fault);
    return {Playbook(std::move(*decoded), documentsDirectory), {}};
}

namespace {

// A playbook file opened for reading; false, saying why, when it cannot be.
bool openForReading(QFile& file) {
    if (file.open(QIODevice::ReadOnly)) return true;
    debug::consolePrint(QStringLiteral("(W) Can't open playbook: ") + file.errorString());
    return false;
}

// At least two bytes, the least a document takes; false, saying so, otherwise.
bool isLongEnough(qint64 size, const QString& path) {
    if (size >= 2) return true;
    debug::consolePrint(QStringLiteral("(W) Playbook doesn't contain data or data is invalid: ") +
                        path);
    return false;
}

}  // namespace

// The text is not decoded, so a file holding just "{}" passes here although open() refuses it for
// lacking a name.
std::optional<QByteArray> Playbook::openRaw(const QString& path,
                                            const QString& documentsDirectory) {
    QFile file(resolve(path, documentsDirectory));
    if (!openForReading(file)) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (!isLongEnough(bytes.size(), path)) return std::nullopt;
    return bytes;
}

bool Playbook::holdsData(const QString& path, const QString& documentsDirectory) {
    QFile file(resolve(path, documentsDirectory));
    return openForReading(file) && isLongEnough(file.size(), path);
}

bool Playbook::save() {
    // Runs before the text is made, so marked plays and marked records inside plays never reach
    // the file. They also leave the tree in memory, even when the write then fails.
    dropDeleted(m_data["plays"]);
    const QString now = timestampNow();
    // createdAt is set once and then kept, while updatedAt moves with every save. On a first save
    // both get the same `now`.
    if (!m_data.contains("createdAt")) m_data["createdAt"] = now;
    m_data["updatedAt"] = now;
    PlayPrints prints;
    const std::string text = textWithPrints(m_data, prints);
    QString error;
    // The text is written from where it lies, not copied again.
    if (!whole_file::write(getFilePath(),
                           QByteArray::fromRawData(text.data(), qsizetype(text.size())), &error)) {
        debug::consolePrint(QStringLiteral("(W) Can't open playbook for writing: ") + error);
        return false;
    }
    // Replaced only after a successful write, so the prints keep describing what is on disk when a
    // save fails.
    m_savedPrints = std::move(prints);
    return true;
}

Playbook& Playbook::set(const Json& fields) {
    if (!fields.is_object()) return *this;
    for (const auto& [key, value] : fields.items()) {
        Json& field = m_data[key];
        field = value;
        // Runs after the value is stored, since normalizing works in place on the tree's own copy
        // and leaves the caller's `fields` untouched.
        if (field.is_array() && isRecordList(field)) Collection::normalize(field);
        // A `name` that is not text is stored all the same, but the file name stays as it was.
        if (key == "name" && field.is_string())
            m_filename = fileKey(name()) + QStringLiteral(".json");
    }
    return *this;
}

// Absent keys are ignored. Removing `name` does not change the file name.
Playbook& Playbook::unset(const QStringList& keys) {
    for (const QString& key : keys) m_data.erase(key.toStdString());
    return *this;
}

QString Playbook::getFilePath() const {
    return m_documentsDirectory + QLatin1Char('/') + m_filename;
}

Json* Playbook::getPlay(qint64 id) {
    return plays().findById(id);
}

namespace {
std::optional<QString> nameOfId(const Json& list, const Json& play, const char* key) {
    const auto ref = play.find(key);
    // A missing or non-numeric reference names nothing. Otherwise the first record with that id
    // decides, and an id no record has also gives nothing.
    if (ref == play.end() || !ref->is_number() || !list.is_array()) return std::nullopt;
    const qint64 id = ref->get<qint64>();
    for (const Json& record : list)
        if (recordId(record) == id) return jsonutil::text(record, "name");
    return std::nullopt;
}
}  // namespace

// The const operator[] needs the key to exist; the constructor creates both this list and
// `backgrounds`.
std::optional<QString> Playbook::getPlayCategory(const Json& play) const {
    return nameOfId(m_data["categories"], play, "categoryId");
}

std::optional<QString> Playbook::getPlayBackground(const Json& play) const {
    return nameOfId(m_data["backgrounds"], play, "backgroundId");
}

Json Playbook::getPlayList() {
    // Both groups below inherit this order, oldest update first. For plays A (no category), B
    // ("Run"), C (none) and D ("Pass"), updated in that order, the rows come out as C, A, D, B.
    plays().sortBy("updatedAt");
    Json uncategorized = Json::array();
    Json categorized = Json::array();
    for (const Json& play : m_data["plays"]) {
        std::optional<QString> category;
        const auto ref = play.find("categoryId");
        // A category id of zero or less counts as none. A positive id without a matching record
        // ends up uncategorized as well, because the lookup returns nothing.
        if (ref != play.end() && ref->is_number() && ref->get<double>() > 0)
            category = getPlayCategory(play);
        Json row{{"id", play.value("id", Json())},
                 {"name", play.value("name", Json())},
                 {"category", category.value_or(QStringLiteral("Uncategorized"))}};
        (category ? categorized : uncategorized).push_back(std::move(row));
    }
    // The sort must be stable to keep the update order within a category. Names compare byte by
    // byte, so "Zone" comes before "blitz".
    std::stable_sort(categorized.begin(), categorized.end(), [](const Json& a, const Json& b) {
        return a["category"].get<std::string>() < b["category"].get<std::string>();
    });
    Json rows = Json::array();
    for (auto it = uncategorized.rbegin(); it != uncategorized.rend(); ++it)
        rows.push_back(std::move(*it));
    for (Json& row : categorized) rows.push_back(std::move(row));
    return rows;
}

qint64 Playbook::newPlay(const Json& fields) {
    const QString now = timestampNow();
    Json play{{"animationSpeed", 0.5}, {"createdAt", now},       {"updatedAt", now},
              {"name", "My Play"},     {"notes", Json::array()}, {"players", Json::array()},
              {"showRoutes", true}};
    if (fields.is_object()) {
        // Given fields override the defaults, the dates included. `name` and `showRoutes` are
        // filtered: {"name": "", "showRoutes": 0} still gives "My Play" with routes shown.
        for (const auto& [key, value] : fields.items()) {
            if (key == "name") {
                if (value.is_string() && !value.get<std::string>().empty()) play["name"] = value;
            } else if (key == "showRoutes") {
                play["showRoutes"] = value.is_boolean() ? value.get<bool>() : true;
            } else {
                play[key] = value;
            }
        }
    }
    return plays().add(std::move(play));
}

void Playbook::deletePlay(qint64 id) {
    Collection list = plays();
    const std::size_t before = list.length();
    list.remove(Json{{"id", id}});
    // The length tells whether a play was removed; an unknown id causes no write. The save covers
    // the whole document, so other pending edits are written with it.
    if (list.length() != before) save();
}

// Without an id the whole list of plays is emptied; with one, the play stays and loses only its
// players and notes. Nothing is written until save().
void Playbook::deletePlayData(std::optional<qint64> id) {
    if (!id) {
        m_data["plays"] = Json::array();
        return;
    }
    if (Json* play = getPlay(*id)) {
        (*play)["players"] = Json::array();
        (*play)["notes"] = Json::array();
    }
}

// Has an effect only before the next save(), which removes marked records for good.
void Playbook::undeleteObjects() {
    clearMarks(m_data["plays"]);
}

}  // namespace document
