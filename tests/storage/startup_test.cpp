/*
 * Checks that what a first start stores in the settings database is committed rather than left in
 * an open transaction. The test counts rows through the fixture's own connection, then through a
 * second connection on the same file, once right after the network setup returns and again after
 * the unpacking has ended. A successful write from the second connection shows that no lock is
 * left behind.
 */
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>

#include "storage/storage_fixture.h"

namespace {

using StartupTest = StorageFixture;

// A second connection on the settings file: it sees only what has been committed, and can
// write only when no transaction is left open.
struct OtherReader {
    explicit OtherReader(const QString& path) {
        // This handle ends with the constructor and later calls look the connection up by name, so
        // none is still in use when the destructor removes it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        open = db.open();
    }
    ~OtherReader() { QSqlDatabase::removeDatabase(kName); }
    qint64 number(const QString& sql) {
        QSqlQuery query(QSqlDatabase::database(kName));
        // A failed query or an empty result gives -1, which no count can equal.
        return query.exec(sql) && query.next() ? query.value(0).toLongLong() : -1;
    }
    bool write(const QString& sql) { return QSqlQuery(QSqlDatabase::database(kName)).exec(sql); }

    static inline const QString kName = QStringLiteral("startup_test_reader");
    bool open = false;
};

}  // namespace

TEST_F(StartupTest, WhatAFirstStartWritesIsCommittedWhenItReturns) {
    ASSERT_FALSE(exists(QStringLiteral("settings/settings.db")));
    startup::configureNetwork(context->networkSession, settings(), manager());
    const qint64 seen = jsonutil::integer(
        settings().rows(QStringLiteral("SELECT count(*) AS n FROM Playbooks")).front(), "n");
    ASSERT_GE(seen, 1);
    {
        // The block frees the connection name before the second reader below registers it again.
        OtherReader other(settings().path());
        ASSERT_TRUE(other.open);
        EXPECT_EQ(other.number(QStringLiteral("SELECT newInstall FROM Application")), 0);
        EXPECT_EQ(other.number(QStringLiteral("SELECT count(*) FROM Playbooks")), seen);
        EXPECT_EQ(other.number(QStringLiteral("SELECT count(*) FROM owner")), 0);
        EXPECT_TRUE(other.write(QStringLiteral("UPDATE Application SET usersListVersion = 2")));
    }

    // The unpacked playbooks' rows are committed together once the unpacking has finished.
    waitForUnpacking();
    const qint64 unpacked = jsonutil::integer(
        settings().rows(QStringLiteral("SELECT count(*) AS n FROM Playbooks")).front(), "n");
    EXPECT_GT(unpacked, seen);
    OtherReader other(settings().path());
    EXPECT_EQ(other.number(QStringLiteral("SELECT count(*) FROM Playbooks")), unpacked);
    EXPECT_TRUE(other.write(QStringLiteral("UPDATE Application SET usersListVersion = 2")));
}
