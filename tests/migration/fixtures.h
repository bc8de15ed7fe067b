// Legacy databases built by the tests, and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QVariant>

#include "migration/legacy_schema.h"
#include "shell/json.h"

namespace fixtures {

using legacy_schema::Fields;
using legacy_schema::LegacyDatabase;

// An invalid QVariant, which Qt SQL binds as NULL.
inline QVariant null() {
    return QVariant();
}
inline QString s(const char* text) {
    return QString::fromUtf8(text);
}

// ASSERT_TRUE needs a void function and returns only from this one: after a failed row the test is
// marked as failed, but the caller goes on inserting.
inline void insert(LegacyDatabase& db, const char* table, const Fields& fields) {
    ASSERT_TRUE(db.insert(QString::fromLatin1(table), fields)) << db.lastError().toStdString();
}

// A small version-2 playbook that touches every conversion rule: rows of several parents
// inserted interleaved, NULL columns, "noPlayer", boolean columns, a point standing for three,
// an orphan player and fixed timestamps.
inline void buildWeekOne(const QString& path, const QString& name = s("Week 1")) {
    auto db = LegacyDatabase::create(path, 2, name);
    ASSERT_TRUE(db);
    // Fixed texts in place of a current-time default keep the stored rows the same on every run.
    const char* t0 = "2014-09-01 10:00:00.000";
    const char* t1 = "2014-09-02 11:30:15.250";
    insert(*db, "backgrounds", {{s("id"), 1}, {s("name"), s("default")}});
    insert(*db, "backgrounds", {{s("id"), 2}, {s("name"), s("field_run")}});
    // Ids 1 and 3 leave a gap, as plays 1, 2 and 4 do below, so a position in a list can't stand
    // in for an id.
    insert(*db, "categories", {{s("id"), 1}, {s("name"), s("Red Zone")}});
    insert(*db, "categories", {{s("id"), 3}, {s("name"), s("Goal Line")}});
    insert(*db, "plays",
           {{s("id"), 1},
            {s("name"), s("Slant")},
            {s("categoryId"), 1},
            {s("backgroundId"), 2},
            {s("animationSpeed"), 0.75},
            {s("showRoutes"), 0},
            {s("createdAt"), s(t0)},
            {s("updatedAt"), s(t1)}});
    // Leaves out the background, speed and route flag, so the columns' own defaults or NULL apply.
    insert(*db, "plays",
           {{s("id"), 2},
            {s("name"), s("Dive")},
            {s("categoryId"), 3},
            {s("createdAt"), s(t0)},
            {s("updatedAt"), s(t0)}});
    // Only the id and the timestamps are given: a play without a name or category of its own.
    insert(*db, "plays", {{s("id"), 4}, {s("createdAt"), s(t1)}, {s("updatedAt"), s(t1)}});
    insert(*db, "notes",
           {{s("id"), 1},
            {s("text"), s("Watch the safety")},
            {s("title"), s("Slant")},
            {s("playId"), 1},
            {s("createdAt"), s(t0)},
            {s("updatedAt"), s(t1)}});
    insert(*db, "notes",
           {{s("id"), 2},
            {s("title"), s("Empty")},
            {s("playId"), 4},
            {s("createdAt"), s(t1)},
            {s("updatedAt"), s(t1)}});
    // The label is a QVariant so that a player can carry a text, an empty text or NULL.
    auto player = [&](int id, const char* type, const char* team, double x, double y, int play,
                      QVariant label, const char* color) {
        insert(*db, "players",
               {{s("id"), id},
                {s("type"), s(type)},
                {s("team"), s(team)},
                {s("x"), x},
                {s("y"), y},
                {s("playId"), play},
                {s("name"), label},
                {s("color"), s(color)}});
    };
    player(1, "QB", "offense", 0.5, 0.625, 1, s("noPlayer"), "255,255,255");
    player(2, "FB", "offense", 0.5, 0.75, 2, null(), "255,255,255");
    player(3, "WR", "offense", 0.125, 0.5, 1, s("X"), "255,160,0");
    // The other coordinates are exact binary fractions; this x is not, and its nine decimals show
    // whether a conversion keeps or rounds them.
    player(4, "CB", "defense", 0.123456789, 0.375, 1, s(""), "255,160,0");
    player(5, "RB", "offense", 0.5, 0.8125, 2, s("Bo"), "0,206,76");
    // There is no play 99, which makes this player the orphan.
    player(6, "LB", "defense", 0.5, 0.25, 99, s("Lost"), "255,160,0");
    auto route = [&](int id, int playerId, int order, const char* type, QVariant color) {
        insert(*db, "routes",
               {{s("id"), id},
                {s("playerId"), playerId},
                {s("order"), order},
                {s("type"), s(type)},
                {s("color"), color}});
    };
    // Player 3 owns routes 1 and 3, with player 5's route between them, so rows must be grouped by
    // playerId and not by their neighbours.
    route(1, 3, 1, "normal", null());
    route(2, 5, 1, "normal", s("0,206,76"));
    route(3, 3, 2, "t", s("255,160,0"));
    route(4, 1, 1, "motion", null());
    auto point = [&](int id, int order, double x, double y, int routeId, QVariant count) {
        insert(*db, "routePoints",
               {{s("id"), id},
                {s("order"), order},
                {s("x"), x},
                {s("y"), y},
                {s("routeId"), routeId},
                {s("pointCount"), count}});
    };
    // Route 1 gets points 1, 2 and 5 as its order 1, 2 and 3, with rows of routes 3 and 2 in
    // between. Point 2 carries the count of 3; the other counts are NULL or 1.
    point(1, 1, 0.125, 0.5, 1, null());
    point(2, 2, 0.125, 0.25, 1, 3);
    point(3, 1, 0.25, 0.25, 3, null());
    point(4, 1, 0.5, 0.8125, 2, null());
    point(5, 3, 0.375, 0.25, 1, 1);
    point(6, 2, 0.375, 0.125, 3, null());
    point(7, 1, 0.5, 0.625, 4, null());
    point(8, 2, 0.625, 0.625, 4, null());
    auto pass = [&](int play, int ord, int playerId, double x, double y, QVariant isRun,
                    int moveType, int origin) {
        insert(*db, "playPasses",
               {{s("PlayID"), play},
                {s("PassOrd"), ord},
                {s("PlayerID"), playerId},
                {s("TargetX"), x},
                {s("TargetY"), y},
                {s("isRun"), isRun},
                {s("moveType"), moveType},
                {s("ballOrigin"), origin}});
    };
    // No id is given here; play and PassOrd tell the rows apart. Targets match other rows: 0.375,
    // 0.125 is point 6, the end of player 3's second route, and 0.625, 0.625 is point 8, the end
    // of player 1's route. Between them the rows give isRun as NULL, 0 and 1.
    pass(1, 1, 1, 0.5, 0.625, null(), 0, 1);
    pass(2, 1, 5, 0.5, 0.8125, 1, 1, 1);
    pass(1, 2, 3, 0.375, 0.125, 0, 4, 3);
    pass(1, 3, 1, 0.625, 0.625, 1, 2, 1);
}

// WriteOnly replaces the content of an existing file. The QFile destructor flushes and closes it,
// so a caller can open the file as soon as this returns.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that can't be opened and an empty one both give an empty array, so a test that cares must
// check existence separately.
inline QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Parses with exceptions off: malformed text, or the empty text of a missing file, gives a
// discarded value instead of a throw.
inline Json readJson(const QString& path) {
    return Json::parse(readFile(path).toStdString(), nullptr, false);
}

}  // namespace fixtures
