/*
 * Turns a SQLite playbook database into one JSON document with nested lists. convertDatabase()
 * opens the file and refuses it when the metadata lacks a usable id or version; otherwise it walks
 * the fixed table tree with one TreeReader. The reader loads a table, reads its child tables
 * recursively and hangs each child row under the parent its key column names. Trouble with single
 * tables doesn't stop the run: it is added to the result's problems, and any entry there makes the
 * outcome partial instead of converted.
 */
#include "migration/legacy_converter.h"

#include <cmath>
#include <optional>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <unordered_map>
#include <utility>
#include <vector>

#include "migration/db_migration.h"
#include "migration/sqlite_connection.h"
#include "shell/language.h"

namespace migration {

namespace {

// One table of the document tree and the tables read below each of its rows.
struct Node {
    // Serves both as the SQL table name and as the key of the list in the document.
    QString table;
    std::vector<Node> children;
};

const std::vector<Node>& documentTree() {
    // The nesting here is the nesting of the result: a play holds notes and players, a player
    // holds routes and playPasses, and a route holds routePoints.
    static const std::vector<Node> tree = {
        {QStringLiteral("backgrounds"), {}},
        {QStringLiteral("categories"), {}},
        {QStringLiteral("plays"),
         {{QStringLiteral("notes"), {}},
          {QStringLiteral("players"),
           {{QStringLiteral("routes"), {{QStringLiteral("routePoints"), {}}}},
            {QStringLiteral("playPasses"), {}}}}}},
    };
    return tree;
}

// The column of a child table that names its parent row: "playId" below "plays"; the pass
// table keeps the upper-case form of the oldest databases.
QString selectingColumn(const QString& parentTable, const QString& childTable) {
    // The spelling must match the database exactly, since groupBy() looks the column up
    // case-sensitively.
    if (childTable == QLatin1String("playPasses")) return QStringLiteral("PlayerID");
    return language::singularize(parentTable) + QStringLiteral("Id");
}

// Integers and reals keep their kind, and everything else becomes text. Callers sort out NULL
// beforehand, because here it would turn into an empty string.
Json toJson(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            return value.toLongLong();
        case QMetaType::ULongLong:
        case QMetaType::UInt:
            return value.toULongLong();
        case QMetaType::Double:
            return value.toDouble();
        case QMetaType::QByteArray:  // a blob where text was expected
            return QString::fromUtf8(value.toByteArray()).toStdString();
        default:
            return value.toString().toStdString();
    }
}

// Text counts as a number when all of it parses after trimming: " 2 " gives 2, while "2a", an
// empty text and "nan" give nothing.
std::optional<double> toNumber(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        bool ok = false;
        const double number =
            QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
        if (ok && std::isfinite(number)) return number;
    }
    return std::nullopt;
}

// The integer a key column stands for when SQL compares it with a row id, if any.
std::optional<qint64> idKey(const Json& value) {
    if (value.is_number_integer()) return value.get<qint64>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The bound lies below 2^63, about 9.22e18, so the cast can't overflow. 7.0 becomes 7,
        // while 7.5 names no row.
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.0e18) {
            return static_cast<qint64>(number);
        }
        return std::nullopt;
    }
    if (value.is_string()) {
        bool ok = false;
        const qint64 number = QString::fromStdString(value.get<std::string>()).toLongLong(&ok);
        if (ok) return number;
    }
    return std::nullopt;
}

// Whole numbers are stored as integers, so 3.0 becomes 3 while 2.5 stays a real; the bound keeps
// the cast in range.
Json numberValue(double number) {
    if (number == std::trunc(number) && std::abs(number) < 9.0e18) {
        return static_cast<qint64>(number);
    }
    return number;
}

// The value rules of converted rows: booleans, numeric ids and the "no label" player name.
void applyRowRules(const QString& table, Json& row) {
    if (table == QLatin1String("players")) {
        // Only this exact text is dropped; the player row itself stays, without a `name` field.
        auto name = row.find("name");
        if (name != row.end() && name->is_string() && name->get<std::string>() == "noPlayer") {
            row.erase(name);
        }
    }
    for (const char* key : {"showRoutes", "isRun"}) {
        auto field = row.find(key);
        if (field == row.end()) continue;
        // False comes only from the text "false" or a value that reads as zero, such as 0, 0.0 or
        // "0". All else is true, including an empty text and "False". A field that was NULL stays
        // absent.
        const bool isFalseText = field->is_string() && field->get<std::string>() == "false";
        const auto number = toNumber(*field);
        *field = !(isFalseText || (number && *number == 0));
    }
    // References stored as text become numbers: "3" turns into 3, the form in which record ids are
    // compared.
    for (const char* key : {"categoryId", "backgroundId"}) {
        auto field = row.find(key);
        if (field == row.end()) continue;
        if (const auto number = toNumber(*field)) {
            *field = numberValue(*number);
        } else {
            row.erase(field);  // a text that is no number names no record
        }
    }
}

