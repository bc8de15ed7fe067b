#include <gtest/gtest.h>

#include <QPointer>

#include "platform/controls.h"
#include "platform/stage.h"
#include "platform/widgets/button.h"
#include "platform/widgets/table_view.h"
#include "ui/widget_theme_vantrel.h"

using namespace platform;
using platform::widgets::Button;
using platform::widgets::TableRow;
using platform::widgets::TableRowEvent;
using platform::widgets::TableView;
using Phase = platform::widgets::TableRowEvent::Phase;

namespace {

constexpr double kLeft = 100;
constexpr double kTop = 100;
constexpr double kFrameMs = 1000.0 / runtime::Timeline::kFramesPerSecond;
const QString kMask = QStringLiteral("images/ui/tables/mask-300x400.png");

struct Event {
    Phase phase;
    QString id;
    bool operator==(const Event&) const = default;
};

struct TableViewTest : ::testing::Test {
    runtime::Timeline timeline;
    Stage stage{timeline};
    std::vector<Event> events;
    int renders = 0;
    TableView* view = nullptr;

    TableViewTest() {
        stage.setWidgetTheme(widget_theme_vantrel::theme());
        view = make({});
    }

    TableView* make(const QString& maskFile) {
        return new TableView({.parent = stage.root(),
                              .left = kLeft,
                              .top = kTop,
                              .width = 300,
                              .height = 400,
                              .maskFile = maskFile,
                              .onRowRender =
                                  [this](TableRow& row) {
                                      ++renders;
                                      display::newText(&row, {.text = row.title(),
                                                              .x = 150,
                                                              .y = row.rowHeight() / 2,
                                                              .fontSize = 16,
                                                              .bold = true});
                                  },
                              .onRowTouch =
                                  [this](TableRowEvent& event) {
                                      events.push_back({event.phase, event.id});
                                  }});
    }

    // A category row of 32 and `plays` rows of 64 under it: ids "c", "1", "2", …
    void fill(int plays) {
        view->insertRow({.id = QStringLiteral("c"),
                         .height = 32,
                         .isCategory = true,
                         .title = QStringLiteral("On Device")});
        for (int i = 1; i <= plays; ++i)
            view->insertRow({.id = QString::number(i),
                             .height = 64,
                             .title = QStringLiteral("Play %1").arg(i)});
    }
    // The centre of a row on the stage as it is drawn now.
    QPointF centre(int index) const { return view->row(index)->contentBounds().center(); }

    // A touch from `from` through `steps` moves of (dx, dy) each, 16 ms apart; it comes up
    // `holdMs` after the last move.
    void touch(QPointF from, int steps, double dx, double dy, double holdMs = 0) {
        auto& touches = stage.touches();
        touches.began(1, from.x(), from.y(), timeline.now());
        QPointF at = from;
        for (int i = 0; i < steps; ++i) {
            timeline.advance(16);
            at += QPointF(dx, dy);
            touches.moved(1, at.x(), at.y(), timeline.now());
        }
        timeline.advance(holdMs);
        touches.ended(1, at.x(), at.y(), timeline.now());
    }
    void tapAt(QPointF at) { touch(at, 0, 0, 0, 50); }
    void settle() { timeline.advance(2000); }
};

}  // namespace

