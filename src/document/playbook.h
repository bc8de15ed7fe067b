// The playbook document: the decoded JSON tree (owned here) and the file it is kept in.
#pragma once

#include <array>
#include <optional>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "document/collection.h"
#include "shell/json.h"

namespace document {

// The outcome of `Playbook::open`: the document, or nothing and the reason.
struct OpenResult;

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

    // Writes the document atomically to getFilePath(), dropping records marked deleted and
    // setting the dates; false (old file untouched) when it cannot be written.
    bool save();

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
    QString m_filename;
    QString m_documentsDirectory;
};

struct OpenResult {
    std::optional<Playbook> playbook;
    QString message;  // set when there is no playbook and a reason was given
};

}  // namespace document
