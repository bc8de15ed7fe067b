/*
 * Shows the stage in a widget and turns window input into app input. Mouse and touch positions
 * become content coordinates and go to the stage's touch dispatcher, stamped with the timeline's
 * time. Back, shake, undo and redo keys go to AppEvents, and other keys to QGraphicsView. Each
 * resize refits the content and passes the new scale to the pictures.
 */
#include "platform/stage_view.h"

#include <algorithm>
#include <QGraphicsProxyWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTouchEvent>

namespace platform {

namespace {
constexpr int kMouseTouchId = 0;

// Escape counts as the back key, for keyboards that have none.
bool isBackKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_Back || event->key() == Qt::Key_Escape;
}
}  // namespace

StageView::StageView(Stage& stage, AppEvents& events, QWidget* parent)
    : QGraphicsView(&stage.scene(), parent), m_stage(stage), m_events(events) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                   QPainter::TextAntialiasing);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setBackgroundBrush(Qt::black);
    // Without this attribute Qt sends the viewport no touch events, and the touch cases in
    // viewportEvent would never run.
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    setWindowTitle(QStringLiteral("Vantrel Pro"));
    resize(static_cast<int>(Stage::kContentWidth), static_cast<int>(Stage::kContentHeight));
}

void StageView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    // "zoomStretch": the whole content fills the window, the aspect ratio is not kept.
    fitInView(m_stage.scene().sceneRect(), Qt::IgnoreAspectRatio);
    // The tighter axis decides, in physical pixels: a 1536 × 768 window at a device pixel ratio of
    // 2 gives min(1.5, 1) * 2 = 2, just enough for the "@2x" pictures.
    const double scale =
        std::min(width() / Stage::kContentWidth, height() / Stage::kContentHeight) *
        devicePixelRatioF();
    m_stage.pictures().setContentScale(scale);
}

QPointF StageView::contentPoint(QPointF viewPoint) const {
    // mapToScene takes whole view pixels, so the position is rounded before it is mapped.
    return mapToScene(viewPoint.toPoint());
}

bool StageView::overTextInput(QPointF viewPoint) const {
    // Embedded widgets sit in proxy items. Only the topmost item counts, so an object drawn over
    // the widget makes this false.
    return dynamic_cast<QGraphicsProxyWidget*>(itemAt(viewPoint.toPoint())) != nullptr;
}

void StageView::mousePressEvent(QMouseEvent* event) {
    // An embedded widget needs the event itself, to place its cursor for example; the stage gets
    // the touch as well. Elsewhere the base class never sees the press.
    if (overTextInput(event->position())) QGraphicsView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    m_mouseDown = true;
    const QPointF p = contentPoint(event->position());
    m_stage.touches().began(kMouseTouchId, p.x(), p.y(), m_stage.timeline().now());
}

void StageView::mouseMoveEvent(QMouseEvent* event) {
    if (overTextInput(event->position())) QGraphicsView::mouseMoveEvent(event);
    // Moves count only between a left press and its release; hovering is not a touch.
    if (!m_mouseDown) return;
    const QPointF p = contentPoint(event->position());
    m_stage.touches().moved(kMouseTouchId, p.x(), p.y(), m_stage.timeline().now());
}

void StageView::mouseReleaseEvent(QMouseEvent* event) {
    if (overTextInput(event->position())) QGraphicsView::mouseReleaseEvent(event);
    // A release without a press seen here sends nothing, so the dispatcher gets no end without a
    // beginning.
    if (event->button() != Qt::LeftButton || !m_mouseDown) return;
    m_mouseDown = false;
    const QPointF p = contentPoint(event->position());
    m_stage.touches().ended(kMouseTouchId, p.x(), p.y(), m_stage.timeline().now());
}

// Qt sends this event in place of the second press; without it the second release would be
// ignored.
void StageView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A second click is a second touch; tap counting makes it a double tap.
    mousePressEvent(event);
}

bool StageView::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: {
            auto* touch = static_cast<QTouchEvent*>(event);
            const double now = m_stage.timeline().now();
            for (const QEventPoint& point : touch->points()) {
                // Ids above the mouse's, so that a mouse and a finger never share one.
                const int id = point.id() + 1;
                const QPointF p = contentPoint(point.position());
                // A cancel applies to every point in the event, whatever the state of the single
                // point.
                if (event->type() == QEvent::TouchCancel) {
                    m_stage.touches().cancelled(id, p.x(), p.y(), now);
                    continue;
                }
                switch (point.state()) {
                    case QEventPoint::Pressed:
                        m_stage.touches().began(id, p.x(), p.y(), now);
                        break;
                    case QEventPoint::Updated:
                        m_stage.touches().moved(id, p.x(), p.y(), now);
                        break;
                    case QEventPoint::Released:
                        m_stage.touches().ended(id, p.x(), p.y(), now);
                        break;
                    // Points that haven't moved are listed in the event too, and need no call.
                    default:
                        break;
                }
            }
            // Qt sends the later updates of a touch only if its begin was accepted, and an
            // unaccepted touch could come back as mouse events.
            event->accept();
            return true;
        }
        default:
            return QGraphicsView::viewportEvent(event);
    }
}

void StageView::keyPressEvent(QKeyEvent* event) {
    if (isBackKey(event)) {
        // A held key repeats; only its first press is dispatched, but the repeats are still
        // accepted so that they go no further.
        if (!event->isAutoRepeat())
            m_events.dispatchKey({QStringLiteral("back"), QStringLiteral("down")});
        event->accept();
        return;
    }
    // Modifiers are part of the comparison, so a shortcut with an extra modifier held doesn't
    // match.
    const QKeyCombination keys(event->modifiers(), Qt::Key(event->key()));
    if (keys == kShakeShortcut) {
        m_events.deviceShake();
        event->accept();
        return;
    }
    // While a text input has the keyboard, undo and redo fall through to QGraphicsView, which
    // hands them to the focused item.
    if (m_stage.keyboardFocus() == nullptr) {
        const bool undo = keys == kUndoShortcut;
        if (undo || keys == kRedoShortcut || keys == kRedoShortcutY) {
            m_events.dispatchKey(
                {undo ? QStringLiteral("undo") : QStringLiteral("redo"), QStringLiteral("down")});
            event->accept();
            return;
        }
    }
    QGraphicsView::keyPressEvent(event);
}

// Only the back key reports "up"; shake, undo and redo act on the press alone.
void StageView::keyReleaseEvent(QKeyEvent* event) {
    if (isBackKey(event)) {
        if (!event->isAutoRepeat())
            m_events.dispatchKey({QStringLiteral("back"), QStringLiteral("up")});
        event->accept();
        return;
    }
    QGraphicsView::keyReleaseEvent(event);
}

}  // namespace platform
