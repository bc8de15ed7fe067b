// A scrolling list of rows on the stage: rows stacked top to bottom inside a clipped rectangle,
// dragged with momentum, pressed, tapped and swiped, with an optional delete button on one row.
// The view is a group that owns its rows; each row is a group that owns what the caller's render
// callback draws into it. Time comes from the stage's timeline.
//
// Use:
//   auto* list = new TableView({.parent = window, .left = 12, .top = 80, .width = 300,
//                               .height = 400, .onRowRender = draw, .onRowTouch = touched});
//   list->insertRow({.id = "7", .height = 64, .title = "Dive", .params = {{"shared", true}}});
// `onRowRender` draws a row's content (titles, marks) into the row when it first comes into view
// and again after `reload`. `onRowTouch` gets the row events below. A touch that comes up within
// 5 units of where it went down (in x and in y) is a tap on its row; one that moves farther
// scrolls the list, or, when it moves farther sideways than up or down, is a swipe once it has
// gone `kSwipeDistance` sideways. Every shown row is a control of the script driver's listing,
// named by its label (the title unless another is given), so `tapOn` of a title taps its row.
#pragma once

#include <functional>
#include <optional>
#include <QColor>
#include <QPointer>
#include <QString>
#include <vector>

#include "platform/display.h"
#include "platform/touch.h"
#include "platform/widgets/button.h"
#include "platform/widgets/widget_theme.h"
#include "runtime/timeline.h"
#include "shell/json.h"

namespace platform::widgets {

class TableView;

struct TableRowOptions {
    QString id;
    double height = 64;
    bool isCategory = false;
    QString title;
    QString label;  // the row's name in the control listing; empty: the title
    // Background, normal and pressed; unset: the skin's colours for the kind of row.
    std::optional<QColor> color;
    std::optional<QColor> pressedColor;
    Json params = Json::object();  // the caller's data for the row
};

// One row of a table view: a group at the row's top-left corner in the view's content.
class TableRow : public Group {
    Q_OBJECT
public:
    TableView& view() const { return m_view; }
    int index() const;  // its place in the view now
    bool isCategory() const { return m_isCategory; }
    const QString& title() const { return m_title; }
    Json& params() { return m_params; }
    const Json& params() const { return m_params; }
    double rowWidth() const;
    double rowHeight() const { return m_height; }
    double top() const { return y(); }
    bool isPressed() const { return m_pressed; }
    // Whether the render callback has drawn the row's content since it was inserted or reloaded.
    bool isRendered() const { return m_rendered; }
    // New background colours; unset ones go back to the skin's.
    void setColors(std::optional<QColor> color, std::optional<QColor> pressedColor);
    const QColor& backgroundColor() const;
    Shape* background() const { return m_background; }

private:
    friend class TableView;
    TableRow(TableView& view, Group* content, const TableRowOptions& options);
    void setPressed(bool pressed);
    void paintBackground();
    void clearContent();

    TableView& m_view;
    bool m_isCategory;
    QString m_title;
    Json m_params;
    double m_height;
    std::optional<QColor> m_color;
    std::optional<QColor> m_pressedColor;
    Shape* m_background = nullptr;
    Shape* m_line = nullptr;
    bool m_pressed = false;
    bool m_rendered = false;
};

struct TableRowEvent {
    enum class Phase {
        press,      // the finger went down on the row (it shows its pressed colour)
        unpress,    // the pressed colour went off again; always follows a press
        tap,        // the finger came up on the row within 5 units of where it went down
        release,    // the row's delete button was released (the button is gone already)
        swipeLeft,  // a sideways touch that began on the row
        swipeRight,
    };
    Phase phase = Phase::tap;
    TableRow* row = nullptr;
    int index = -1;
    QString id;
};

struct DeleteButtonOptions {
    QString label = QStringLiteral("Delete");
    double fontSize = 14;
    double width = 68;
    double height = 34;
    QString defaultFile;  // pictures under "images/…"; empty: the skin's button frames
    QString overFile;
    // Where the button's right edge lies, from the row's left edge; unset: the row's right end.
    std::optional<double> rightEdge;
};

struct TableViewOptions {
    Group* parent = nullptr;
    QString id;
    double left = 0;  // the view's top-left corner in the parent's units
    double top = 0;
    double width = 300;
    double height = 400;
    // A mask picture whose light part is what the view shows; empty or missing: the rectangle.
    QString maskFile;
    std::function<void(TableRow&)> onRowRender;
    std::function<void(TableRowEvent&)> onRowTouch;
};

class TableView : public Group {
    Q_OBJECT
public:
    static constexpr double kTapDistance = 5;     // farther than this in x or y: no tap
    static constexpr double kSwipeDistance = 20;  // sideways travel that makes a swipe
    // A release glides on for the finger's speed (units per second, clamped) times this long,
    // easing out over kGlideMs; a list pulled past an end springs back over kBounceMs. The speed
    // is the finger's last step over the time it took (at least kMinStepMs); a finger held
    // still for kStillMs before it comes up leaves the list where it is.
    static constexpr double kGlideSeconds = 0.3;
    static constexpr double kGlideMs = 800;
    static constexpr double kMaxSpeed = 4000;
    static constexpr double kMinStepMs = 10;
    static constexpr double kStillMs = 100;
    static constexpr double kBounceMs = 300;
    static constexpr double kDeleteButtonMs = 100;  // growing or shrinking the delete button