TEST_F(TableViewTest, RowsStackTopToBottomAndAreDrawnWhenTheyComeIntoView) {
    fill(20);  // 32 + 20 × 64 = 1312 units
    ASSERT_EQ(view->numRows(), 21);
    EXPECT_EQ(view->contentHeight(), 1312);
    EXPECT_EQ(view->maxScroll(), 912);
    const struct {
        int index;
        double top;
        bool shown;
    } cases[] = {{0, 0, true}, {1, 32, true}, {6, 352, true}, {7, 416, false}, {20, 1248, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(view->row(c.index)->top(), c.top) << c.index;
        EXPECT_EQ(view->row(c.index)->isVisible(), c.shown) << c.index;
        EXPECT_EQ(view->row(c.index)->isRendered(), c.shown) << c.index;
    }
    EXPECT_EQ(renders, 7);
    EXPECT_EQ(view->row(3)->contentBounds(), QRectF(kLeft, kTop + 160, 300, 64));

    view->scrollToIndex(20);  // as far as the list goes: its last row at the bottom
    EXPECT_EQ(view->scrollY(), 912);
    EXPECT_FALSE(view->row(0)->isVisible());
    EXPECT_TRUE(view->row(20)->isVisible());
    EXPECT_EQ(view->row(20)->contentBounds().bottom(), kTop + 400);
    view->scrollToY(-50);
    EXPECT_EQ(view->scrollY(), 0);
    // Rows 0–6 drawn at first, 14–20 at the end; the ones skipped over never, none twice.
    EXPECT_EQ(renders, 14);
    EXPECT_FALSE(view->row(10)->isRendered());
    EXPECT_EQ(view->rowById(QStringLiteral("4")), view->row(4));
    EXPECT_EQ(view->rowAt({kLeft + 10, kTop + 40}), view->row(1));
    EXPECT_EQ(view->rowAt({kLeft + 10, kTop + 20}), view->row(0));
}

TEST_F(TableViewTest, ATouchThatStaysWithinFiveUnitsTapsItsRowOneThatMovesFartherDoesNot) {
    fill(20);
    const struct {
        double dx, dy;
        std::vector<Phase> phases;
        double scrolled;
    } cases[] = {
        {0, 0, {Phase::press, Phase::unpress, Phase::tap}, 0},
        {5, -5, {Phase::press, Phase::unpress, Phase::tap}, 0},
        {6, 0, {Phase::press, Phase::unpress}, 0},   // sideways, too short for a swipe
        {0, -6, {Phase::press, Phase::unpress}, 6},  // scrolls instead
        {-30, 4, {Phase::press, Phase::unpress, Phase::swipeLeft}, 0},
        {30, -4, {Phase::press, Phase::unpress, Phase::swipeRight}, 0},
        {12, -30, {Phase::press, Phase::unpress}, 30},  // more up than sideways: a scroll
    };
    for (const auto& c : cases) {
        events.clear();
        view->scrollToY(0);
        // In three moves, held still before coming up so that the list does not glide on.
        touch(centre(2), 3, c.dx / 3, c.dy / 3, 500);
        std::vector<Event> expected;
        for (Phase phase : c.phases) expected.push_back({phase, QStringLiteral("2")});
        EXPECT_EQ(events, expected) << c.dx << "," << c.dy;
        EXPECT_NEAR(view->scrollY(), c.scrolled, 0.5) << c.dx << "," << c.dy;
        settle();
    }
    // A touch that wanders off and comes back is no tap.
    events.clear();
    auto& touches = stage.touches();
    const QPointF at = centre(2);
    touches.began(1, at.x(), at.y(), 0);
    touches.moved(1, at.x() + 20, at.y(), 16);
    touches.ended(1, at.x(), at.y(), 32);
    EXPECT_EQ(std::count(events.begin(), events.end(), Event{Phase::tap, QStringLiteral("2")}), 0);
}

TEST_F(TableViewTest, RowsAndCategoryRowsShowTheSkinColoursWhilePressed) {
    fill(3);
    view->insertRow({.id = QStringLiteral("x"),
                     .title = QStringLiteral("Current"),
                     .color = rgba(1, 0.6274509803921569, 0)});
    TableRow* category = view->row(0);
    TableRow* play = view->row(1);
    EXPECT_EQ(category->backgroundColor(), rgba(0, 0, 0));
    EXPECT_EQ(play->backgroundColor().alpha(), 0);
    EXPECT_EQ(view->row(4)->backgroundColor(), rgba(1, 0.6274509803921569, 0));

    auto& touches = stage.touches();
    for (auto [row, pressed] : {std::pair{category, rgba(0.96, 0.96, 0.96, 0.2)},
                                std::pair{play, rgba(1, 0.6274509803921569, 0)}}) {
        const QPointF at = row->contentBounds().center();
        touches.began(1, at.x(), at.y(), timeline.now());
        EXPECT_TRUE(row->isPressed());
        EXPECT_EQ(row->backgroundColor(), pressed);
        touches.moved(1, at.x(), at.y() - 20, timeline.now() + 16);  // becomes a scroll
        EXPECT_FALSE(row->isPressed());
        touches.ended(1, at.x(), at.y() - 20, timeline.now() + 32);
        settle();
    }
    EXPECT_EQ(category->backgroundColor(), rgba(0, 0, 0));
    EXPECT_EQ(play->backgroundColor().alpha(), 0);
    // The separator runs the whole width along the row's bottom, in black.
    const auto* line = qobject_cast<Shape*>(play->child(1));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->fillColor(), rgba(0, 0, 0));
    EXPECT_EQ(line->contentBounds(), QRectF(kLeft, play->contentBounds().bottom() - 1, 300, 1));
}