// Reads the tables of one database into nested rows. It adds to the caller's problem list through
// a reference, so that list must outlive the reader.
class TreeReader {
public:
    TreeReader(const QSqlDatabase& db, QStringList& problems)
        : m_db(db), m_inspector(m_db), m_problems(problems) {
        // Listed once up front, so readTable() can tell a missing table, which is allowed, from
        // one that fails to read.
        m_tables = m_inspector.getTableNames();
        if (!m_inspector.lastError().isEmpty()) {
            m_problems << QStringLiteral("tables cannot be listed: ") + m_inspector.lastError();
        }
    }

    // Every row of the node's table, in the order SQLite returns them, each with its child
    // lists. Each table is read once; children are grouped by their parent's id, which gives
    // the same lists as one query per parent row.
    std::vector<Json> read(const Node& node) {
        // The recursion works from the bottom up: read(child) returns rows that already carry
        // their own lists, so a player has its routes before it is placed in a play.
        std::vector<Json> rows = readTable(node.table, node.children.size());
        for (const Node& child : node.children) {
            const QString column = selectingColumn(node.table, child.table);
            auto groups = groupBy(read(child), child.table, column);
            // Counts rows that share an id. If two plays both have id 4, each gets a copy of the
            // group; moving it to the first would leave the second with an emptied value.
            std::unordered_map<qint64, int> parentCount;
            for (const Json& row : rows) {
                if (const auto key = parentId(row)) ++parentCount[*key];
            }
            for (Json& row : rows) {
                // Each parent row gets the list, so a play without notes still has an empty
                // `notes` array.
                Json list = Json::array();
                const auto key = parentId(row);
                if (key) {
                    auto group = groups.find(*key);
                    if (group != groups.end()) {
                        // Ids are unique in a sound database: hand the rows over without a copy.
                        if (parentCount[*key] > 1) {
                            list = group->second;
                        } else {
                            list = std::move(group->second);
                        }
                    }
                }
                row[child.table.toStdString()] = std::move(list);
            }
        }
        return rows;
    }

private:
    static std::optional<qint64> parentId(const Json& row) {
        auto id = row.find("id");
        return id == row.end() ? std::nullopt : idKey(*id);
    }

    std::unordered_map<qint64, Json> groupBy(std::vector<Json> rows, const QString& table,
                                             const QString& column) {
        std::unordered_map<qint64, Json> groups;
        // Returns before the column check, so a missing or empty child table is not reported as
        // lacking its key column.
        if (rows.empty()) return groups;
        // Relies on readTable() having stored the table's columns, which read(child) has done by
        // the time its rows arrive here.
        if (!m_columns.value(table).contains(column)) {
            m_problems << QStringLiteral("%1 has no column %2").arg(table, column);
            return groups;
        }
        const std::string key = column.toStdString();
        for (Json& row : rows) {
            auto value = row.find(key);
            if (value == row.end()) continue;  // NULL: selected by no parent
            // Keys are compared as integers, so 3, "3" and 3.0 fall into one group. A key that is
            // no whole number belongs to no parent, and its row is left out.
            const auto id = idKey(*value);
            if (!id) continue;
            // Rows are appended as they come, so each group keeps the order in which SQLite
            // returned them.
            auto [group, inserted] = groups.try_emplace(*id, Json::array());
            group->second.push_back(std::move(row));
        }
        return groups;
    }

    std::vector<Json> readTable(const QString& table, size_t childLists) {
        std::vector<Json> rows;
        if (!m_tables.contains(table)) return rows;  // a missing table is an empty list
        const QStringList names = m_inspector.getColumnNames(table);
        // Stored even when empty, for groupBy() to consult later.
        m_columns[table] = names;
        if (names.isEmpty()) {
            m_problems << QStringLiteral("columns of %1 cannot be read: %2")
                              .arg(table, m_inspector.lastError());
            return rows;
        }
        // Both lists follow the same order, which lets value i of a result row be stored under
        // keys[i].
        QStringList quoted;
        std::vector<std::string> keys;
        for (const QString& name : names) {
            quoted << DbMigration::quoteIdentifier(name);
            keys.push_back(name.toStdString());
        }
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        // The three-argument arg() fills all places in one pass, so a column name that itself
        // contains "%2" is not expanded.
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                .arg(quoted.join(QStringLiteral(", ")),
                                     DbMigration::quoteIdentifier(table), QStringLiteral("1"));
        // A table that can't be queried becomes an empty list with a noted problem, and the
        // remaining tables are still read.
        if (!query.exec(sql)) {
            m_problems
                << QStringLiteral("%1 cannot be read: %2").arg(table, query.lastError().text());
            return rows;
        }
        const int count = static_cast<int>(keys.size());
        while (query.next()) {
            Json row = Json::object();
            // Column names are unique within a table, so fields are appended without the
            // key lookup of operator[]; the room for the child lists is reserved too.
            auto& fields = row.get_ref<Json::object_t&>();
            fields.reserve(keys.size() + childLists);
            for (int i = 0; i < count; ++i) {
                const QVariant value = query.value(i);
                if (value.isNull()) continue;  // a NULL column gives no field
                fields.emplace_back(keys[static_cast<size_t>(i)], toJson(value));
            }
            applyRowRules(table, row);
            rows.push_back(std::move(row));
        }
        // next() also returns false on an error, so the loop may have ended early. The rows read
        // so far are kept, and the noted problem makes the result partial.
        if (query.lastError().isValid()) {
            m_problems << QStringLiteral("%1 was read only up to row %2: %3")
                              .arg(table)
                              .arg(rows.size())
                              .arg(query.lastError().text());
        }
        return rows;
    }

