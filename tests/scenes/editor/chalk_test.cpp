/*
 * Tests drawing with chalk over the play editor, from opening the bar to removing the strokes.
 * Each test opens an editor, opens the chalk bar through the options panel and drags a finger in
 * virtual time. It then reads the strokes the Chalk feature holds, the lines on its layer and the
 * setting files it writes. The bar has to be open before a drag draws, and the tests also cover
 * what it does to the tools and to touching players.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "field_fixture.h"
#include "platform/display.h"
#include "scenes/editor/chalk.h"
#include "scenes/editor/field.h"

namespace {

struct ChalkTest : FieldTest {
    Chalk& chalk() const { return feature<Chalk>(); }

    // Needs an open editor whose options panel is closed, because the first tap toggles that panel
    // and the chalk button is tapped inside it. Each advance lets the panel or bar finish moving
    // before the next touch.
    void openBar() {
        tap(QStringLiteral("optionsButton"));
        timeline.advance(250);
        tap(QStringLiteral("chalkB"));
        timeline.advance(250);
    }
    // Returns a marker instead of an empty array when the file cannot be opened, so that a setting
    // that was not written differs from one written empty.
    QByteArray setting(const char* name) const {
        QFile file(documents.filePath(QStringLiteral("settings/") + QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Null while there are no strokes, since back() on an empty list is undefined. Callers check
    // for a stroke before they use the result.
    const platform::Line* lastLine() const {
        return chalk().strokes().empty() ? nullptr : chalk().strokes().back().line.data();
    }
};

}  // namespace

TEST_F(ChalkTest, TheBarTakesTheToolsPlaceAndKeepsPlayersUntouchable) {
    open();
    FieldPlayer* qb = place("QB", "offense", 500, 400);
    openBar();
    EXPECT_TRUE(chalk().isBarOpen());
    EXPECT_TRUE(chalk().chalkMode());
    EXPECT_TRUE(switchNamed(QStringLiteral("chalkPencilB"))->isOn());
    EXPECT_FALSE(control(QStringLiteral("normalLineB"))->isVisible());
    EXPECT_FALSE(control(QStringLiteral("trash"))->isVisible());
    EXPECT_FALSE(editor()->touchPlayers());
    // Closing a panel while the bar is open leaves players untouchable.
    tap(900, 300);
    EXPECT_FALSE(editor()->touchPlayers());
    // Dragging over a player draws instead of moving it.
    const QPointF at(qb->x(), qb->y());
    // The start was copied before the drag, so equal positions afterwards mean that the player did
    // not follow the finger.
    drag({{at.x(), at.y()}, {at.x() + 40, at.y()}, {at.x() + 80, at.y()}, {at.x() + 120, at.y()}});
    EXPECT_EQ(QPointF(qb->x(), qb->y()), at);
    EXPECT_EQ(chalk().strokes().size(), 1u);

    tap(QStringLiteral("chalkCloseB"));
    timeline.advance(250);
    EXPECT_FALSE(chalk().isBarOpen());
    // The bar's controls must also stop taking touches, or they would catch taps meant for the
    // tools that came back.
    EXPECT_FALSE(control(QStringLiteral("chalkPencilB"))->receivesTouches());
    EXPECT_TRUE(control(QStringLiteral("normalLineB"))->isVisible());
    EXPECT_TRUE(editor()->touchPlayers());
    // The strokes stay after the bar closed, and a drag on the field draws no more.
    drag({{300, 300}, {340, 300}, {380, 300}, {420, 300}});
    EXPECT_EQ(chalk().strokes().size(), 1u);
}

// A point is kept when it lies more than 3 units from the last kept one. In the last row 403 is
// dropped, 406 is 6 away from 400 and stays, and 410 and 420 follow, which makes 4. Measured from
// the previous touch, 406 would be dropped too. The few-units row keeps 2 points, too few for a
// stroke. Points at y 47 and 705 are past the field's edges, while 60 and 690 still count.
TEST_F(ChalkTest, OnlyAStrokeOfThreePointsOrMoreOnTheFieldLeavesALine) {
    open();
    openBar();
    const struct {
        const char* what;
        std::vector<QPointF> points;
        int pointsDrawn;  // 0: no stroke
    } cases[] = {
        {"a tap", {{400, 300}}, 0},
        {"a few units", {{400, 300}, {402, 300}, {404, 301}, {405, 301}}, 0},
        {"two points", {{400, 300}, {410, 300}}, 0},
        {"three points", {{400, 300}, {410, 300}, {420, 300}}, 3},
        {"started on the top bar", {{400, 30}, {400, 100}, {400, 200}, {400, 300}}, 0},
        {"into the top area", {{400, 200}, {400, 100}, {400, 60}, {400, 47}, {400, 20}}, 3},
        {"into the bottom bar", {{600, 500}, {600, 600}, {600, 690}, {600, 705}, {600, 740}}, 3},
        {"steps of 3 units or less",
         {{400, 300}, {403, 300}, {406, 300}, {410, 300}, {420, 300}},
         4},
    };
    for (const auto& c : cases) {
        // Starts each row without strokes, so that the expected size of 1 refers to this drag
        // alone.
        chalk().clearStrokes();
        drag(c.points);
        if (c.pointsDrawn == 0) {
            EXPECT_TRUE(chalk().strokes().empty()) << c.what;
            continue;
        }
        EXPECT_EQ(chalk().strokes().size(), 1u) << c.what;
        // The EXPECT above does not stop the test, and lastLine() would be null on the next line.
        if (chalk().strokes().empty()) continue;
        EXPECT_EQ(lastLine()->numPoints(), c.pointsDrawn) << c.what;
    }
}

TEST_F(ChalkTest, ColourAndWidthAreWrittenAndDrawnAndBlackAndWhiteDrawsBlack) {
    open();
    openBar();
    tap(QStringLiteral("chalkSettingB"));
    ASSERT_TRUE(chalk().isSettingsShown());
    tap(QStringLiteral("chalkColor red"));
    EXPECT_EQ(setting("chalkColor.txt"), "4");
    // The thicker outline marks the chosen colour, and the white swatch must have the plain one.
    EXPECT_DOUBLE_EQ(control<platform::Shape>(QStringLiteral("chalkColor red"))->strokeWidth(),
                     Chalk::kChosenOutline);
    EXPECT_DOUBLE_EQ(control<platform::Shape>(QStringLiteral("chalkColor white"))->strokeWidth(),
                     Chalk::kOutline);
    // The slider's track starts at its x: 45 % along it is the value 45.
    const platform::DisplayObject* slider = control(QStringLiteral("chalkSizeSlider"));
    const QPointF start = slider->localToContent({0, 0});
    tap(start.x() + 0.45 * Chalk::kSliderWidth, start.y());
    EXPECT_EQ(setting("chalkSize.txt"), "5.5");
    // Drawing pauses while the settings panel is open; the touch ending on the field closes it.
    drag({{400, 200}, {420, 200}, {440, 200}, {460, 200}});
    EXPECT_TRUE(chalk().strokes().empty());
    EXPECT_FALSE(chalk().isSettingsShown());
    EXPECT_FALSE(switchNamed(QStringLiteral("chalkSettingB"))->isOn());
    // The same drag as before draws now, because the touch that closed the panel used up the first
    // one.
    drag({{400, 200}, {420, 200}, {440, 200}, {460, 200}});
    ASSERT_NE(lastLine(), nullptr);
    EXPECT_EQ(lastLine()->strokeColor(), QColor(204, 36, 24));
    EXPECT_DOUBLE_EQ(lastLine()->strokeWidth(), 5.5);

    // The field's mode is looked at when a stroke is drawn: the next one is dark although red is
    // still the chosen colour.
    feature<EditorField>().setBlackAndWhite(true);
    drag({{400, 300}, {420, 300}, {440, 300}, {460, 300}});
    EXPECT_EQ(lastLine()->strokeColor(), QColor(50, 50, 50));
    // Strokes already drawn keep their colour.
    EXPECT_EQ(chalk().strokes().front().line->strokeColor(), QColor(204, 36, 24));
}

TEST_F(ChalkTest, UndoTakesTheNewestStrokeAndClearTakesAll) {
    open();
    openBar();
    // Each stroke gets a height of its own, so that the y of the last line tells which stroke is
    // left after an undo.
    for (double y : {200.0, 300.0, 400.0}) drag({{300, y}, {340, y}, {380, y}, {420, y}});
    ASSERT_EQ(chalk().strokes().size(), 3u);
    tap(QStringLiteral("chalkUndoB"));
    ASSERT_EQ(chalk().strokes().size(), 2u);
    EXPECT_DOUBLE_EQ(lastLine()->y(), 300);
    // Counted on the layer too, since a stroke taken off the list alone would stay visible.
    EXPECT_EQ(editor()->layer(EditorLayer::chalkDrawings)->numChildren(), 2);
    tap(QStringLiteral("chalkClearB"));
    EXPECT_TRUE(chalk().strokes().empty());
    EXPECT_EQ(editor()->layer(EditorLayer::chalkDrawings)->numChildren(), 0);
    // Undo with nothing left to take must do nothing.
    tap(QStringLiteral("chalkUndoB"));
    EXPECT_TRUE(chalk().strokes().empty());
}

TEST_F(ChalkTest, OpeningAMenuClosesTheBar) {
    open();
    for (const char* menu : {"optionsButton", "mainMenuOptions"}) {
        openBar();
        tap(QStringLiteral("chalkSettingB"));
        ASSERT_TRUE(chalk().isBarOpen());
        tap(QString::fromLatin1(menu));
        EXPECT_FALSE(chalk().isBarOpen()) << menu;
        EXPECT_FALSE(chalk().chalkMode()) << menu;
        EXPECT_FALSE(chalk().isSettingsShown()) << menu;
        // Closes the menu again, so that the tap on optionsButton at the start of openBar() opens
        // the panel in the next round.
        tap(QString::fromLatin1(menu));
        timeline.advance(250);
    }
    // The chalk button closes an open bar again.
    openBar();
    tap(QStringLiteral("optionsButton"));
    timeline.advance(250);
    EXPECT_FALSE(chalk().isBarOpen());
}

TEST_F(ChalkTest, ChalkCanBeDrawnInAReadOnlyPlaybookAndTheToolsStay) {
    open();
    editor()->setEditable(false);
    openBar();
    // In an editable playbook the open bar hides this tool, as the first test shows.
    EXPECT_TRUE(control(QStringLiteral("normalLineB"))->isVisible());
    drag({{300, 300}, {340, 300}, {380, 300}, {420, 300}});
    EXPECT_EQ(chalk().strokes().size(), 1u);
    // Drawing chalk must not count as changing the playbook, which would bring up the read-only
    // warning.
    EXPECT_TRUE(alerts.shown().empty());
}
