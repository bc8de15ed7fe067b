/*
 * Sends synthetic Qt mouse and key events to a StageView and checks what comes out on the other
 * side. Mouse events go to the viewport and arrive as touches on stage objects; key events go to
 * the view and arrive at AppEvents as named keys or a shake signal. sendEvent delivers
 * synchronously, so results can be checked straight after each call.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/stage_view.h"
#include "platform/text_input.h"

using namespace platform;

namespace {

struct StageViewTest : ::testing::Test {
    runtime::Timeline timeline;
    Stage stage{timeline};
    AppEvents events;
    StageView view{stage, events};

    void SetUp() override {
        view.resize(2048, 768);  // twice as wide: the content is stretched, not letterboxed
        view.show();
    }
    // The button state describes the moment after the event, so a release names the left button
    // but reports none held.
    void mouse(QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
    }
};

}  // namespace

TEST_F(StageViewTest, MouseInputBecomesTouchesAtContentCoordinates) {
    std::vector<TouchEvent> seen;
    display::newRect(stage.root(), 512, 384, 40, 40)->addTouchListener([&](TouchEvent& e) {
        seen.push_back(e);
        return true;
    });
    // Moves the clock off zero so that the touch's time shows it was taken from the timeline.
    timeline.advance(100);
    // The view is 2048 wide for 1024 content units, so x is halved and y is unchanged: 1024
    // becomes 512, and the release at 1030 becomes 515.
    mouse(QEvent::MouseButtonPress, QPointF(1024, 384));
    mouse(QEvent::MouseButtonRelease, QPointF(1030, 390));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen[0].x, 512, 1);
    EXPECT_NEAR(seen[0].y, 384, 1);
    EXPECT_NEAR(seen[1].x, 515, 1);
    EXPECT_EQ(seen[1].phase, TouchPhase::ended);
    EXPECT_DOUBLE_EQ(seen[0].time, 100);
}

TEST_F(StageViewTest, EscapeIsTheBackKeyAndTheShortcutShakes) {
    std::vector<std::string> keys;
    events.addKeyListener([&](const KeyEvent& e) {
        keys.push_back((e.keyName + QLatin1Char(':') + e.phase).toStdString());
        return true;
    });
    int shakes = 0;
    QObject::connect(&events, &AppEvents::shake, [&] { ++shakes; });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    QApplication::sendEvent(&view, &release);
    QKeyEvent shake(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(&view, &shake);
    // The shake shortcut adds no entry here, so it reaches the app as a signal and not as a key.
    EXPECT_EQ(keys, (std::vector<std::string>{"back:down", "back:up"}));
    EXPECT_EQ(shakes, 1);
}

// Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo; while a text field has the keyboard the keys
// stay with its text.
TEST_F(StageViewTest, UndoAndRedoKeysReachTheAppUnlessATextFieldTypes) {
    std::vector<std::string> keys;
    events.addKeyListener([&](const KeyEvent& e) {
        keys.push_back((e.keyName + QLatin1Char(':') + e.phase).toStdString());
        return true;
    });
    // Sends presses without releases, so only down entries are expected.
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&view, &event);
    };
    press(Qt::Key_Z, Qt::ControlModifier);
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_Y, Qt::ControlModifier);
    // Z without Ctrl is no shortcut: four presses give three entries.
    press(Qt::Key_Z, Qt::NoModifier);
    EXPECT_EQ(keys, (std::vector<std::string>{"undo:down", "redo:down", "redo:down"}));
    auto* field = new TextField(stage.root(), {.width = 200, .height = 40});
    // Focus is set on the stage, not on a Qt widget. The key listener stays registered, so an
    // empty list means the view held the keys back from it.
    stage.setKeyboardFocus(field);
    keys.clear();
    press(Qt::Key_Z, Qt::ControlModifier);
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(keys.empty());
}
