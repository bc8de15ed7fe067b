/*
 * Operates the settings window by touch and follows each choice to three places: the check mark in
 * the dumped state, the values in memory and the text file under settings/. The window is reached
 * through the options menu, so openWindow() has to come after open(). Choices of the user are
 * written at once, whereas values that belong to a loaded play change only what is in memory. Rows
 * further down the list have to be scrolled into view before they can be tapped.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "editor_fixture.h"
#include "platform/controls.h"
#include "scenes/editor/field.h"
#include "scenes/editor/play_records.h"
#include "scenes/editor/settings_values.h"
#include "scenes/editor/settings_window.h"
#include "storage/file_manager.h"

namespace {

struct SettingsWindowTest : EditorTest {
    SettingsWindow& window() const { return feature<SettingsWindow>(); }
    const EditorSettingsValues& values() const { return feature<SettingsValues>().values(); }

    // Goes the user's way through the menu, so a playbook that refuses changes is caught here as
    // well. The waits give the menu and then the window time to appear.
    void openWindow() {
        tap(QStringLiteral("optionsButton"));
        timeline.advance(250);
        tap(QStringLiteral("settingsB"));
        timeline.advance(250);
    }
    // A row or control as a script finds it: shown, by its label.
    void tapLabel(const char* label) {
        const std::optional<platform::Control> found =
            platform::findControl(stage, QString::fromUtf8(label));
        // A failed assertion leaves only this helper, not the test that called it; the label in
        // the message tells which row was missing.
        ASSERT_TRUE(found.has_value()) << label;
        tap(found->bounds.center().x(), found->bounds.center().y());
        timeline.advance(20);
    }
    QByteArray setting(const char* name) const {
        QFile file(documents.filePath(QStringLiteral("settings/") + QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Maps each section of the window to the id of its checked row, which differs from the label:
    // "ec" is the row labelled Email Client.
    Json checked() const { return editor()->dumpState()["settingsWindow"]["checked"]; }
};

}  // namespace

TEST_F(SettingsWindowTest, EachRowMovesItsCheckMarkWritesItsFileAndReadsItBack) {
    open();
    openWindow();
    ASSERT_TRUE(window().isOpen());
    EXPECT_FALSE(editor()->touchPlayers());
    EXPECT_EQ(
        checked(),
        (Json{{"sharing", "ec"}, {"colour", "b&w"}, {"routes", "sr"}, {"background", "default"}}));
    // The first three rows leave the defaults and the last three return to them, so every tap
    // changes something and a row that does nothing is noticed. Choosing Color writes "false"
    // because the file answers whether the export is greyscale.
    const struct {
        const char* label;
        const char* file;
        const char* written;
        const char* section;
        const char* row;
    } rows[] = {
        {"Photo Gallery", "sharingSetting.txt", "photo", "sharing", "pg"},
        {"Color", "colorSetting.txt", "false", "colour", "color"},
        {"Hide Routes", "animationSetting.txt", "false", "routes", "hr"},
        {"Email Client", "sharingSetting.txt", "email", "sharing", "ec"},
        {"Black & White", "colorSetting.txt", "true", "colour", "b&w"},
        {"Show Routes", "animationSetting.txt", "true", "routes", "sr"},
    };
    for (const auto& row : rows) {
        tapLabel(row.label);
        EXPECT_EQ(setting(row.file), row.written) << row.label;
        EXPECT_EQ(checked()[row.section], row.row) << row.label;
    }
    // Moves all three sections off their defaults again, so the values read below cannot be mere
    // leftovers of the start.
    tapLabel("Photo Gallery");
    tapLabel("Color");
    tapLabel("Hide Routes");
    EXPECT_EQ(values().sharingValue, QStringLiteral("photo"));
    EXPECT_FALSE(values().exportGreyscale);
    EXPECT_FALSE(values().showRoutes);
    // Only the check mark of the chosen row shows.
    EXPECT_EQ(named(QStringLiteral("checkMark")).size(), 3u);

    tap(QStringLiteral("settingsDoneB"));
    timeline.advance(300);
    EXPECT_FALSE(window().isOpen());
    EXPECT_TRUE(editor()->touchPlayers());
    EXPECT_FALSE(control(QStringLiteral("settingsWindow"))->isVisible());
}

TEST_F(SettingsWindowTest, AChoiceThatCannotBeWrittenDoesNotTakeEffect) {
    open();
    openWindow();
    // A directory where the file would be: the write fails, the file reads as before.
    QFile::remove(documents.filePath(QStringLiteral("settings/colorSetting.txt")));
    // The file had to be removed first, as a directory cannot be made where a file stands. With
    // the directory there, opening the path for writing fails, and both the value and the check
    // mark must stay on black and white.
    ASSERT_TRUE(QDir(documents.path()).mkpath(QStringLiteral("settings/colorSetting.txt")));
    tapLabel("Color");
    EXPECT_TRUE(values().exportGreyscale);
    EXPECT_EQ(checked()["colour"], "b&w");
}

TEST_F(SettingsWindowTest, ABackgroundRowChangesTheFieldAtOnceAndWritesNoFile) {
    open();
    openWindow();
    // Taken before any touch, so a file added for the background would show up in the comparison
    // at the end.
    const QStringList before = QDir(documents.filePath(QStringLiteral("settings"))).entryList();
    // The backgrounds are further down: the list scrolls, and a finger that moved is no choice.
    platform::widgets::TableView* list = window().list();
    const QRectF bounds = list->contentBounds();
    const double x = bounds.center().x();
    stage.touches().began(1, x, bounds.bottom() - 20, timeline.now());
    // The finger travels up in steps of 30 units, 16 ms apart, like a real scroll, and is lifted
    // over the list. The unchanged check marks afterwards prove that lifting it chose no row.
    for (double y = bounds.bottom() - 30; y > bounds.top() + 40; y -= 30) {
        timeline.advance(16);
        stage.touches().moved(1, x, y, timeline.now());
    }
    timeline.advance(200);
    stage.touches().ended(1, x, bounds.top() + 40, timeline.now());
    // Lets the list come to rest, since tapLabel() taps where the row is at that moment.
    timeline.advance(1500);
    EXPECT_GT(list->scrollY(), 300);
    EXPECT_EQ(
        checked(),
        (Json{{"sharing", "ec"}, {"colour", "b&w"}, {"routes", "sr"}, {"background", "default"}}));
    tapLabel("Field (Pass)");
    EXPECT_EQ(feature<EditorField>().layoutValue(), QStringLiteral("field_pass"));
    EXPECT_EQ(checked()["background"], "field_pass");
    EXPECT_EQ(QDir(documents.filePath(QStringLiteral("settings"))).entryList(), before);
}

// The slider shows hundredths of the speed, so the default 0.5 stands at 50. A tap a quarter of
// the way along its width gives 0.25.
TEST_F(SettingsWindowTest, TheSpeedSliderWritesTheSpeedAndZeroCountsAsMissingNextTime) {
    open();
    openWindow();
    // The speed section lies below the first view of the list.
    window().list()->scrollToIndex(window().list()->rowById(QStringLiteral("speed"))->index());
    const platform::DisplayObject* slider = control(QStringLiteral("animationSpeedSlider"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(editor()->dumpState()["settingsWindow"]["speedSlider"], 50);
    const QPointF start = slider->localToContent({0, 0});
    // The slider's length, derived from the list's width; the tap position is right only while the
    // window keeps the same margin of 120.
    const double width = SettingsWindow::kListWidth - 120;
    tap(start.x() + 0.25 * width, start.y());
    EXPECT_EQ(setting("animationSpeed.txt"), "0.25");
    EXPECT_DOUBLE_EQ(values().animationSpeed, 0.25);
    // Dragged past its left end: 0.
    stage.touches().began(1, start.x() + 0.25 * width, start.y(), timeline.now());
    timeline.advance(16);
    // The finger ends 40 units left of the slider's start, and the speed stops at 0 instead of
    // going negative.
    stage.touches().moved(1, start.x() - 40, start.y(), timeline.now());
    stage.touches().ended(1, start.x() - 40, start.y(), timeline.now());
    // This has to be checked before the next line, because readSettings replaces the stored 0 with
    // 0.5 in the file as well.
    EXPECT_EQ(setting("animationSpeed.txt"), "0");
    EXPECT_DOUBLE_EQ(editor_settings::readSettings(storage->files).animationSpeed, 0.5);
    EXPECT_EQ(setting("animationSpeed.txt"), "0.5");
}

// Values set for a play win over the user's choice in memory but leave the files alone: routes
// show although the file still says "false", and the speed is 0.8 while the file keeps "0.5".
TEST_F(SettingsWindowTest, APlaysOwnValuesApplyWhileItIsOnTheField) {
    open();
    openWindow();
    tapLabel("Hide Routes");
    // A play saved with routes shown and its own speed is loaded.
    feature<SettingsValues>().setPlayValues(0.8, true);
    EXPECT_TRUE(values().showRoutes);
    EXPECT_DOUBLE_EQ(values().animationSpeed, 0.8);
    EXPECT_EQ(setting("animationSetting.txt"), "false");
    EXPECT_EQ(setting("animationSpeed.txt"), "0.5");
}

TEST_F(SettingsWindowTest, APlaySavedWithRoutesShownShowsThemAgainWhenLoaded) {
    open();
    PlayRecords& records = feature<PlayRecords>();
    ASSERT_TRUE(records.savePlay(QStringLiteral("Sweep")));
    // The id is taken after saving, so the same play can be loaded again once the setting was
    // changed.
    const std::optional<qint64> id = editor()->currentPlay().id;
    openWindow();
    tapLabel("Hide Routes");
    tap(QStringLiteral("settingsDoneB"));
    EXPECT_FALSE(values().showRoutes);
    // Loading brings back the state saved with the play, here routes shown, without touching the
    // user's stored choice to hide them.
    records.loadPlay(id);
    EXPECT_TRUE(values().showRoutes);
    EXPECT_EQ(setting("animationSetting.txt"), "false");
}

// The same taps as usual lead to an alert instead of the window.
TEST_F(SettingsWindowTest, AReadOnlyPlaybookKeepsTheWindowClosed) {
    open();
    editor()->setEditable(false);
    openWindow();
    EXPECT_FALSE(window().isOpen());
    ASSERT_NE(alerts.current(), nullptr);
    EXPECT_EQ(alerts.current()->title, QStringLiteral("Read-Only PlayBook"));
}
