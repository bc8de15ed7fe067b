/*
 * Checks that reading the editor's settings also heals them: each value lives in its own small
 * text file under settings/, and readSettings both returns the values and writes back a default
 * where a file is absent or unusable. The tests therefore compare the returned struct and the file
 * contents.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "scenes/editor/settings_values.h"
#include "storage/file_manager.h"

namespace {

struct SettingsValuesTest : ::testing::Test {
    QTemporaryDir documents;
    AppConfig config;
    std::unique_ptr<FileManager> files;

    // The order matters: the file manager is built from a config that already names the temporary
    // directory, and the folders must exist before write(), since QFile creates no directories.
    void SetUp() override {
        config.documentsDirectory = documents.path();
        files = std::make_unique<FileManager>(config);
        files->createDefaultDirectories();
    }
    void write(const char* name, const char* text) {
        QFile file(documents.filePath(QStringLiteral("settings/") + QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // The marker text tells an absent file from an empty one.
    QByteArray read(const char* name) {
        QFile file(documents.filePath(QStringLiteral("settings/") + QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

}  // namespace

TEST_F(SettingsValuesTest, AFirstStartWritesEveryDefault) {
    const EditorSettingsValues editor = editor_settings::readSettings(*files);
    EXPECT_EQ(read("chalkSize.txt"), "5");
    EXPECT_EQ(read("chalkColor.txt"), "1");
    EXPECT_EQ(read("sharingSetting.txt"), "email");
    EXPECT_EQ(read("colorSetting.txt"), "true");
    EXPECT_EQ(read("animationSetting.txt"), "true");
    EXPECT_EQ(read("animationSpeed.txt"), "0.5");
    EXPECT_DOUBLE_EQ(editor.chalkSize, 5);
    EXPECT_EQ(editor.chalkColor, 1);
    EXPECT_EQ(editor.sharingValue, QStringLiteral("email"));
    EXPECT_TRUE(editor.exportGreyscale);
    EXPECT_TRUE(editor.showRoutes);
    EXPECT_DOUBLE_EQ(editor.animationSpeed, 0.5);
}

// Usable values pass through: "9", "photo" and "false". The word "zero" is no number and falls
// back to 1, and a speed of 0 falls back to 0.5. The older word "color" turns into "false", since
// the file records whether to export in greyscale.
TEST_F(SettingsValuesTest, StoredValuesAreReadAndOldOrBrokenOnesRepaired) {
    write("chalkSize.txt", "9");
    write("chalkColor.txt", "zero");
    write("sharingSetting.txt", "photo");
    write("colorSetting.txt", "color");
    write("animationSetting.txt", "false");
    write("animationSpeed.txt", "0");
    EditorSettingsValues editor = editor_settings::readSettings(*files);
    EXPECT_DOUBLE_EQ(editor.chalkSize, 9);
    EXPECT_EQ(editor.chalkColor, 1);
    EXPECT_EQ(read("chalkColor.txt"), "1");
    EXPECT_EQ(editor.sharingValue, QStringLiteral("photo"));
    EXPECT_FALSE(editor.exportGreyscale);
    EXPECT_EQ(read("colorSetting.txt"), "false");
    EXPECT_FALSE(editor.showRoutes);
    EXPECT_DOUBLE_EQ(editor.animationSpeed, 0.5);
    EXPECT_EQ(read("animationSpeed.txt"), "0.5");

    // The counterpart word: "bandw" becomes "true".
    write("colorSetting.txt", "bandw");
    editor = editor_settings::readSettings(*files);
    EXPECT_EQ(read("colorSetting.txt"), "true");
    EXPECT_TRUE(editor.exportGreyscale);
}