TEST_F(TableViewTest, ADragScrollsAFlingGlidesOnAndAPulledEndSpringsBack) {
    fill(20);
    // The list follows the finger while it is down.
    auto& touches = stage.touches();
    touches.began(1, 250, 400, 0);
    touches.moved(1, 250, 300, 16);
    EXPECT_EQ(view->scrollY(), 100);
    EXPECT_EQ(view->row(1)->contentBounds().top(), kTop + 32 - 100);
    touches.ended(1, 250, 300, 600);  // held: no glide
    settle();
    EXPECT_EQ(view->scrollY(), 100);

    // A fling upwards glides on after the finger comes up and eases to a stop.
    touch({250, 400}, 3, 0, -20);  // 20 units in 16 ms: 1250 units per second
    const double released = view->scrollY();
    EXPECT_EQ(released, 160);
    timeline.advance(5 * kFrameMs);
    const double early = view->scrollY();
    EXPECT_GT(early, released);
    EXPECT_TRUE(view->isScrolling());
    settle();
    EXPECT_FALSE(view->isScrolling());
    EXPECT_NEAR(view->scrollY(), 160 + 1250 * TableView::kGlideSeconds, 0.5);

    // A hard fling stops at the end; pulling past it follows at half pace and springs back.
    touch({250, 480}, 3, 0, -100);
    settle();
    EXPECT_EQ(view->scrollY(), view->maxScroll());
    touch({250, 200}, 2, 0, -100, 500);
    EXPECT_EQ(view->scrollY(), view->maxScroll() + 100);
    timeline.advance(TableView::kBounceMs + kFrameMs);
    EXPECT_EQ(view->scrollY(), view->maxScroll());
    view->scrollToY(0);
    touch({250, 200}, 2, 0, 100, 500);
    EXPECT_EQ(view->scrollY(), -100);
    settle();
    EXPECT_EQ(view->scrollY(), 0);
}

TEST_F(TableViewTest, ATouchOnAGlidingListStopsItWithoutTappingAndALockedListStaysPut) {
    fill(20);
    touch({250, 400}, 3, 0, -20);
    timeline.advance(3 * kFrameMs);
    ASSERT_TRUE(view->isScrolling());
    events.clear();
    tapAt(centre(3));
    const double stopped = view->scrollY();
    settle();
    EXPECT_EQ(view->scrollY(), stopped);
    EXPECT_TRUE(events.empty());

    view->setLocked(true);
    touch({250, 400}, 3, 0, -40);
    settle();
    EXPECT_EQ(view->scrollY(), stopped);
    tapAt(centre(5));
    EXPECT_EQ(events.back(), (Event{Phase::tap, QStringLiteral("5")}));
    touch(centre(5), 3, -10, 0);
    EXPECT_EQ(events.back(), (Event{Phase::swipeLeft, QStringLiteral("5")}));
    view->setLocked(false);
    touch({250, 400}, 3, 0, -40, 500);
    EXPECT_EQ(view->scrollY(), stopped + 120);
}

