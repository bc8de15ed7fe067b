/*
 * Runs SQL with positional values directly on an SQLite handle. A statement is looked up by its
 * exact SQL text and prepared on first use; then its values are bound, it is stepped to its end,
 * and it is reset with its bindings cleared for the next call. Rows are copied out as they are
 * stepped, so results do not depend on the statement afterwards. SQLite failures surface as
 * StoreError.
 */
#include "sqlite_statements.h"

#include <sqlite3.h>

namespace service {
namespace {

// A null text or bytes is bound as NULL, as QtSql binds it.
bool isNullValue(const QVariant& value) {
    // In Qt 6 a QVariant holding a null QString is not itself null, so the contents are checked
    // too. An empty but non-null text stays an empty text.
    if (value.isNull()) return true;
    if (value.metaType().id() == QMetaType::QString) return value.toString().isNull();
    if (value.metaType().id() == QMetaType::QByteArray) return value.toByteArray().isNull();
    return false;
}

// The type is that of the stored value, which in SQLite may differ between rows of one column.
// Text and bytes are copied, since SQLite's pointers last only until the next step or reset.
QVariant columnOf(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(statement, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(statement, column));
        case SQLITE_TEXT:
            return QVariant(QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                sqlite3_column_bytes(statement, column)));
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
            return QVariant(QByteArray(bytes, sqlite3_column_bytes(statement, column)));
        }
        default:
            return QVariant();
    }
}

}  // namespace

// Must run while the connection is still open: SQLite does not fully close a connection that has
// unfinalized statements.
SqliteStatements::~SqliteStatements() {
    for (const auto& [sql, statement] : m_statements) sqlite3_finalize(statement);
}

int SqliteStatements::run(const QString& sql, const QVariantList& values, std::vector<Row>* rows,
                          size_t most) {
    sqlite3* db = m_db;
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* made = nullptr;
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &made, nullptr) !=
            SQLITE_OK) {
            // After a failed prepare this is a null pointer, which finalize ignores. Nothing
            // enters the map, so the next call prepares the text again.
            sqlite3_finalize(made);
            throw StoreError(sqlite3_errmsg(db));
        }
        it = m_statements.emplace(sql, made).first;
    }
    sqlite3_stmt* statement = it->second;
    // Texts and bytes stay here until the statement is reset and its values cleared.
    std::vector<QByteArray> kept;
    kept.reserve(size_t(values.size()));
    int bound = SQLITE_OK;
    // SQLite numbers parameters from 1, hence i + 1. The first failed bind ends the loop.
    for (int i = 0; i < int(values.size()) && bound == SQLITE_OK; ++i) {
        const QVariant& value = values[i];
        switch (isNullValue(value) ? QMetaType::UnknownType : value.metaType().id()) {
            case QMetaType::UnknownType:
                bound = sqlite3_bind_null(statement, i + 1);
                break;
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                bound = sqlite3_bind_int64(statement, i + 1, value.toLongLong());
                break;
            case QMetaType::Double:
                bound = sqlite3_bind_double(statement, i + 1, value.toDouble());
                break;
            case QMetaType::QByteArray:
                kept.push_back(value.toByteArray());
                bound = sqlite3_bind_blob64(statement, i + 1, kept.back().constData(),
                                            sqlite3_uint64(kept.back().size()), SQLITE_STATIC);
                break;
            // Any type not listed above is bound as its text form.
            default:
                kept.push_back(value.toString().toUtf8());
                bound = sqlite3_bind_text64(statement, i + 1, kept.back().constData(),
                                            sqlite3_uint64(kept.back().size()), SQLITE_STATIC,
                                            SQLITE_UTF8);
                break;
        }
    }
    // A bind error takes the place of the step result, so the statement is not run but still
    // passes through the cleanup below.
    int step = bound == SQLITE_OK ? sqlite3_step(statement) : bound;
    const int columns = sqlite3_column_count(statement);
    // Rows beyond the limit are stepped over, not left: stopping at SQLITE_ROW would count as a
    // failure below. The limit applies to the vector's whole size, including rows the caller
    // already had in it.
    while (step == SQLITE_ROW) {
        if (rows && rows->size() < most) {
            Row row;
            row.reserve(size_t(columns));
            for (int c = 0; c < columns; ++c) row.push_back(columnOf(statement, c));
            rows->push_back(std::move(row));
        }
        step = sqlite3_step(statement);
    }
    // Copied now, as later calls on the connection may replace the message.
    const std::string error = step == SQLITE_DONE ? std::string() : sqlite3_errmsg(db);
    // sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE, so a SELECT after an
    // update of 3 rows would otherwise report 3.
    const int changed = sqlite3_stmt_readonly(statement) ? 0 : sqlite3_changes(db);
    sqlite3_reset(statement);
    // A reset alone keeps the bindings, which would point into kept after it is destroyed.
    sqlite3_clear_bindings(statement);
    // Thrown after the reset, so a failed statement can be used again.
    if (step != SQLITE_DONE) throw StoreError(error);
    return changed;
}

}  // namespace service