    // Declared before m_inspector because members are initialized in this order and the inspector
    // is built from it.
    QSqlDatabase m_db;
    DbMigration m_inspector;
    QStringList& m_problems;
    QStringList m_tables;
    QHash<QString, QStringList> m_columns;
};

// Values as found in the metadata row; a missing column or a NULL leaves null here.
struct Metadata {
    Json id;
    Json name;
    Json version;
};

// "SELECT * FROM metadata"; the values of the last row count.
std::optional<Metadata> readMetadata(QSqlDatabase& db, QString& error) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT * FROM metadata"))) {
        error = query.lastError().text();
        return std::nullopt;
    }
    const QSqlRecord record = query.record();
    // indexOf() gives -1 for a column the table lacks, which the `field` lambda turns into null.
    const int id = record.indexOf(QStringLiteral("id"));
    const int name = record.indexOf(QStringLiteral("name"));
    const int version = record.indexOf(QStringLiteral("version"));
    auto field = [&query](int column) {
        if (column < 0 || query.value(column).isNull()) return Json();
        return toJson(query.value(column));
    };
    // An empty table leaves all three values null, so the caller refuses the file for having no
    // id.
    Metadata metadata;
    while (query.next()) metadata = {field(id), field(name), field(version)};
    if (query.lastError().isValid()) {
        error = query.lastError().text();
        return std::nullopt;
    }
    return metadata;
}

// A refusal carries one reason and no document.
Conversion invalid(const QString& reason) {
    Conversion result;
    result.problems << reason;
    return result;
}

}  // namespace

// The checks run from cheap to costly, and each one returns at once, so no table is read from a
// file whose metadata is refused. `fallbackName` serves when the metadata has no usable name.
Conversion convertDatabase(const QString& path, const QString& fallbackName) {
    if (!QFileInfo(path).isFile()) return invalid(QStringLiteral("cannot be opened: no such file"));
    // A journal left by an interrupted write of the old app must be rolled back before the
    // file reads consistently, and only a writable connection lets SQLite do that.
    const bool recover = QFileInfo::exists(path + QStringLiteral("-journal")) ||
                         QFileInfo::exists(path + QStringLiteral("-wal"));
    // Declared before the reader and so destroyed after it, which keeps the connection alive while
    // its tables are read.
    SqliteConnection connection(
        path, recover ? SqliteConnection::Mode::ReadWrite : SqliteConnection::Mode::ReadOnly);
    if (!connection.isOpen()) {
        return invalid(QStringLiteral("cannot be opened: ") + connection.errorText());
    }
    QString error;
    const auto metadata = readMetadata(connection.database(), error);
    if (!metadata) return invalid(QStringLiteral("no readable metadata: ") + error);
    if (!idKey(metadata->id)) return invalid(QStringLiteral("the metadata has no id"));
    // A version stored as text such as "3" is accepted. Below, 2 passes and 1.5 is refused.
    const auto version = toNumber(metadata->version);
    if (!version) return invalid(QStringLiteral("the metadata has no version"));
    if (*version < 2) {
        return invalid(QStringLiteral("schema version %1 is not converted").arg(*version));
    }

    Conversion result;
    Json document = Json::object();
    document["id"] = metadata->id;
    // A null, numeric or empty name gives way to the fallback.
    const bool hasName = metadata->name.is_string() && !metadata->name.get<std::string>().empty();
    document["name"] = hasName ? metadata->name : Json(fallbackName.toStdString());
    // The constructor may already add a problem here, when the tables can't be listed.
    TreeReader reader(connection.database(), result.problems);
    // Each top-level list is set even when its table is missing, so the document has all three
    // arrays.
    for (const Node& node : documentTree()) {
        std::vector<Json> rows = reader.read(node);
        Json list = Json::array();
        for (Json& row : rows) list.push_back(std::move(row));
        document[node.table.toStdString()] = std::move(list);
    }
    result.document = std::move(document);
    // The document is handed over in both cases; Partial tells the caller that `problems` says
    // what could not be read.
    result.outcome =
        result.problems.isEmpty() ? ConversionOutcome::Converted : ConversionOutcome::Partial;
    return result;
}

}  // namespace migration
