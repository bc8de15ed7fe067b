/*
 * Keeps a vertical stack of rows, shows those in view and turns touches into scrolling, row events
 * and glides. Touches on rows and on the backdrop meet in touched(), which passes them to began,
 * moved and ended; m_gesture records what the touch has become. Scroll changes go through
 * setScroll, which moves the content and has updateShownRows hide, show and draw rows. The code
 * relies on m_rows staying sorted by top edge, because lookups are binary searches. Row listeners
 * may delete rows or the view, so code that continues after an event checks a QPointer first.
 */
#include "platform/widgets/table_view.h"

#include <algorithm>
#include <cmath>
#include <QBitmap>
#include <QImage>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>

#include "platform/stage.h"
#include "platform/widgets/button.h"

namespace platform::widgets {

namespace {

constexpr double kLineHeight = 1;

// The light part of a mask picture as an outline of `width` × `height`.
QPainterPath maskOutline(const QPixmap& mask, double width, double height) {
    // A pixel of lightness 200 becomes 55 once inverted, which the threshold turns dark, so it
    // ends up inside the outline; one of lightness 40 becomes 215 and stays out.
    QImage light = mask.toImage().convertToFormat(QImage::Format_Grayscale8);
    // A bitmap's set pixels are its dark ones: what should show must be dark.
    light.invertPixels();
    const QRegion region(
        QBitmap::fromImage(light.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)));
    QPainterPath outline;
    outline.addRegion(region);
    // The region is in mask pixels; a 150 × 200 mask on a 300 × 400 view is stretched by 2 both
    // ways.
    return QTransform::fromScale(width / mask.width(), height / mask.height()).map(outline);
}

}  // namespace

// ---- TableRow -----------------------------------------------------------------------------

TableRow::TableRow(TableView& view, Group* content, const TableRowOptions& options)
    : Group(content),
      m_view(view),
      m_isCategory(options.isCategory),
      m_title(options.title),
      m_params(options.params),
      m_height(options.height),
      m_color(options.color),
      m_pressedColor(options.pressedColor) {
    setId(options.id);
    setObjectName(options.label.isEmpty() ? options.title : options.label);
    // Stays hidden until updateShownRows finds the row in view, which is also when its content
    // gets drawn.
    setVisible(false);
    const double width = view.viewWidth();
    m_background = display::newRect(this, width / 2, m_height / 2, width, m_height);
    // The rule lies inside the row, along its lower edge: in a row 64 high its centre is at 63.5
    // and it covers 63 to 64.
    m_line = display::newRect(this, width / 2, m_height - kLineHeight / 2, width, kLineHeight);
    m_line->setFillColor(view.look().line);
    paintBackground();
    addTouchListener([this](TouchEvent& event) { return m_view.touched(event); });
}