TEST_F(TableViewTest, TheDeleteButtonGrowsLocksTheListAndItsReleaseReachesTheListener) {
    fill(5);
    widgets::DeleteButtonOptions options;
    options.rightEdge = 284;
    QPointer<Button> button = view->showDeleteButton(2, options);
    ASSERT_FALSE(button.isNull());
    EXPECT_EQ(view->deleteButtonRow(), view->row(2));
    EXPECT_TRUE(view->isLocked());
    ASSERT_NE(button->label(), nullptr);
    EXPECT_EQ(button->label()->text(), QStringLiteral("Delete"));
    EXPECT_EQ(button->label()->fontSize(), 14);
    const auto width = [&] { return button->contentBounds().width(); };
    const auto right = [&] { return button->contentBounds().right(); };
    const double rowLeft = view->row(2)->contentBounds().left();
    EXPECT_NEAR(width(), 6.8, 0.01);
    EXPECT_NEAR(right() - rowLeft, 284, 0.01);
    timeline.advance(50);
    EXPECT_GT(width(), 6.8);
    EXPECT_LT(width(), 68);
    EXPECT_NEAR(right() - rowLeft, 284, 0.01);
    timeline.advance(60);
    EXPECT_NEAR(width(), 68, 0.01);
    EXPECT_NEAR(button->contentBounds().center().y(), view->row(2)->contentBounds().center().y(),
                0.01);

    // Tapping the button (not the row under it) removes it and tells the listener.
    events.clear();
    tapAt(button->contentBounds().center());
    EXPECT_TRUE(button.isNull());
    EXPECT_EQ(view->deleteButton(), nullptr);
    EXPECT_FALSE(view->isLocked());
    EXPECT_EQ(events, (std::vector<Event>{{Phase::release, QStringLiteral("2")}}));

    // The listener may delete the row in answer; the rows below move up.
    view->deleteRow(2);
    EXPECT_EQ(view->numRows(), 5);
    EXPECT_EQ(view->row(2)->id(), QStringLiteral("3"));
    EXPECT_EQ(view->row(2)->top(), 32 + 64);
}

TEST_F(TableViewTest, HidingTheDeleteButtonShrinksItThenRemovesItAndUnlocks) {
    fill(5);
    view->setLocked(false);
    QPointer<Button> button = view->showDeleteButton(1);
    timeline.advance(200);
    const double right = button->contentBounds().right();
    EXPECT_NEAR(right, kLeft + 300, 0.01);  // at the row's right end by default
    view->hideDeleteButton();
    timeline.advance(50);
    ASSERT_FALSE(button.isNull());
    EXPECT_LT(button->contentBounds().width(), 68);
    EXPECT_NEAR(button->contentBounds().right(), right, 0.01);
    EXPECT_TRUE(view->isLocked());
    timeline.advance(60);
    EXPECT_TRUE(button.isNull());
    EXPECT_FALSE(view->isLocked());

    // Deleting the row that shows a button, or reloading the list, leaves no locked list
    // behind; a reload keeps the button.
    button = view->showDeleteButton(3);
    view->reload();
    EXPECT_FALSE(button.isNull());
    EXPECT_EQ(view->row(3)->children().back(), button.data());
    view->deleteRow(3);
    EXPECT_TRUE(button.isNull());
    EXPECT_FALSE(view->isLocked());
    // A lock of the caller's own is not undone by clearing the list.
    view->setLocked(true);
    view->clear();
    EXPECT_TRUE(view->isLocked());
    EXPECT_EQ(view->numRows(), 0);
}

TEST_F(TableViewTest, ReloadDrawsTheRowsInViewAgainAndClearEmptiesTheList) {
    fill(20);
    view->scrollToY(200);
    ASSERT_EQ(renders, 10);  // rows 0–6 at first, then 7–9
    view->row(4)->params()["selected"] = true;
    view->reload();
    EXPECT_EQ(renders, 10 + 7);  // rows 3–9 are in view
    EXPECT_FALSE(view->row(0)->isRendered());
    // Each drawn row holds its background, its separator and one text: nothing drawn twice.
    EXPECT_EQ(view->row(5)->numChildren(), 3);
    EXPECT_EQ(view->row(4)->params()["selected"], true);

    view->clear();
    EXPECT_EQ(view->numRows(), 0);
    EXPECT_EQ(view->scrollY(), 0);
    EXPECT_EQ(view->content()->numChildren(), 0);
    fill(1);
    EXPECT_TRUE(view->row(1)->isVisible());
}

