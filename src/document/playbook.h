// The playbook document: the decoded JSON tree (owned here) and the file it is kept in.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <string_view>
#include <unordered_map>

#include "document/collection.h"
#include "shell/json.h"

namespace document {

// The outcome of `Playbook::open`: the document, or nothing and the reason.
struct OpenResult;

// Fingerprints of a document's plays by id: a hash of each play's compact JSON text, so that
// two versions tell which plays they hold alike without comparing them. An id that more than
// one play holds has none. Owns its table only.
class PlayPrints {
public:
    static std::uint64_t ofText(std::string_view text);
    static std::uint64_t of(const Json& play) { return ofText(play.dump()); }
    // The prints of every play of `document`: each play serialised once.
    static PlayPrints ofDocument(const Json& document);

    void add(qint64 id, std::uint64_t print);
    // Replaces the print of `id` (nothing when `play` is absent).
    void update(qint64 id, const Json* play);
    std::optional<std::uint64_t> find(qint64 id) const;
    bool empty() const { return m_prints.empty(); }
    void clear() { m_prints.clear(); }

private:
    std::unordered_map<qint64, std::optional<std::uint64_t>> m_prints;
};

class Playbook {
public:
    // Throws std::logic_error when `document` is not an object or has no text `name`.
    // Fills `version` and the four lists and gives every record an id.
    Playbook(Json document, QString documentsDirectory);

    // Reads and decodes `path` (absolute, or relative to the documents directory).
    static OpenResult open(const QString& path, const QString& documentsDirectory);
    // The file's text when it holds at least two characters; the `raw` form of open.
    static std::optional<QByteArray> openRaw(const QString& path,
                                             const QString& documentsDirectory);
    // Whether openRaw would give a text, told from the file's size without reading it.
    static bool holdsData(const QString& path, const QString& documentsDirectory);

    // Writes the document atomically to getFilePath(), dropping records marked deleted and
    // setting the dates; false (old file untouched) when it cannot be written. The plays'
    // prints are taken from the text written, on the way.
    bool save();
    // The prints of the plays as the last successful save wrote them; empty before one. Edits
    // made since are not in them.
    const PlayPrints& savedPrints() const { return m_savedPrints; }

    // Stores each field; lists of records become collections; a `name` recomputes filename.
    Playbook& set(const Json& fields);
    Playbook& unset(const QStringList& keys);

    Json convertToTable() const { return m_data; }
    QString getFilePath() const;

    Json* getPlay(qint64 id);
    std::optional<QString> getPlayCategory(const Json& play) const;
    std::optional<QString> getPlayBackground(const Json& play) const;
    // Rows `id`, `name`, `category`: uncategorized first (latest update first), then by
    // category name (oldest update first). Sorts `plays` by `updatedAt` as a side effect.
    Json getPlayList();
    qint64 newPlay(const Json& fields = Json::object());
    void deletePlay(qint64 id);
    void deletePlayData(std::optional<qint64> id = std::nullopt);
    void undeleteObjects();

    QString name() const { return jsonutil::text(m_data, "name"); }
    const QString& filename() const { return m_filename; }
    void setFilename(const QString& filename) { m_filename = filename; }
    const QString& documentsDirectory() const { return m_documentsDirectory; }

    Json& data() { return m_data; }
    const Json& data() const { return m_data; }
    // Views of the four lists. Their next ids live here for the document's lifetime, so an id
    // removed from a list is never handed out again while the document is open.
    Collection plays() { return Collection(m_data["plays"], m_next[0]); }
    Collection categories() { return Collection(m_data["categories"], m_next[1]); }
    Collection backgrounds() { return Collection(m_data["backgrounds"], m_next[2]); }
    Collection sharings() { return Collection(m_data["sharings"], m_next[3]); }

private:
    Json m_data;
    std::array<qint64, 4> m_next{1, 1, 1, 1};  // never written to the file
    PlayPrints m_savedPrints;
    QString m_filename;
    QString m_documentsDirectory;
};

struct OpenResult {
    std::optional<Playbook> playbook;
    QString message;  // set when there is no playbook and a reason was given
};

}  // namespace document