// Searches the list at each call, so the answer stays right after rows above are deleted. It is -1
// once the view has dropped the row from its list, which happens before the row itself is removed.
int TableRow::index() const {
    const auto& rows = m_view.m_rows;
    const auto it = std::find(rows.begin(), rows.end(), this);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

double TableRow::rowWidth() const {
    return m_view.viewWidth();
}

void TableRow::setColors(std::optional<QColor> color, std::optional<QColor> pressedColor) {
    m_color = color;
    m_pressedColor = pressedColor;
    paintBackground();
}

const QColor& TableRow::backgroundColor() const {
    return m_background->fillColor();
}

void TableRow::setPressed(bool pressed) {
    m_pressed = pressed;
    paintBackground();
}

// Must run after each change of m_pressed or of the row's own colours. A colour set on the row
// wins over the theme's, separately for the normal and the pressed state.
void TableRow::paintBackground() {
    const TableLook& look = m_view.look();
    const QColor& normal = m_isCategory ? look.categoryDefault : look.rowDefault;
    const QColor& over = m_isCategory ? look.categoryOver : look.rowOver;
    m_background->setFillColor(m_pressed ? m_pressedColor.value_or(over)
                                         : m_color.value_or(normal));
}

void TableRow::clearContent() {
    const Button* keep = m_view.m_deleteButton.data();
    // Goes from the last child down, since each removal shifts the children behind it. The
    // background, the line and a delete button survive.
    for (int i = numChildren() - 1; i >= 0; --i) {
        DisplayObject* object = child(i);
        if (object != m_background && object != m_line && object != keep) object->removeSelf();
    }
    m_rendered = false;
}

// ---- TableView ----------------------------------------------------------------------------

TableView::TableView(const TableViewOptions& options)
    : Group(options.parent),
      m_width(options.width),
      m_height(options.height),
      m_backdrop(display::newRect(this, options.width / 2, options.height / 2, options.width,
                                  options.height, {.isVisible = false, .isHitTestable = true})),
      m_content(new Group(this)),
      m_onRowRender(options.onRowRender),
      m_onRowTouch(options.onRowTouch) {
    setId(options.id);
    setPosition(options.left, options.top);
    Stage* owner = stage();
    // Without a stage the look keeps its defaults, and timeline() fetches the clock later.
    if (owner != nullptr) {
        m_timeline = &owner->timeline();
        if (const Theme* theme = owner->widgetTheme()) m_look = theme->table;
    }
    const QPixmap mask = owner != nullptr && !options.maskFile.isEmpty()
                             ? owner->pictures().load(options.maskFile)
                             : QPixmap();
    if (mask.isNull())
        setMask(QRectF(0, 0, m_width, m_height));
    else
        setMask(maskOutline(mask, m_width, m_height));
    m_backdrop->addTouchListener([this](TouchEvent& event) { return touched(event); });
}

TableView::~TableView() {
    // The scroll animation's callbacks hold a plain pointer to this view, so it must not outlive
    // it.
    if (m_timeline != nullptr) {
        m_timeline->cancel(m_scrollTween);
        m_timeline->cancel(m_deleteTween);
    }
}

runtime::Timeline* TableView::timeline() {
    if (m_timeline == nullptr && stage() != nullptr) m_timeline = &stage()->timeline();
    return m_timeline;
}

TableRow* TableView::insertRow(const TableRowOptions& options) {
    auto* row = new TableRow(*this, m_content, options);
    // Placed before it joins m_rows, because contentHeight() measures to the bottom of the last
    // row in the list: after rows of 64 and 30 the new one starts at 94.
    row->setY(contentHeight());
    m_rows.push_back(row);
    updateShownRows();
    return row;
}

void TableView::deleteRow(int index) {
    TableRow* gone = row(index);
    if (gone == nullptr) return;
    if (gone == m_deleteButtonRow) removeDeleteButton();
    const auto at = m_rows.begin() + index;
    // Leaves the list before the object goes, so that nothing reached from the removal finds a
    // dying row in m_rows.
    m_rows.erase(at);
    gone->removeSelf();
    // The shown range must keep naming the same rows. With rows 2 to 5 shown, [2, 6), deleting row
    // 1 gives [1, 5), while deleting row 3 gives [2, 5). Otherwise updateShownRows could leave a
    // row visible out of view.
    if (index < m_shownFirst) --m_shownFirst;
    if (index < m_shownLast) --m_shownLast;
    layoutFrom(index);
    // The rows below moved up: a list scrolled to its end stays at its (new) end.
    setScroll(std::clamp(m_scroll, 0.0, maxScroll()));
}

void TableView::clear() {
    removeDeleteButton();
    stopScrolling();
    // Comes before the rows go, so the unpress event still carries a live row and its index.
    unpress();
    m_gesture = Gesture::none;
    std::vector<TableRow*> rows;
    // Emptying m_rows first means that the view already counts no rows while they are being
    // removed.
    rows.swap(m_rows);
    for (TableRow* gone : rows) gone->removeSelf();
    m_shownFirst = m_shownLast = 0;
    setScroll(0);
}

void TableView::reload() {
    for (TableRow* each : m_rows) {
        each->clearContent();
        each->paintBackground();
    }
    // Only the rows in view are redrawn now; the others wait until they scroll in.
    updateShownRows();
}

TableRow* TableView::row(int index) const {
    if (index < 0 || index >= numRows()) return nullptr;
    return m_rows[static_cast<size_t>(index)];
}

TableRow* TableView::rowById(const QString& rowId) const {
    const auto it = std::find_if(m_rows.begin(), m_rows.end(),
                                 [&](const TableRow* each) { return each->id() == rowId; });
    return it == m_rows.end() ? nullptr : *it;
}

TableRow* TableView::rowAt(QPointF content) const {
    const double y = m_content->contentToLocal(content).y();
    // Finds the first row whose bottom lies below y. An edge belongs to the lower row: with rows
    // 64 high, y = 64 gives row 1. The check after it rejects a point above the first row, as when
    // the list is pulled down.
    const auto it = std::partition_point(m_rows.begin(), m_rows.end(), [y](const TableRow* each) {
        return each->top() + each->rowHeight() <= y;
    });
    if (it == m_rows.end() || (*it)->top() > y) return nullptr;
    return *it;
}

double TableView::contentHeight() const {
    if (m_rows.empty()) return 0;
    const TableRow* last = m_rows.back();
    return last->top() + last->rowHeight();
}

double TableView::maxScroll() const {
    return std::max(0.0, contentHeight() - m_height);
}

// Stacks the rows from `index` on; those above must already be in place, since the start is taken
// from the bottom of the row before.
void TableView::layoutFrom(int index) {
    double top = index > 0 ? row(index - 1)->top() + row(index - 1)->rowHeight() : 0;
    for (size_t i = static_cast<size_t>(std::max(index, 0)); i < m_rows.size(); ++i) {
        m_rows[i]->setY(top);
        top += m_rows[i]->rowHeight();
    }
}

// Does not clamp, because a drag may pull the list past its ends; callers that need a valid offset
// clamp it themselves.
void TableView::setScroll(double offset) {
    m_scroll = offset;
    m_content->setY(-offset);
    updateShownRows();
}

void TableView::updateShownRows() {
    const double top = m_scroll;
    const double bottom = m_scroll + m_height;
    // Both searches need rows sorted from top to bottom. With rows 64 high, a view 400 high and a
    // scroll of 64, row 0 ends exactly at the top edge and is out, and row 7 starts at 448, above
    // the bottom at 464, so the range is [1, 8).
    const auto first = std::partition_point(m_rows.begin(), m_rows.end(), [top](TableRow* each) {
        return each->top() + each->rowHeight() <= top;
    });
    const auto last = std::partition_point(
        first, m_rows.end(), [bottom](TableRow* each) { return each->top() < bottom; });
    const int newFirst = static_cast<int>(first - m_rows.begin());
    const int newLast = static_cast<int>(last - m_rows.begin());
    for (int i = m_shownFirst; i < std::min(m_shownLast, numRows()); ++i)
        if (i < newFirst || i >= newLast) m_rows[static_cast<size_t>(i)]->setVisible(false);
    // Stored before any row is drawn, so that a render callback which leads back here starts from
    // the new range.
    m_shownFirst = newFirst;
    m_shownLast = newLast;
    for (int i = newFirst; i < newLast; ++i) {
        TableRow* shown = m_rows[static_cast<size_t>(i)];
        shown->setVisible(true);
        if (!shown->isRendered()) render(*shown);
    }
}

void TableView::render(TableRow& target) {
    // Set before the callback: if that inserts a row, updateShownRows runs again and must not draw
    // this one twice.
    target.m_rendered = true;
    if (m_onRowRender) m_onRowRender(target);
    // After a reload the new content is added later than the kept button and would cover it.
    if (m_deleteButtonRow == &target && !m_deleteButton.isNull()) m_deleteButton->toFront();
}

// ---- scrolling ----------------------------------------------------------------------------

void TableView::scrollToY(double offset, double ms) {
    // Two animations must not drive m_scroll at once. The clamp below also makes this the way back
    // from an overpull: a scroll of -40 is sent to 0.
    stopScrolling();
    const double target = std::clamp(offset, 0.0, maxScroll());
    runtime::Timeline* clock = timeline();
    if (ms <= 0 || clock == nullptr) {
        setScroll(target);
        return;
    }
    m_scrollTween = clock->to(
        this, {{[this] { return m_scroll; }, [this](double value) { setScroll(value); }, target}},
        {.time = ms, .easing = QEasingCurve::OutQuad});
}

void TableView::scrollToIndex(int index, double ms) {
    if (const TableRow* target = row(index)) scrollToY(target->top(), ms);
}

bool TableView::isScrolling() const {
    return m_scrollTween != 0 && m_timeline != nullptr && m_timeline->isActive(m_scrollTween);
}

void TableView::stopScrolling() {
    if (m_timeline != nullptr) m_timeline->cancel(m_scrollTween);
    m_scrollTween = 0;
}

void TableView::setLocked(bool locked) {
    m_locked = locked;
    if (locked) stopScrolling();
}

void TableView::glideFrom(double speed) {
    if (m_scroll < 0 || m_scroll > maxScroll()) {
        scrollToY(m_scroll, kBounceMs);  // springs back to the end it was pulled past
        return;
    }
    // Positive speed scrolls towards the end of the list: 500 units a second adds 150, and the
    // speed limit caps a glide at 1200.
    const double target = m_scroll + std::clamp(speed, -kMaxSpeed, kMaxSpeed) * kGlideSeconds;
    if (std::abs(target - m_scroll) < 1) return;
    stopScrolling();
    runtime::Timeline* clock = timeline();
    const double end = std::clamp(target, 0.0, maxScroll());
    if (clock == nullptr) {
        setScroll(end);
        return;
    }
    m_scrollTween = clock->to(
        this, {{[this] { return m_scroll; }, [this](double value) { setScroll(value); }, end}},
        {.time = kGlideMs, .easing = QEasingCurve::OutCubic});
}

// ---- touches ------------------------------------------------------------------------------

bool TableView::touched(TouchEvent& event) {
    Stage* owner = stage();
    if (owner == nullptr) return false;
    switch (event.phase) {
        case TouchPhase::began:
            // Focus goes to the backdrop, not to the row touched, so the rest of the touch still
            // arrives if a listener deletes that row.
            owner->touches().setFocus(m_backdrop, event.id);
            began(event);
            break;
        case TouchPhase::moved:
            // clear() resets the gesture, so what remains of a touch under way then is ignored.
            if (m_gesture != Gesture::none) moved(event);
            break;
        case TouchPhase::ended:
        case TouchPhase::cancelled: {
            owner->touches().setFocus(nullptr, event.id);
            if (m_gesture == Gesture::none) break;
            if (event.phase == TouchPhase::ended) {
                ended(event);
                break;
            }
            m_gesture = Gesture::none;
            if (m_scroll < 0 || m_scroll > maxScroll()) scrollToY(m_scroll, kBounceMs);
            // Last, because the listener it calls may delete the view.
            unpress();
            break;
        }
    }
    return true;
}

void TableView::began(const TouchEvent& event) {
    // A touch that stops a gliding list only stops it: it does not tap a row.
    m_stoppedAGlide = isScrolling();
    // Forgets the animation's id, so isScrolling() has to be asked before this.
    stopScrolling();
    m_gesture = Gesture::undecided;
    m_scrollAtStart = m_scroll;
    m_lastY = event.y;
    m_lastStep = 0;
    m_lastStepMs = 0;
    m_lastMoveTime = event.time;
    m_touchedRow = rowAt({event.x, event.y});
    unpress();
    if (m_touchedRow.isNull() || m_stoppedAGlide) return;
    m_pressed = m_touchedRow;
    m_pressed->setPressed(true);
    send(TableRowEvent::Phase::press, *m_pressed);
}

void TableView::moved(const TouchEvent& event) {
    const double dx = event.x - event.xStart;
    const double dy = event.y - event.yStart;
    if (m_gesture == Gesture::undecided &&
        (std::abs(dx) > kTapDistance || std::abs(dy) > kTapDistance)) {
        // Decided once per touch, and a tie scrolls: 6 across and 6 down is a scroll, 7 across and
        // 6 down is sideways.
        m_gesture = std::abs(dx) > std::abs(dy) ? Gesture::sideways : Gesture::scroll;
        QPointer<TableView> alive(this);
        unpress();
        if (alive.isNull()) return;
    }
    if (m_gesture == Gesture::scroll) {
        m_lastStep = event.y - m_lastY;
        m_lastStepMs = event.time - m_lastMoveTime;
        m_lastY = event.y;
        m_lastMoveTime = event.time;
        if (m_locked) return;
        // Past an end the list follows the finger at half its pace.
        double offset = m_scrollAtStart - dy;
        // Only the part past the end is halved: an offset of -40 shows as -20, and with a maximum
        // of 500, 560 shows as 530.
        if (offset < 0) offset /= 2;
        if (offset > maxScroll()) offset = maxScroll() + (offset - maxScroll()) / 2;
        setScroll(offset);
        return;
    }
    if (m_gesture == Gesture::sideways && std::abs(dx) >= kSwipeDistance) {
        // Changed before sending, so one touch gives one swipe however far it goes on, and nothing
        // is written to a view the listener may have deleted.
        m_gesture = Gesture::swiped;
        if (!m_touchedRow.isNull())
            send(dx < 0 ? TableRowEvent::Phase::swipeLeft : TableRowEvent::Phase::swipeRight,
                 *m_touchedRow);
    }
}

void TableView::ended(const TouchEvent& event) {
    const Gesture gesture = m_gesture;
    // The gesture is over before any listener runs, and the pressed row is copied because
    // unpress() forgets it.
    m_gesture = Gesture::none;
    QPointer<TableView> alive(this);
    const QPointer<TableRow> wasPressed = m_pressed;
    unpress();
    if (alive.isNull()) return;
    const bool near = std::abs(event.x - event.xStart) <= kTapDistance &&
                      std::abs(event.y - event.yStart) <= kTapDistance;
    // The distance is checked again for a finger that comes up far away with no move reported in
    // between. There is no pressed row when the touch stopped a glide or missed the rows.
    if (gesture == Gesture::undecided && near && !wasPressed.isNull()) {
        send(TableRowEvent::Phase::tap, *wasPressed);
        return;
    }
    if (gesture == Gesture::scroll && !m_locked) {
        const bool still = event.time - m_lastMoveTime > kStillMs;
        // The sign flips because a finger moving up scrolls on: a step of -8 in 16 ms gives 500
        // units a second. A step of 12 in 2 ms counts as 10 ms, so 1200 rather than 6000. A held
        // finger passes 0, which still lets an overpulled list spring back.
        const double seconds = std::max(m_lastStepMs, kMinStepMs) / 1000;
        glideFrom(still ? 0 : -m_lastStep / seconds);
    }
}

void TableView::unpress() {
    if (m_pressed.isNull()) return;
    TableRow* was = m_pressed;
    // Cleared before sending, so a listener that gets back here finds nothing to release and the
    // event goes out once.
    m_pressed = nullptr;
    was->setPressed(false);
    send(TableRowEvent::Phase::unpress, *was);
}

void TableView::send(TableRowEvent::Phase phase, TableRow& target) {
    if (!m_onRowTouch) return;
    TableRowEvent event{phase, &target, target.index(), target.id()};
    // The listener may remove the row or the whole view: it runs from a copy.
    const auto listener = m_onRowTouch;
    listener(event);
}

// ---- delete button ------------------------------------------------------------------------

Button* TableView::showDeleteButton(int index, const DeleteButtonOptions& options) {
    TableRow* target = row(index);
    if (target == nullptr) return nullptr;
    removeDeleteButton();
    const double right = options.rightEdge.value_or(m_width);
    QPointer<TableView> view(this);
    QPointer<TableRow> owner(target);
    auto* button = new Button({.x = right - options.width / 2,
                               .y = target->rowHeight() / 2,
                               .width = options.width,
                               .height = options.height,
                               .defaultFile = options.defaultFile,
                               .overFile = options.overFile,
                               .label = options.label,
                               .fontSize = options.fontSize,
                               .onRelease =
                                   [view, owner](Button&) {
                                       if (view.isNull()) return;
                                       view->removeDeleteButton();
                                       if (!owner.isNull())
                                           view->send(TableRowEvent::Phase::release, *owner);
                                   },
                               .parent = target});
    m_deleteButton = button;
    m_deleteButtonRow = target;
    setLocked(true);
    const double width = options.width;
    // Moves the centre as the width changes. With the right edge at 300 and a width of 68, the
    // centre is at 296.6 at scale 0.1 and at 266 at full size.
    const auto grow = [button = QPointer<Button>(button), right, width](double scale) {
        if (button.isNull()) return;
        button->setXScale(scale);
        button->setX(right - scale * width / 2);  // the right edge stays where it is
    };
    // Applied at once, so the button is not seen at full width before the animation's first step.
    grow(0.1);
    if (runtime::Timeline* clock = timeline())
        m_deleteTween = clock->to(button, {{[] { return 0.1; }, grow, 1.0}},
                                  {.time = kDeleteButtonMs, .easing = QEasingCurve::Linear});
    else
        grow(1);
    return button;
}

void TableView::hideDeleteButton(bool animated) {
    // The button may have gone with its row; this clears the animation and the row kept for it.
    if (m_deleteButton.isNull()) {
        removeDeleteButton();
        return;
    }
    runtime::Timeline* clock = timeline();
    if (!animated || clock == nullptr) {
        removeDeleteButton();
        return;
    }
    clock->cancel(m_deleteTween);
    const QPointer<Button> button = m_deleteButton;
    // Starts from the present scale, so hiding a button that is still growing does not make it
    // jump. At scale 0.4 and width 68 the right edge is 13.6 past the centre.
    const double start = button->xScale();
    const double width = button->width() > 0 ? button->width() : 0;
    const double right = button->x() + start * width / 2;
    QPointer<TableView> view(this);
    m_deleteTween = clock->to(
        button.data(),
        {{[start] { return start; },
          [button, right, width](double scale) {
              if (button.isNull()) return;
              button->setXScale(scale);
              button->setX(right - scale * width / 2);
          },
          0.1}},
        {.time = kDeleteButtonMs, .easing = QEasingCurve::Linear, .onComplete = [view, button] {
             // Removes only the button this animation was shrinking, not one that has replaced it.
             if (!view.isNull() && view->m_deleteButton == button) view->removeDeleteButton();
         }});
}

TableRow* TableView::deleteButtonRow() const {
    return m_deleteButton.isNull() ? nullptr : m_deleteButtonRow.data();
}

void TableView::removeDeleteButton() {
    if (m_timeline != nullptr) m_timeline->cancel(m_deleteTween);
    m_deleteTween = 0;
    // Read before the pointer is cleared. Only removing a real button unlocks the list, so a lock
    // set by the caller survives a call made with no button shown, as from clear().
    const bool shown = !m_deleteButton.isNull();
    if (shown) m_deleteButton->removeSelf();
    m_deleteButton = nullptr;
    m_deleteButtonRow = nullptr;
    if (shown) setLocked(false);
}

}  // namespace platform::widgets
