/*
 * Takes document::Playbook through construction, editing, saving and reopening, and checks both
 * the JSON it holds and the bytes it leaves on disk. The usual path is a JSON literal and a folder
 * into the constructor, changes through its methods or straight through data(), then a look at
 * data() or the saved file. Bad input makes the constructor throw, while open and save report
 * failure in what they return. Tests that look for warnings create their ConsoleCapture before the
 * call that logs them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "document/playbook.h"
#include "support/console_capture.h"
#include "support/file_size_limit.h"
#include "support/program_run.h"

using document::Playbook;

namespace {
Json fileJson(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    // The last argument switches parse exceptions off, so malformed text comes back as a discarded
    // value instead of throwing here.
    return Json::parse(file.readAll().toStdString(), nullptr, false);
}
}  // namespace

TEST(Playbook, RefusesWhatIsNoDocument) {
    // The cases follow the order of the checks. An array and null fail as not being a table; an
    // object gets past that and fails on its name, which is missing in one case and a number in
    // the other.
    const std::pair<Json, const char*> cases[] = {
        {Json::array(), "A table with playbook data is required to create a new playbook object"},
        {Json(nullptr), "A table with playbook data is required to create a new playbook object"},
        {Json::object(), "A name string is required to create a new playbook object"},
        {Json{{"name", 3}}, "A name string is required to create a new playbook object"},
    };
    for (const auto& [document, message] : cases) {
        try {
            Playbook playbook(document, QStringLiteral("/tmp"));
            // Reached only when the constructor did not throw. An exception that is no
            // std::logic_error passes the catch below and fails the test as well.
            ADD_FAILURE() << "accepted " << document.dump();
        } catch (const std::logic_error& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

TEST(Playbook, FillsDefaultsOfOlderForms) {
    Playbook playbook(Json{{"name", "My Playbook!"}, {"plays", Json::parse(R"([{"name": "a"}])")}},
                      QStringLiteral("/docs"));
    // The literal has neither version, backgrounds, categories nor sharings, and its play has no
    // id. The constructor supplies them, so callers of data() can read these fields without
    // testing for them.
    EXPECT_EQ(playbook.data()["version"], 2);
    const Json& backgrounds = playbook.data()["backgrounds"];
    ASSERT_EQ(backgrounds.size(), 9u);
    EXPECT_EQ(backgrounds[0], Json::parse(R"({"id": 1, "name": "default"})"));
    EXPECT_EQ(backgrounds[8], Json::parse(R"({"id": 9, "name": "field_run_green"})"));
    EXPECT_EQ(playbook.data()["categories"], Json::array());
    EXPECT_EQ(playbook.data()["sharings"], Json::array());
    EXPECT_EQ(playbook.data()["plays"][0]["id"], 1);
    EXPECT_EQ(playbook.getFilePath(), QStringLiteral("/docs/My_Playbook_.json"));

    // An empty list counts as present: the nine default backgrounds replace a missing list, not
    // one that was emptied.
    Playbook empty(Json{{"name", "x"}, {"backgrounds", Json::array()}}, QStringLiteral("/docs"));
    EXPECT_EQ(empty.data()["backgrounds"], Json::array());

    // The file name is derived from the current name, so a rename changes where the next save
    // goes.
    playbook.set({{"name", "Run Game"}});
    EXPECT_EQ(playbook.filename(), QStringLiteral("Run_Game.json"));
}

TEST(Playbook, NewPlayDefaults) {
    Playbook playbook(Json{{"name", "p"}}, QStringLiteral("/docs"));
    const qint64 plain = playbook.newPlay();
    // An empty name is treated like a missing one and becomes "My Play", while the categoryId
    // given beside it is kept.
    const qint64 unnamed = playbook.newPlay({{"name", ""}, {"categoryId", 2}});
    const qint64 hidden = playbook.newPlay({{"showRoutes", false}, {"name", "Dive"}});
    const Json& plain_play = *playbook.getPlay(plain);
    EXPECT_EQ(plain_play["name"], "My Play");
    EXPECT_EQ(plain_play["animationSpeed"], 0.5);
    EXPECT_EQ(plain_play["showRoutes"], true);
    EXPECT_EQ(plain_play["players"], Json::array());
    EXPECT_EQ(plain_play["notes"], Json::array());
    // References that were not given are left out of the record instead of being stored as null or
    // 0, so readers have to test for the key.
    EXPECT_FALSE(plain_play.contains("categoryId"));
    EXPECT_FALSE(plain_play.contains("backgroundId"));
    EXPECT_EQ(plain_play["createdAt"], plain_play["updatedAt"]);
    EXPECT_EQ((*playbook.getPlay(unnamed))["name"], "My Play");
    EXPECT_EQ((*playbook.getPlay(unnamed))["categoryId"], 2);
    EXPECT_EQ((*playbook.getPlay(hidden))["showRoutes"], false);
    // An id that no play has gives a null pointer, so a caller must check before dereferencing.
    EXPECT_EQ(playbook.getPlay(99), nullptr);
}

TEST(Playbook, PlayListPutsUncategorizedFirstNewestFirstThenByCategory) {
    Playbook playbook(Json::parse(R"({"name": "p",
        "categories": [{"id": 1, "name": "Beta"}, {"id": 2, "name": "Alpha"}],
        "plays": [
          {"id": 1, "name": "p1", "categoryId": 1, "updatedAt": "2026-01-01 10:00:00+0000"},
          {"id": 2, "name": "p2", "categoryId": 2, "updatedAt": "2026-01-01 11:00:00+0000"},
          {"id": 3, "name": "p3", "updatedAt": "2026-01-01 12:00:00+0000"},
          {"id": 4, "name": "p4", "updatedAt": "2026-01-01 13:00:00+0000"},
          {"id": 5, "name": "p5", "categoryId": 0, "updatedAt": "2026-01-01 09:00:00+0000"},
          {"id": 6, "name": "p6", "categoryId": 9, "updatedAt": "2026-01-01 08:00:00+0000"}]})"),
                      QStringLiteral("/docs"));
    const Json rows = playbook.getPlayList();
    // Each row is flattened to name/category, so that one comparison covers the order and the
    // category shown.
    Json names = Json::array();
    for (const Json& row : rows)
        names.push_back(row["name"].get<std::string>() + "/" + row["category"].get<std::string>());
    // p5 has category 0 and p6 names category 9, which is not in the list; both count as
    // uncategorized. That group runs from 13:00 down to 08:00. Alpha then comes before Beta
    // although its id is the higher one.
    EXPECT_EQ(names, Json::parse(R"(["p4/Uncategorized", "p3/Uncategorized", "p5/Uncategorized",
                                     "p6/Uncategorized", "p2/Alpha", "p1/Beta"])"));
}

TEST(Playbook, SaveDropsMarkedRecordsAndKeepsCreatedAt) {
    QTemporaryDir dir;
    Playbook playbook(Json::parse(R"({"name": "Run Game", "createdAt": "2020-01-01 00:00:00+0000",
        "plays": [{"id": 1, "players": [{"id": 1, "routes": [{"id": 1}, {"id": 2, "_delete": true}],
                   "playPasses": [{"PassOrd": 1, "_delete": true}]}]},
                  {"id": 2, "_delete": true}]})"),
                      dir.path());
    // The marks sit at different depths: on play 2, on route 2 and on the only play pass. The save
    // has to go down through players to drop them, and a list that loses its last record stays as
    // an empty array.
    ASSERT_TRUE(playbook.save());
    const Json saved = fileJson(dir.filePath(QStringLiteral("Run_Game.json")));
    EXPECT_EQ(saved["createdAt"], "2020-01-01 00:00:00+0000");
    EXPECT_TRUE(saved["updatedAt"].is_string());
    ASSERT_EQ(saved["plays"].size(), 1u);
    const Json& player = saved["plays"][0]["players"][0];
    EXPECT_EQ(player["routes"], Json::parse(R"([{"id": 1}])"));
    EXPECT_EQ(player["playPasses"], Json::array());
    // Searching the whole text also finds a mark left at a level the checks above do not look at.
    EXPECT_EQ(saved.dump().find("_delete"), std::string::npos);

    auto reopened = Playbook::open(QStringLiteral("Run_Game.json"), dir.path());
    ASSERT_TRUE(reopened.playbook);
    // Reopening changes nothing: the defaults were filled in before the save, so the file already
    // holds them.
    EXPECT_EQ(reopened.playbook->convertToTable(), saved);
}

TEST(Playbook, UndeleteClearsEveryMark) {
    Playbook playbook(Json::parse(R"({"name": "p", "plays": [{"id": 1, "_delete": true,
        "players": [{"id": 1, "_delete": true, "routes": [{"id": 1, "_delete": true}]}]}]})"),
                      QStringLiteral("/docs"));
    // The marks are nested, play over player over route. Clearing the outer one alone would still
    // lose the route at the next save.
    playbook.undeleteObjects();
    EXPECT_EQ(playbook.data()["plays"].dump().find("_delete"), std::string::npos);
}

TEST(Playbook, OpenReportsUnreadableFiles) {
    QTemporaryDir dir;
    ConsoleCapture console;
    auto missing = Playbook::open(QStringLiteral("none.json"), dir.path());
    EXPECT_FALSE(missing.playbook);
    EXPECT_EQ(missing.message, QStringLiteral("Can't open playbook at none.json"));
    EXPECT_TRUE(console.contains(QStringLiteral("(W) Can't open playbook: ")));

    // Four ways of holding no usable document: no bytes, JSON cut off, an object without a name,
    // and an array. They share one warning, told apart by the file name in it.
    const std::pair<const char*, QByteArray> bad[] = {{"empty.json", ""},
                                                      {"broken.json", "{\"name\": "},
                                                      {"noname.json", "{\"plays\": []}"},
                                                      {"array.json", "[1]"}};
    for (const auto& [name, bytes] : bad) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        EXPECT_FALSE(Playbook::open(QString::fromLatin1(name), dir.path()).playbook) << name;
        EXPECT_TRUE(console.contains(QStringLiteral("(W) Playbook doesn't contain any data: ") +
                                     QString::fromLatin1(name)));
    }
    QFile one(dir.filePath(QStringLiteral("one.json")));
    ASSERT_TRUE(one.open(QIODevice::WriteOnly));
    // openRaw is less strict than open. It refuses this file of one byte, yet accepts broken.json
    // from the loop above, whose nine bytes are not valid JSON either.
    one.write("{");
    one.close();
    EXPECT_FALSE(Playbook::openRaw(QStringLiteral("one.json"), dir.path()));
    EXPECT_TRUE(Playbook::openRaw(QStringLiteral("broken.json"), dir.path()));
}

TEST(Playbook, FailedSaveReportsFalseAndLeavesTheOldFile) {
    QTemporaryDir dir;
    // A directory where the file should be cannot be replaced by the document.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Blocked.json")));
    // The name Blocked leads to Blocked.json, the path the directory above already occupies.
    Playbook blocked(Json{{"name", "Blocked"}}, dir.path());
    EXPECT_FALSE(blocked.save());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Blocked.json"))).isDir());

    // The folder does not exist, and save reports that instead of creating it.
    Playbook nowhere(Json{{"name", "x"}}, dir.filePath(QStringLiteral("missing/dir")));
    EXPECT_FALSE(nowhere.save());
}

TEST(Playbook, ASaveOntoAFullDiskReportsFalseAndLeavesTheOldFileWhole) {
    QTemporaryDir dir;
    Playbook playbook(Json{{"name", "Full"}}, dir.path());
    ASSERT_TRUE(playbook.save());
    QFile saved(playbook.getFilePath());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    // Closed so that the same QFile can be opened again after the failed save. It then reads what
    // is at the path by that time, not a handle kept from before.
    saved.close();
    // More than the disk holds, yet less than one write buffer: the loss shows only at the end.
    for (int i = 0; i < 100; ++i) playbook.newPlay({{"name", "A play with a long enough name"}});
    {
        // The hundred names alone take 100 * 30 = 3000 bytes, more than the 2048 allowed here. The
        // inner block ends the life of the limit before the file is read again.
        const FileSizeLimit disk(2 * 1024);
        EXPECT_FALSE(playbook.save());
    }
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), before);
}

TEST(Playbook, OpenRefusesFilesNestedTooDeepOrWithIdsOutOfRange) {
    QTemporaryDir dir;
    ConsoleCapture console;
    const auto repeat = [](const char* text, int times) {
        QByteArray out;
        for (int i = 0; i < times; ++i) out += text;
        return out;
    };
    // The first two files nest 10,000 levels, in arrays of an unrelated field and in plays within
    // plays. In bigid.json the id is the largest qint64, so no higher one is left for play b,
    // which has none. The reference in bigref.json is 2^53 + 1, which a double cannot hold
    // exactly.
    const std::pair<const char*, QByteArray> cases[] = {
        {"arrays.json", R"({"name": "a", "plays": [{"extra": )" + repeat("[", 10'000) +
                            repeat("]", 10'000) + "}]}"},
        {"records.json", R"({"name": "a", "plays": [)" + repeat(R"({"plays": [)", 10'000) +
                             repeat("]}", 10'000) + "]}"},
        {"bigid.json", R"({"name": "a", "plays": [{"id": 9223372036854775807}, {"name": "b"}]})"},
        {"bigref.json",
         R"({"name": "a", "plays": [{"players": [{"playPasses": [{"PlayerID": 9007199254740993}]}]}]})"},
    };
    for (const auto& [name, bytes] : cases) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const auto opened = Playbook::open(QString::fromLatin1(name), dir.path());
        EXPECT_FALSE(opened.playbook) << name;
        // The reason follows the second colon, so only the part common to the four cases is
        // compared here; two of the reasons are checked after the loop.
        EXPECT_TRUE(opened.message.startsWith(QStringLiteral("Can't read playbook at ") +
                                              QString::fromLatin1(name) + QStringLiteral(": ")))
            << opened.message.toStdString();
        EXPECT_TRUE(console.contains(QStringLiteral("(W) Playbook can't be read: ") +
                                     QString::fromLatin1(name)))
            << name;
    }
    EXPECT_TRUE(console.contains(QStringLiteral("arrays.json: nests deeper than 32 levels")));
    EXPECT_TRUE(console.contains(
        QStringLiteral("bigref.json: plays[0].players[0].playPasses[0].PlayerID is not a whole")));
    // The tool reports the file instead of crashing on it.
    const ProgramRun shown =
        runProgram("vantrel-tool", {QStringLiteral("--documents"), dir.path(),
                                    QStringLiteral("show"), QStringLiteral("records.json")});
    // Exit code 1 together with the message shows that the tool reached its own error path; a
    // stack overflow would have ended the process before that.
    EXPECT_EQ(shown.exitCode, 1);
    EXPECT_TRUE(shown.err.contains("Can't read playbook at records.json: nests deeper"))
        << shown.err.toStdString();
}

TEST(Playbook, RemovedIdsAreNotHandedOutAgainWhileTheDocumentIsOpen) {
    QTemporaryDir dir;
    using View = document::Collection (Playbook::*)();
    // Pointers to the member functions let the same steps run over the four lists, each paired
    // with its key in the document.
    const std::pair<const char*, View> lists[] = {{"plays", &Playbook::plays},
                                                  {"categories", &Playbook::categories},
                                                  {"backgrounds", &Playbook::backgrounds},
                                                  {"sharings", &Playbook::sharings}};
    for (const auto& [name, view] : lists) {
        // The list is given as empty so that numbering starts at 1. Without it, backgrounds would
        // begin with its nine defaults and the expected 4 would be wrong.
        Playbook playbook(Json{{"name", "p"}, {name, Json::array()}}, dir.path());
        for (int i = 0; i < 3; ++i) (playbook.*view)().add(Json::object());
        (playbook.*view)().remove(Json{{"id", 3}});
        (playbook.*view)().remove(Json{{"id", 2}});
        ASSERT_TRUE(playbook.save());
        // Only id 1 is left in the list, so highest plus one would give 2. The answer 4 shows that
        // the removed ids 2 and 3 stay used up, even across a save.
        EXPECT_EQ((playbook.*view)().add(Json::object()), 4) << name;
    }
    // Through the play operations, which save on deletion.
    Playbook playbook(Json{{"name", "Plays"}}, dir.path());
    for (qint64 expected : {1, 2, 3}) EXPECT_EQ(playbook.newPlay(), expected);
    playbook.deletePlay(3);
    playbook.deletePlay(2);
    EXPECT_EQ(playbook.newPlay(), 4);
    // A document read again starts after the highest id it holds.
    ASSERT_TRUE(playbook.save());
    auto reopened = Playbook::open(QStringLiteral("Plays.json"), dir.path());
    ASSERT_TRUE(reopened.playbook);
    // This deletion also saves, so the file now holds play 1 alone. The open document still
    // remembers 4 and goes on with 5.
    reopened.playbook->deletePlay(4);
    EXPECT_EQ(reopened.playbook->newPlay(), 5);
    auto again = Playbook::open(QStringLiteral("Plays.json"), dir.path());
    ASSERT_TRUE(again.playbook);
    // Play 5 was added in memory and not saved. A fresh reading therefore finds 1 as the highest
    // id and continues with 2.
    EXPECT_EQ(again.playbook->newPlay(), 2);
}

// The save writes the document's own compact text and takes each play's print from it: a
// play's print changes with its content only, and ids held twice give no print.
TEST(Playbook, TheSaveWritesTheCompactTextAndPrintsEachPlay) {
    QTemporaryDir dir;
    // Non-ASCII letters, quotes, a line break and a fraction are in the document because the file
    // is compared byte for byte with dump(), so escaping and number format have to agree.
    Playbook book(Json{{"name", "Prints"}, {"notes", "Ünïcode \"quoted\"\n"}, {"zeta", 1.5}},
                  dir.path());
    const qint64 first =
        book.newPlay({{"name", "Slant"}, {"players", Json::array({{{"x", 0.25}}})}});
    const qint64 second = book.newPlay({{"name", "Post"}});
    book.newPlay({{"name", "Twin"}, {"id", 50}});
    // Pushed straight into data(), past newPlay, so that two records can hold id 50.
    book.data()["plays"].push_back({{"name", "Twin again"}, {"id", 50}});
    EXPECT_TRUE(book.savedPrints().empty());
    ASSERT_TRUE(book.save());

    QFile file(book.getFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), book.data().dump());
    // Prints worked out afresh from the document must equal those gathered while writing;
    // otherwise comparing the two kinds would report changes that are none.
    const document::PlayPrints whole = document::PlayPrints::ofDocument(book.data());
    for (const qint64 id : {first, second}) {
        ASSERT_TRUE(book.savedPrints().find(id)) << id;
        EXPECT_EQ(book.savedPrints().find(id), whole.find(id));
    }
    EXPECT_FALSE(book.savedPrints().find(50));
    EXPECT_FALSE(whole.find(50));

    // Copied by value, because the next save replaces the prints these are compared with.
    const auto before = *book.savedPrints().find(first);
    const auto untouched = *book.savedPrints().find(second);
    (*book.getPlay(first))["players"][0]["x"] = 0.5;
    // Edits after the save are not in its prints until the next one.
    EXPECT_EQ(*book.savedPrints().find(first), before);
    ASSERT_TRUE(book.save());
    EXPECT_NE(*book.savedPrints().find(first), before);
    // The second save rewrites the whole file, yet a play that was not edited keeps its print.
    EXPECT_EQ(*book.savedPrints().find(second), untouched);
}
