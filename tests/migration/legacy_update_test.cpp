/*
 * Runs LegacyUpdate on a temporary documents directory and checks what ends up on disk. The update
 * takes a work list and handles one entry per step: a readable database becomes a JSON document,
 * and the legacy file is then removed, or moved to invalid when something was wrong with it. The
 * outcome is kept in a report per entry and in a summary. The session database comes last and is
 * treated differently from a playbook: its conversion is not told to the registry, and it stays in
 * place when its document cannot be written.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "document/playbook.h"
#include "fixtures.h"
#include "golden.h"
#include "migration/legacy_update.h"
#include "migration/legacy_work_list.h"
#include "support/console_capture.h"

using fixtures::null;
using fixtures::s;
using legacy_schema::LegacyDatabase;
using migration::EntryReport;
using migration::LegacyUpdate;

namespace {

// Records what the conversion tells the registry; the registry itself lives in storage.
class RecordingRegistry : public migration::LegacyRegistry {
public:
    // Names claimed by the registry; a test may list one whose file does not exist.
    // playbookConverted does not add to this set.
    QSet<QString> registered;
    std::vector<std::tuple<QString, QString, std::string>> calls;

    QSet<QString> registeredFileNames() override { return registered; }
    // Keeps the document's name beside the two file names, because the name may be changed to fit
    // a numbered file.
    void playbookConverted(const QString& legacyFileName, const QString& jsonFileName,
                           const Json& document) override {
        calls.emplace_back(legacyFileName, jsonFileName, document["name"].get<std::string>());
    }
};

// Holds one play with id 0 and one player pointing at it, so an id of 0 must work as a reference.
// The dates are fixed because the column defaults are the current time and could not match a
// golden file. The settings directory has to exist already.
void buildSession(const QString& path) {
    auto db = LegacyDatabase::create(path, 2, s("session"));
    ASSERT_TRUE(db);
    fixtures::insert(*db, "plays",
                     {{s("id"), 0},
                      {s("name"), s("savedSessionPlay")},
                      {s("showRoutes"), 1},
                      {s("createdAt"), s("2016-01-01 00:00:00.000")},
                      {s("updatedAt"), s("2016-01-01 00:00:00.000")}});
    fixtures::insert(*db, "players",
                     {{s("id"), 1},
                      {s("type"), s("QB")},
                      {s("x"), 0.5},
                      {s("y"), 0.625},
                      {s("playId"), 0},
                      {s("name"), s("noPlayer")}});
}

class LegacyUpdateTest : public ::testing::Test {
protected:
    // SQLite does not create directories, so settings must be there before session.db is made.
    void SetUp() override { ASSERT_TRUE(QDir(root()).mkpath(s("settings"))); }
    QString root() const { return dir.path(); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Looks at the top directory only, so a file moved to invalid counts as gone.
    QStringList vpbFiles() const { return QDir(root()).entryList({s("*.vpb")}, QDir::Files); }
    QTemporaryDir dir;
    RecordingRegistry registry;
};

}  // namespace

TEST_F(LegacyUpdateTest, ConvertsSetsAsideAndRunsOneEntryPerStep) {
    fixtures::buildWeekOne(path(s("Week 1.vpb")));
    ASSERT_TRUE(LegacyDatabase::create(path(s("Old.vpb")), 1, s("Old")));
    {
        auto db = LegacyDatabase::create(path(s("broken.vpb")), 2, s("x"));
        ASSERT_TRUE(db && db->exec(s("DROP TABLE metadata")));
    }
    buildSession(path(s("settings/session.db")));
    // Read before the run, since the files are moved; equal bytes later show that setting aside
    // changes nothing in them.
    const QByteArray oldBytes = fixtures::readFile(path(s("Old.vpb")));
    const QByteArray brokenBytes = fixtures::readFile(path(s("broken.vpb")));

    ConsoleCapture console;
    LegacyUpdate update(
        root(), migration::workList({s("Old.vpb"), s("Week 1.vpb"), s("broken.vpb")}), &registry);
    int steps = 0;
    while (!update.atEnd()) {
        update.step();
        EXPECT_EQ(update.reports().size(), static_cast<size_t>(++steps));
        EXPECT_EQ(update.entriesDone(), steps);
        EXPECT_EQ(update.reports().back().entry, update.workList().at(steps - 1));
    }
    // Three playbooks and the session database that workList adds.
    EXPECT_EQ(steps, 4);

    EXPECT_TRUE(vpbFiles().isEmpty());
    EXPECT_FALSE(QFile::exists(path(s("settings/session.db"))));
    EXPECT_EQ(fixtures::readFile(path(s("invalid/Old.vpb"))), oldBytes);
    EXPECT_EQ(fixtures::readFile(path(s("invalid/broken.vpb"))), brokenBytes);
    golden::expectMatches(fixtures::readJson(path(s("Week_1.json"))), s("week1-expected.json"));
    golden::expectMatches(fixtures::readJson(path(s("settings/session.json"))),
                          s("session-expected.json"));
    // Only the converted playbook is reported: neither the two invalid files nor the session reach
    // the registry.
    ASSERT_EQ(registry.calls.size(), 1u);
    EXPECT_EQ(registry.calls[0],
              std::make_tuple(s("Week 1.vpb"), s("Week_1.json"), std::string("Week 1")));
    EXPECT_EQ(console.lines(), QStringList({s("(W) Found invalid playbook Old.vpb"),
                                            s("(W) Found invalid playbook broken.vpb")}));
    // Names follow the order of the work list. No failed or partial key appears when there is
    // nothing to list under it.
    EXPECT_EQ(
        update.summary().dump(),
        R"({"converted":["Week_1.json","settings/session.json"],"invalid":["Old.vpb","broken.vpb"]})");
}

TEST_F(LegacyUpdateTest, DeviceWithoutSessionDatabaseConvertsItsPlaybooks) {
    fixtures::buildWeekOne(path(s("Week 1.vpb")));
    LegacyUpdate update(root(), migration::workList({s("Week 1.vpb")}));
    update.runAll();
    ASSERT_EQ(update.reports().size(), 2u);
    EXPECT_EQ(update.reports()[0].status, EntryReport::Status::Converted);
    // The session entry still gets a report, but an absent file counts as neither invalid nor
    // failed.
    EXPECT_EQ(update.reports()[1].status, EntryReport::Status::Missing);
    EXPECT_TRUE(QFile::exists(path(s("Week_1.json"))));
    EXPECT_FALSE(QFile::exists(path(s("settings/session.json"))));
    EXPECT_FALSE(QFile::exists(path(s("invalid"))));
}

TEST_F(LegacyUpdateTest, NeverWritesOverAnotherPlaybooksFile) {
    fixtures::buildWeekOne(path(s("Week 1.vpb")));
    fixtures::writeFile(path(s("Week_1.json")), R"({"name":"Week 1","plays":[]})");
    registry.registered = {s("Week_1_1.json")};  // registered, its file not yet there
    LegacyUpdate update(root(), migration::workList({s("Week 1.vpb")}), &registry);
    update.runAll();
    EXPECT_EQ(fixtures::readFile(path(s("Week_1.json"))),
              QByteArray(R"({"name":"Week 1","plays":[]})"));
    EXPECT_FALSE(QFile::exists(path(s("Week_1_1.json"))));
    // Week_1.json is taken on disk and Week_1_1.json by the registry, so the number goes to 2. The
    // document's name follows as "Week 1 2", which keeps name and file in step.
    const Json written = fixtures::readJson(path(s("Week_1_2.json")));
    EXPECT_EQ(written["name"], "Week 1 2");
    EXPECT_EQ(written["plays"].size(), 3u);
    ASSERT_EQ(registry.calls.size(), 1u);
    EXPECT_EQ(registry.calls[0],
              std::make_tuple(s("Week 1.vpb"), s("Week_1_2.json"), std::string("Week 1 2")));
}

TEST_F(LegacyUpdateTest, LegacyFileStaysWhenItsDocumentCannotBeWrittenAndConvertsNextTime) {
    buildSession(path(s("settings/session.db")));
    const QByteArray sessionBytes = fixtures::readFile(path(s("settings/session.db")));
    // A directory where the document should go makes the write fail, as a full disk would.
    ASSERT_TRUE(QDir(root()).mkpath(s("settings/session.json/blocked")));
    {
        ConsoleCapture console;
        LegacyUpdate update(root(), migration::workList({}));
        update.runAll();
        ASSERT_EQ(update.reports().size(), 1u);
        EXPECT_EQ(update.reports()[0].status, EntryReport::Status::WriteFailed);
        EXPECT_EQ(update.summary().dump(),
                  R"({"converted":[],"invalid":[],"failed":["settings/session.db"]})");
        EXPECT_TRUE(
            console.contains(s("(E) Can't write converted playbook settings/session.json: ")));
    }
    // The session database stays where it is after a failed write, so that the next launch can try
    // again; a playbook is moved to invalid in the same case.
    EXPECT_EQ(fixtures::readFile(path(s("settings/session.db"))), sessionBytes);

    ASSERT_TRUE(QDir(path(s("settings/session.json"))).removeRecursively());
    LegacyUpdate nextLaunch(root(), migration::workList({}));
    nextLaunch.runAll();
    EXPECT_EQ(nextLaunch.reports()[0].status, EntryReport::Status::Converted);
    golden::expectMatches(fixtures::readJson(path(s("settings/session.json"))),
                          s("session-expected.json"));
    EXPECT_FALSE(QFile::exists(path(s("settings/session.db"))));
}

TEST_F(LegacyUpdateTest, DamagedPlaybookIsConvertedAsFarAsItReadsAndKeptAside) {
    {
        auto db = LegacyDatabase::create(path(s("Big.vpb")), 2, s("Big"));
        ASSERT_TRUE(db && legacy_schema::fillSample(*db, {.plays = 40}));
    }
    QFile file(path(s("Big.vpb")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Evaluated left to right: 60 percent of the size, rounded down to a 4096-byte page, so whole
    // pages are damaged while the header and the first pages stay readable.
    ASSERT_TRUE(file.seek(file.size() * 6 / 10 / 4096 * 4096));
    file.write(QByteArray(8 * 4096, '\xff'));
    file.close();

    LegacyUpdate update(root(), migration::workList({s("Big.vpb")}), &registry);
    update.runAll();
    const EntryReport& report = update.reports()[0];
    EXPECT_EQ(report.status, EntryReport::Status::Partial);
    EXPECT_EQ(report.setAsideAs, s("invalid/Big.vpb"));
    // A partial conversion leaves both: the document with what could be read, and the original for
    // the rest.
    EXPECT_TRUE(QFile::exists(path(s("invalid/Big.vpb"))));
    EXPECT_EQ(fixtures::readJson(path(s("Big.json")))["name"], "Big");
    EXPECT_EQ(registry.calls.size(), 1u);
    EXPECT_EQ(update.summary()["partial"], Json::array({"Big.vpb"}));
}

TEST_F(LegacyUpdateTest, SetAsideKeepsAnEarlierInvalidFileOfTheSameName) {
    ASSERT_TRUE(QDir(root()).mkpath(s("invalid")));
    fixtures::writeFile(path(s("invalid/Old.vpb")), "earlier");
    ASSERT_TRUE(LegacyDatabase::create(path(s("Old.vpb")), 1, s("Old")));
    LegacyUpdate update(root(), migration::workList({s("Old.vpb")}));
    update.runAll();
    // The number goes before the extension, and the earlier file is not touched.
    EXPECT_EQ(update.reports()[0].setAsideAs, s("invalid/Old 1.vpb"));
    EXPECT_EQ(fixtures::readFile(path(s("invalid/Old.vpb"))), QByteArray("earlier"));
    EXPECT_TRUE(QFile::exists(path(s("invalid/Old 1.vpb"))));
    EXPECT_TRUE(vpbFiles().isEmpty());
}

TEST_F(LegacyUpdateTest, AVeryLongNameIsKeptWhileItsFileNameIsCut) {
    const QString name = QString(5000, QLatin1Char('a')) + s(" 1");
    fixtures::buildWeekOne(path(s("Long.vpb")), name);
    LegacyUpdate update(root(), migration::workList({s("Long.vpb")}), &registry);
    update.runAll();
    const EntryReport& report = update.reports()[0];
    ASSERT_EQ(report.status, EntryReport::Status::Converted)
        << report.problems.join(s("; ")).toStdString();
    // The cut takes from the letters and keeps the number: 118 + 2 characters make 120, with .json
    // 125.
    const QString file = QString(118, QLatin1Char('a')) + s("_1.json");
    EXPECT_EQ(report.jsonFileName, file);
    EXPECT_TRUE(vpbFiles().isEmpty());
    // The document saves under the file it was written to, so the registry's check agrees.
    auto opened = document::Playbook::open(file, root());
    ASSERT_TRUE(opened.playbook);
    EXPECT_EQ(opened.playbook->name(), name);
    EXPECT_EQ(opened.playbook->filename(), file);
}

TEST_F(LegacyUpdateTest, APlaybookWhoseDocumentCannotBeWrittenIsSetAsideWithItsReason) {
    ASSERT_TRUE(LegacyDatabase::create(path(s("Old.vpb")), 1, s("Old")));
    fixtures::buildWeekOne(path(s("Week 1.vpb")));
    ConsoleCapture console;
    LegacyUpdate update(root(), migration::workList({s("Old.vpb"), s("Week 1.vpb")}), &registry);
    // Finishes Old.vpb as the first entry, so the next step is Week 1.vpb and the directory below
    // can be put in its way.
    update.step();
    // Taken after the names were listed: the write fails as on a full disk.
    ASSERT_TRUE(QDir(root()).mkpath(s("Week_1.json/blocked")));
    const EntryReport& report = update.step();
    EXPECT_EQ(report.status, EntryReport::Status::WriteFailed);
    EXPECT_EQ(report.setAsideAs, s("invalid/Week 1.vpb"));
    EXPECT_TRUE(vpbFiles().isEmpty());
    // No document was written, so there is nothing to register.
    EXPECT_TRUE(registry.calls.empty());
    EXPECT_TRUE(console.contains(s("(E) Can't write converted playbook Week_1.json: ")));
    EXPECT_EQ(update.summary()["failed"], Json::array({"Week 1.vpb"}));
}

TEST_F(LegacyUpdateTest, ValuesTheAppCannotReadAreLeftOutAndTheOriginalKept) {
    {
        auto db = LegacyDatabase::create(path(s("Odd.vpb")), 2, s("Odd"));
        ASSERT_TRUE(db);
        // This is 2^63 - 1, beyond the accepted maximum 9007199254740992, which is 2^53, the limit
        // up to which a double holds whole numbers without gaps.
        ASSERT_TRUE(db->exec(s("UPDATE metadata SET id = 9223372036854775807")));
        fixtures::insert(*db, "plays", {{s("id"), 1}, {s("animationSpeed"), s("fast")}});
        fixtures::insert(*db, "players",
                         {{s("id"), 1},
                          {s("type"), s("QB")},
                          {s("x"), s("left")},
                          {s("y"), 0.5},
                          {s("playId"), 1}});
    }
    LegacyUpdate update(root(), migration::workList({s("Odd.vpb")}), &registry);
    update.runAll();
    const EntryReport& report = update.reports()[0];
    EXPECT_EQ(report.status, EntryReport::Status::Partial);
    // convertDatabase alone keeps wrongly typed values as read; here they are taken out of the
    // document, and the path of each one is reported.
    EXPECT_EQ(report.problems,
              QStringList({s("id is not a whole number from -1 to 9007199254740992"),
                           s("plays[0].animationSpeed is not a number"),
                           s("plays[0].players[0].x is not a number")}));
    EXPECT_EQ(report.setAsideAs, s("invalid/Odd.vpb"));
    const Json written = fixtures::readJson(path(s("Odd.json")));
    EXPECT_FALSE(written.contains("id"));
    EXPECT_EQ(written["plays"][0]["players"][0]["y"], 0.5);
    // Only the bad key goes: the same player keeps its y.
    EXPECT_FALSE(written["plays"][0]["players"][0].contains("x"));
    EXPECT_TRUE(document::Playbook::open(s("Odd.json"), root()).playbook);
}

TEST_F(LegacyUpdateTest, ADocumentAStoppedConversionWroteIsTakenAgainNotCopiedBeside) {
    fixtures::buildWeekOne(path(s("Week 1.vpb")));
    // A step removes the converted legacy file, so a copy is kept to put it back and imitate the
    // stop.
    ASSERT_TRUE(QFile::copy(path(s("Week 1.vpb")), path(s("Week 1.vpb.kept"))));
    {
        LegacyUpdate first(root(), migration::workList({s("Week 1.vpb")}), &registry);
        ASSERT_EQ(first.step().jsonFileName, s("Week_1.json"));
    }
    // The app stopped after the document was written and before the legacy file went.
    ASSERT_TRUE(QFile::rename(path(s("Week 1.vpb.kept")), path(s("Week 1.vpb"))));
    // A different playbook of the same name still gets a numbered file.
    ASSERT_TRUE(QFile::copy(path(s("Week 1.vpb")), path(s("Other.vpb"))));
    {
        // The constructor opens the existing file, where create would refuse it; the block closes
        // it before the conversion.
        LegacyDatabase other(path(s("Other.vpb")));
        ASSERT_TRUE(other.exec(s("UPDATE plays SET name = 'Changed'")));
    }
    LegacyUpdate again(root(), migration::workList({s("Week 1.vpb"), s("Other.vpb")}), &registry);
    // The recording registry claims no names, so Week_1.json is met only on disk. Its content
    // equals the new document and it is used again; Other.vpb has the same playbook name but
    // changed plays, and goes to Week_1_1.json.
    EXPECT_EQ(again.step().jsonFileName, s("Week_1.json"));
    EXPECT_EQ(again.step().jsonFileName, s("Week_1_1.json"));
    EXPECT_TRUE(vpbFiles().isEmpty());
    EXPECT_EQ(QDir(root()).entryList({s("*.json")}, QDir::Files),
              QStringList({s("Week_1.json"), s("Week_1_1.json")}));
}
