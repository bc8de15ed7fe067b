/*
 * Tests the handling of the documents directory: clearing leftovers at start, moving old setting
 * files from the root into "settings", and saving and loading single values as text files. The
 * fixture points a loaded configuration at a temporary directory and builds the FileManager from
 * it, so every path in the tests stays inside that directory. The last test limits the file size
 * to see that a move or save that cannot finish keeps the stored value.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "storage/file_manager.h"
#include "support/file_size_limit.h"

class FileManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory has to be in the overrides before the configuration is loaded, and the
        // manager is built last because it takes the finished configuration. That late
        // construction is why it is held in an optional.
        app_config::Overrides overrides;
        overrides.documentsDirectory = dir.path();
        config = app_config::load(overrides);
        files.emplace(config);
    }
    void write(const QString& name, const QByteArray& bytes = "x") {
        QFile file(dir.filePath(name));
        // A failed assertion here leaves this helper but not the test that called it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    bool exists(const QString& name) const { return QFile::exists(dir.filePath(name)); }

    QTemporaryDir dir;
    AppConfig config;
    std::optional<FileManager> files;
};

TEST_F(FileManagerTest, CleanupRemovesTemporaryFilesAndMovesOldSettings) {
    write(QStringLiteral("debugPB.vpb"));
    write(QStringLiteral("debugSB.vpb"));
    // This playbook file is not on the list of temporary files, so it survives the cleanup that
    // removes the two debug files with the same ending.
    write(QStringLiteral("Week 1.vpb"));
    write(QStringLiteral("animationSpeed.txt"), "0.7");
    write(QStringLiteral("layoutBackground.txt"));
    write(QStringLiteral("Run_Game.json"), "{}");
    files->cleanupDocumentsDirectory();
    EXPECT_FALSE(exists(QStringLiteral("debugPB.vpb")));
    EXPECT_FALSE(exists(QStringLiteral("debugSB.vpb")));
    EXPECT_FALSE(exists(QStringLiteral("animationSpeed.txt")));
    EXPECT_EQ(files->loadValue(QStringLiteral("animationSpeed.txt")), Json("0.7"));
    EXPECT_FALSE(exists(QStringLiteral("layoutBackground.txt")));
    // A deprecated file is deleted outright and not moved like animationSpeed.txt.
    EXPECT_FALSE(exists(QStringLiteral("settings/layoutBackground.txt")));
    EXPECT_TRUE(files->hasSqlitePlaybooks());
    EXPECT_EQ(files->getSqlitePlaybooksList(), QStringList{QStringLiteral("Week 1.vpb")});

    QFile::remove(dir.filePath(QStringLiteral("Week 1.vpb")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("invalid")));
    // With the last playbook database gone, an unrelated directory must not be taken for one.
    EXPECT_FALSE(files->hasSqlitePlaybooks());
}

TEST_F(FileManagerTest, CleanupRemovesDownloadsAStoppedSyncLeftUnplaced) {
    write(QStringLiteral(".download-a1B2c3"), "{\"name\":\"Half");
    // Without the leading dot the name is an ordinary document and must stay.
    write(QStringLiteral("download-kept.json"), "{}");
    write(QStringLiteral("Week_1.json"), "{}");
    files->cleanupDocumentsDirectory();
    EXPECT_FALSE(exists(QStringLiteral(".download-a1B2c3")));
    EXPECT_TRUE(exists(QStringLiteral("download-kept.json")));
    EXPECT_TRUE(exists(QStringLiteral("Week_1.json")));
}

TEST_F(FileManagerTest, SettingValuesRoundTripAsTheirTexts) {
    files->createDefaultDirectories();
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("invalid"))).isDir());
    // Each case holds the value saved, the bytes expected on disk and the value read back. The
    // file keeps no type: exactly "true" and "false" return as booleans, even when saved as text,
    // and numbers return as text. One third is written with 14 digits after the point.
    const std::tuple<Json, QByteArray, Json> cases[] = {
        {Json(true), "true", Json(true)},
        {Json(false), "false", Json(false)},
        {Json("true"), "true", Json(true)},
        {Json("True"), "True", Json("True")},
        {Json(0.5), "0.5", Json("0.5")},
        {Json(5), "5", Json("5")},
        {Json(1.0 / 3), "0.33333333333333", Json("0.33333333333333")},
        {Json(""), "", Json("")},
    };
    for (const auto& [value, written, read] : cases) {
        files->saveValue(QStringLiteral("key.txt"), value);
        QFile file(dir.filePath(QStringLiteral("settings/key.txt")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), written) << value.dump();
        EXPECT_EQ(files->loadValue(QStringLiteral("key.txt")), read) << value.dump();
    }
    // A missing file gives no value, which differs from the empty text an empty file gives.
    EXPECT_EQ(files->loadValue(QStringLiteral("missing.txt")), std::nullopt);

    // The third argument places the file in the root of the documents directory instead of
    // "settings".
    files->saveValue(QStringLiteral("Dive_Notes.txt"), Json("note"), true);
    EXPECT_TRUE(exists(QStringLiteral("Dive_Notes.txt")));
}

TEST_F(FileManagerTest, LoadValueMovesAValueLeftInTheRoot) {
    files->createDefaultDirectories();
    write(QStringLiteral("hide_signup_message"), "true");
    EXPECT_EQ(files->loadValue(QStringLiteral("hide_signup_message")), Json(true));
    EXPECT_FALSE(exists(QStringLiteral("hide_signup_message")));
    EXPECT_TRUE(exists(QStringLiteral("settings/hide_signup_message")));
}

TEST_F(FileManagerTest, AMoveThatCannotBeWrittenKeepsTheCopyInSettings) {
    files->createDefaultDirectories();
    write(QStringLiteral("settings/animationSpeed.txt"), "0.7");
    // At 8192 bytes this value is twice the limit set below, so its move must fail part way.
    write(QStringLiteral("animationSpeed.txt"), QByteArray(8192, '5'));
    {
        const FileSizeLimit full(4096);
        files->cleanupDocumentsDirectory();
        // Both copies exist at this point, and the one in "settings" answers as long as the move
        // cannot complete.
        EXPECT_EQ(files->loadValue(QStringLiteral("animationSpeed.txt")), Json("0.7"));
        // A value that does not fit leaves the stored one whole, too.
        files->saveValue(QStringLiteral("animationSpeed.txt"), Json(std::string(8192, '6')));
    }
    QFile kept(dir.filePath(QStringLiteral("settings/animationSpeed.txt")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("0.7"));
    EXPECT_TRUE(exists(QStringLiteral("animationSpeed.txt")));  // tried again later

    // With room on the disk the move completes.
    files->cleanupDocumentsDirectory();
    // Once moved, the value from the root replaces the 0.7 stored before.
    EXPECT_EQ(files->loadValue(QStringLiteral("animationSpeed.txt")), Json(std::string(8192, '5')));
    EXPECT_FALSE(exists(QStringLiteral("animationSpeed.txt")));
}