    explicit TableView(const TableViewOptions& options);
    ~TableView() override;

    double viewWidth() const { return m_width; }
    double viewHeight() const { return m_height; }
    const TableLook& look() const { return m_look; }

    // Appends a row below the others.
    TableRow* insertRow(const TableRowOptions& options);
    // Removes the row at `index`; the rows below move up.
    void deleteRow(int index);
    // Removes every row and scrolls back to the top.
    void clear();
    // Draws every row again: content goes, and the render callback redraws the rows in view.
    void reload();

    int numRows() const { return static_cast<int>(m_rows.size()); }
    TableRow* row(int index) const;
    // The first row with this id, or null.
    TableRow* rowById(const QString& id) const;
    // The row under a content point, or null.
    TableRow* rowAt(QPointF content) const;
    double contentHeight() const;

    // How far the content is scrolled: 0 shows the first row at the top; beyond 0 … maxScroll()
    // only while the list is pulled past an end.
    double scrollY() const { return m_scroll; }
    double maxScroll() const;
    // Scrolls to `offset` (clamped to the list), at once or over `ms`.
    void scrollToY(double offset, double ms = 0);
    // Scrolls so that the row at `index` is at the top, as far as the list allows.
    void scrollToIndex(int index, double ms = 0);
    bool isScrolling() const;
    // A locked list does not scroll under the finger; taps and swipes still arrive.
    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }

    // Shows a delete button on the row, growing from a tenth of its width in kDeleteButtonMs
    // with its right edge fixed, and locks the list. Releasing it removes it, unlocks the list
    // and sends `release` for the row. Replaces a button shown on another row.
    Button* showDeleteButton(int index, const DeleteButtonOptions& options = {});
    // Shrinks the button back to a tenth in kDeleteButtonMs, then removes it and unlocks the
    // list; with `animated` false at once.
    void hideDeleteButton(bool animated = true);
    Button* deleteButton() const { return m_deleteButton.data(); }
    // The row that shows the delete button, or null.
    TableRow* deleteButtonRow() const;

    Group* content() const { return m_content; }

private:
    friend class TableRow;
    enum class Gesture { none, undecided, scroll, sideways, swiped };

    runtime::Timeline* timeline();
    bool touched(TouchEvent& event);
    void began(const TouchEvent& event);
    void moved(const TouchEvent& event);
    void ended(const TouchEvent& event);
    void setScroll(double offset);
    void stopScrolling();
    void glideFrom(double speed);
    void unpress();
    void layoutFrom(int index);
    // Shows the rows in view (drawing those not drawn yet) and hides the others.
    void updateShownRows();
    void render(TableRow& row);
    void send(TableRowEvent::Phase phase, TableRow& row);
    void removeDeleteButton();

    double m_width;
    double m_height;
    TableLook m_look;
    runtime::Timeline* m_timeline = nullptr;
    Shape* m_backdrop;  // takes the touches that land between or below the rows
    Group* m_content;
    std::vector<TableRow*> m_rows;
    std::function<void(TableRow&)> m_onRowRender;
    std::function<void(TableRowEvent&)> m_onRowTouch;
    double m_scroll = 0;
    bool m_locked = false;
    int m_shownFirst = 0;  // rows [first, last) are shown
    int m_shownLast = 0;
    runtime::Id m_scrollTween = 0;

    // The touch being followed.
    Gesture m_gesture = Gesture::none;
    QPointer<TableRow> m_pressed;
    QPointer<TableRow> m_touchedRow;
    double m_scrollAtStart = 0;
    double m_lastY = 0;
    double m_lastStep = 0;
    double m_lastStepMs = 0;
    double m_lastMoveTime = 0;
    bool m_stoppedAGlide = false;

    QPointer<Button> m_deleteButton;
    QPointer<TableRow> m_deleteButtonRow;
    runtime::Id m_deleteTween = 0;
};

}  // namespace platform::widgets
