// The window's view of the stage: stretches the 1024 × 768 content to the window and turns
// mouse, touch and key input into the app's touches and key events. Owns nothing it shows.
#pragma once

#include <QGraphicsView>

#include "platform/app_events.h"
#include "platform/stage.h"

namespace platform {

class StageView : public QGraphicsView {
    Q_OBJECT
public:
    StageView(Stage& stage, AppEvents& events, QWidget* parent = nullptr);

    // Desktop stand-in for shaking the device.
    static constexpr auto kShakeShortcut = Qt::CTRL | Qt::SHIFT | Qt::Key_S;
    // The desktop keys of undo and redo, offered as the keys "undo" and "redo" while no text
    // field has the keyboard (a text field keeps them for its own text).
    static constexpr auto kUndoShortcut = Qt::CTRL | Qt::Key_Z;
    static constexpr auto kRedoShortcut = Qt::CTRL | Qt::SHIFT | Qt::Key_Z;
    static constexpr auto kRedoShortcutY = Qt::CTRL | Qt::Key_Y;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    QPointF contentPoint(QPointF viewPoint) const;
    bool overTextInput(QPointF viewPoint) const;

    Stage& m_stage;
    AppEvents& m_events;
    bool m_mouseDown = false;
};

}  // namespace platform