TEST_F(TableViewTest, ShownRowsAreControlsAndTheMaskHidesRowsAndTouchesOutsideIt) {
    fill(20);
    view->scrollToY(20);  // the category row sits half outside the view's top edge
    const auto names = [&] {
        std::vector<QString> out;
        for (const Control& control : visibleControls(stage)) out.push_back(control.name);
        return out;
    };
    const std::vector<QString> listed = names();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), QStringLiteral("On Device")), 0);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), QStringLiteral("Play 1")), 1);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), QStringLiteral("Play 9")), 0);

    // A scripted tapOn: the control's centre, down and up.
    const std::optional<Control> control = findControl(stage, QStringLiteral("Play 3"));
    ASSERT_TRUE(control.has_value());
    EXPECT_EQ(control->label, QStringLiteral("Play 3"));
    events.clear();
    tapAt(control->bounds.center());
    EXPECT_EQ(events.back(), (Event{Phase::tap, QStringLiteral("3")}));

    // The category row's part above the view is hidden: a touch there does not reach it.
    events.clear();
    tapAt({kLeft + 150, kTop - 5});
    EXPECT_TRUE(events.empty());
    tapAt({kLeft + 150, kTop + 5});
    EXPECT_EQ(events.back(), (Event{Phase::tap, QStringLiteral("c")}));

    // A label given to a row names it in the listing instead of its title.
    view->insertRow({.id = QStringLiteral("n"),
                     .title = QStringLiteral("Dive"),
                     .label = QStringLiteral("row-dive")});
    view->scrollToIndex(view->numRows() - 1);
    EXPECT_TRUE(findControl(stage, QStringLiteral("row-dive")).has_value());
}

TEST_F(TableViewTest, AMaskPictureClipsTheViewToItsLightPart) {
    view->removeSelf();
    view = make(kMask);
    if (stage.pictures().load(kMask).isNull()) GTEST_SKIP() << "the pictures are not built";
    fill(20);
    // The mask's light part is a rectangle with rounded corners 2 units in from its edges.
    const struct {
        double x, y;
        bool shows;
    } cases[] = {{150, 200, true}, {1, 200, false},   {4, 4, false},
                 {12, 4, true},    {298, 398, false}, {150, 397, true}};
    for (const auto& c : cases)
        EXPECT_EQ(view->maskContains({kLeft + c.x, kTop + c.y}), c.shows) << c.x << "," << c.y;

    // What the stage shows: a black category row, a pressed orange row, the rest clear.
    const QColor window(51, 51, 51);  // the dark window the lists lie on
    Shape* backdrop = display::newRect(stage.root(), 512, 384, 1024, 768);
    backdrop->setFillColor(window);
    backdrop->toBack();
    const QPointF pressed = centre(2);
    stage.touches().began(1, pressed.x(), pressed.y(), timeline.now());
    const QImage shot = stage.capture();
    shot.save(QStringLiteral("/tmp/table_view_test.png"));
    EXPECT_EQ(shot.pixelColor(static_cast<int>(kLeft + 280), static_cast<int>(kTop + 16)),
              QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(static_cast<int>(kLeft + 280), static_cast<int>(pressed.y())),
              QColor(255, 160, 0));
    EXPECT_EQ(shot.pixelColor(static_cast<int>(kLeft + 280), static_cast<int>(centre(3).y())),
              window);
    // The separator between two play rows, and the masked-off corner.
    EXPECT_EQ(shot.pixelColor(static_cast<int>(kLeft + 280), static_cast<int>(kTop + 32 + 63)),
              QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(static_cast<int>(kLeft + 1), static_cast<int>(kTop + 16)), window);
    stage.touches().cancelled(1, pressed.x(), pressed.y(), timeline.now());
}
