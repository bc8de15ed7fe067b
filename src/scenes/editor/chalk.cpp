/*
 * Touches on an invisible sheet over the field become freehand lines while the pencil is on and
 * the settings panel is closed. The bar and the panel are built hidden; opening the bar turns the
 * pencil on, and closing it ends drawing and asks for the players' touches back. A touch runs from
 * fieldTouched() to addPoint(), which gathers points in m_current and copies the stroke into
 * m_strokes as soon as it has a line, so undo and clear also reach a stroke still being drawn.
 * Colour and width are read from the settings values when a line is made.
 */
#include "scenes/editor/chalk.h"

#include <cmath>

#include "scenes/editor/field.h"
#include "scenes/editor/panels.h"
#include "scenes/editor/players.h"
#include "scenes/editor/settings_values.h"
#include "scenes/editor/side_menus.h"
#include "scenes/editor/toolbar.h"
#include "scenes/scene_context.h"
#include "shell/color.h"

using namespace platform;

namespace {

// The chalk controls stand this far apart along the bar.
constexpr double kControlGap = 96;
constexpr double kCircleGap = 40;
constexpr double kPanelWidth = 310;
constexpr double kPanelHeight = 200;

}  // namespace

void Chalk::create() {
    // Field touches land on the base background; this sheet over it draws with them and lets
    // the touch go on, so that a touch ending there still closes the panels.
    const Stage& stage = frame().context().stage;
    Shape* sheet = display::newRect(frame().layer(EditorLayer::baseBackground),
                                    stage.contentCenterX(), stage.contentCenterY(), 1024, 768,
                                    {.isVisible = false, .isHitTestable = true});
    sheet->addTouchListener([this](TouchEvent& event) { return fieldTouched(event); });
    buildBar();
    buildSettingsPanel();
    PanelRegistry& panels = frame().panels();
    // The bar reports itself open but gives no way to close it: setPencil(true) calls
    // closePanels() while the bar is opening, and a close function here would shut it again.
    panels.add(PanelSlot::chalkSettings,
               {QStringLiteral("chalkBar"), [this] { return m_barOpen; }, {}});
    panels.add(PanelSlot::chalkSettings,
               {QStringLiteral("chalkSettings"), [this] { return isSettingsShown(); },
                [this] {
                    if (isSettingsShown()) showSettings(false);
                }});
}

void Chalk::buildBar() {
    const VisibleArea& area = frame().area();
    // Both slides are computed from this centre. With the visible bottom at 768 the bar rests at
    // 734 when shown and at 824 when hidden, which puts its top edge at 790, out of sight.
    m_barShownY = area.bottom - kBarHeight / 2;
    Group* bar = display::newGroup(frame().layer(EditorLayer::chalkBar),
                                   {.x = area.left + 250, .y = m_barShownY + kSlide});
    m_bar = bar;
    Shape* strip = display::newRect(bar, 0, 0, kBarWidth, kBarHeight);
    strip->setFillColor(rgba(0, 0, 0));
    strip->setAlpha(kBarAlpha);
    // Consumes touches between the controls, so that they do not start a stroke on the field
    // beneath.
    strip->addTouchListener([](TouchEvent&) { return true; });

    const auto toggle = [this, bar](const char* name, const char* icon, double x,
                                    std::function<void(Switch&)> onRelease) {
        auto* made = new Switch({.style = QStringLiteral("routeOption"),
                                 .x = x,
                                 .onRelease = std::move(onRelease),
                                 .parent = bar});
        made->setObjectName(QLatin1String(name));
        display::newImageRect(
            made, QStringLiteral("images/ui/buttons/%1.png").arg(QLatin1String(icon)), 50, 70);
        return made;
    };
    const auto button = [bar](const char* name, const char* picture, double x,
                              std::function<void(Button&)> onRelease) {
        const QString base = QStringLiteral("images/ui/buttons/") + QLatin1String(picture);
        auto* made = new Button({.x = x,
                                 .width = 60,
                                 .height = 64,
                                 .defaultFile = base + QStringLiteral(".png"),
                                 .overFile = base + QStringLiteral("Over.png"),
                                 .onRelease = std::move(onRelease),
                                 .parent = bar});
        made->setObjectName(QLatin1String(name));
        return made;
    };
    // Pencil and settings are switches because they show a lasting state, which opening, closing
    // and showSettings() also set from code; the other three act once per release.
    m_pencil = toggle("chalkPencilB", "chalkPencil", -2 * kControlGap,
                      [this](Switch& pressed) { setPencil(pressed.isOn()); });
    m_clear =
        button("chalkClearB", "chalkClear", -kControlGap, [this](Button&) { clearStrokes(); });
    m_undo = button("chalkUndoB", "chalkUndo", 0, [this](Button&) { undoStroke(); });
    m_settingsSwitch = toggle("chalkSettingB", "chalkSetting", kControlGap,
                              [this](Switch& pressed) { showSettings(pressed.isOn()); });
    m_close =
        button("chalkCloseB", "chalkClose", 2 * kControlGap, [this](Button&) { closeChalkBar(); });
    bar->setVisible(false);
}

void Chalk::buildSettingsPanel() {
    const VisibleArea& area = frame().area();
    // Centred over the settings switch: the bar's centre at left + 250 plus one control gap of 96
    // gives 346. The lower edge lies 78 above the visible bottom, 10 clear of the 68-high bar, so
    // moving or resizing the bar means changing these numbers too.
    Group* panel = display::newGroup(
        frame().layer(EditorLayer::chalkSettingsPanel),
        {.x = area.left + 346, .y = area.bottom - 78 - kPanelHeight / 2, .isVisible = false});
    panel->setObjectName(QStringLiteral("chalkSettingsPanel"));
    m_settingsPanel = panel;
    Shape* back = display::newRoundedRect(panel, 0, 0, kPanelWidth, kPanelHeight, 12);
    back->setFillColor(rgba(0.11372, 0.11372, 0.11372, 0.9));
    back->setStrokeColor(rgba(0.5, 0.5, 0.5));
    back->setStrokeWidth(2);
    back->addTouchListener([](TouchEvent&) { return true; });

    const color::Rgb grey = *color::getColor(QStringLiteral("grey"));
    // Fills a three by three grid row by row. Position 5 gives row 1, column 1, so x = 0 and y =
    // -100 + 32 + 40 = -28.
    for (int position = 1; position <= kColours; ++position) {
        const int row = (position - 1) / 3;
        const int column = (position - 1) % 3;
        Shape* circle =
            display::newCircle(panel, (column - 1) * kCircleGap,
                               -kPanelHeight / 2 + 32 + row * kCircleGap, kCircleRadius);
        // getColor() counts positions from 1 and palette() from 0. The palette must hold at least
        // kColours entries, since the result is dereferenced here.
        circle->setFillColor(platform::rgb(*color::getColor(position)));
        circle->setStrokeColor(platform::rgb(grey));
        circle->setStrokeWidth(kOutline);
        circle->setObjectName(QStringLiteral("chalkColor ") +
                              QLatin1String(color::palette()[position - 1].name));
        // The colour is chosen when the finger comes up; the other phases are consumed too, so
        // that they go no further than the circle.
        circle->addTouchListener([this, position](TouchEvent& event) {
            if (event.phase == TouchPhase::ended) chooseColour(position);
            return true;
        });
        m_circles.emplace_back(circle);
    }
    const double sliderY = kPanelHeight / 2 - 52;
    // The inverse of chooseWidth(): width 5 starts the slider at 40. Rounding matters because
    // tenths are not exact in binary, and a plain cast could land one step too low.
    m_slider = new widgets::Slider(
        {.x = -kSliderWidth / 2,  // the track starts at the slider's x
         .y = sliderY,
         .width = kSliderWidth,
         .value = static_cast<int>(std::lround((chalkSize() - 1) * 10)),
         .listener = [this](widgets::Slider& slider, TouchPhase) { chooseWidth(slider.value()); },
         .parent = panel});
    m_slider->setObjectName(QStringLiteral("chalkSizeSlider"));
    for (const auto& [label, x] :
         {std::pair{"Small", -kSliderWidth / 2 + 20}, std::pair{"Big", kSliderWidth / 2 - 20}})
        display::newText(panel, {.text = QLatin1String(label),
                                 .x = x,
                                 .y = sliderY + 30,
                                 .fontSize = 14,
                                 .bold = true});
}

void Chalk::toggleChalkBar() {
    if (m_barOpen)
        closeChalkBar();
    else
        openChalkBar();
}

void Chalk::openChalkBar() {
    if (m_barOpen) return;
    m_barOpen = true;
    Transition& transition = frame().context().stage.transition();
    // Stops a slide down that may still be running, so that two transitions do not move the bar at
    // once.
    transition.cancel(m_bar);
    m_bar->setVisible(true);
    transition.to(m_bar, {{QStringLiteral("y"), m_barShownY}}, {.time = kSlideMs});
    if (!frame().isReadOnly())
        if (auto* toolbar = frame().feature<Toolbar>()) toolbar->showToolButtons(false);
    if (auto* menus = frame().feature<SideMenus>()) menus->closeSidePanels();
    // Touching players stays off for as long as the bar is open.
    frame().setDrawingChalk(true);
    setPencil(true);
    m_pencil->setState(true);
}

void Chalk::closeChalkBar() {
    if (!m_barOpen) return;
    m_barOpen = false;
    finishStroke();
    Transition& transition = frame().context().stage.transition();
    transition.cancel(m_bar);
    // The slide ends after this method has returned, so the callback checks again: a bar destroyed
    // meanwhile is left alone, and one reopened within the 200 ms stays visible.
    QPointer<Group> bar = m_bar.data();
    transition.to(bar, {{QStringLiteral("y"), m_barShownY + kSlide}},
                  {.time = kSlideMs, .onComplete = [this, bar] {
                       if (bar && !m_barOpen) bar->setVisible(false);
                   }});
    // The frame must leave chalking before enableTouches(), which keeps touches off while the
    // chalk bar counts as open.
    m_chalkMode = false;
    frame().setDrawingChalk(false);
    frame().enableTouches();
    m_pencil->setState(false);
    showSettings(false);
    if (auto* toolbar = frame().feature<Toolbar>()) toolbar->showToolButtons(true);
}

void Chalk::setPencil(bool on) {
    if (on) {
        // The order matters: closePanels() ends by enabling touches, so disabling them first would
        // be undone. It also hides the chalk settings panel if that is showing.
        frame().closePanels();
        frame().disableTouches();
    } else {
        finishStroke();
        frame().enableTouches();
    }
    m_chalkMode = on;
}

void Chalk::clearStrokes() {
    // Dropping the current stroke first makes the rest of a touch in progress draw nothing; moves
    // are ignored until the next touch begins.
    m_current.reset();
    for (Stroke& stroke : m_strokes)
        if (stroke.line) stroke.line->removeSelf();
    m_strokes.clear();
}

// Removes the newest listed stroke, which is the one under the finger if it already has three
// points. An empty list is left as it is.
void Chalk::undoStroke() {
    m_current.reset();
    if (m_strokes.empty()) return;
    if (m_strokes.back().line) m_strokes.back().line->removeSelf();
    m_strokes.pop_back();
}

void Chalk::showSettings(bool shown) {
    if (shown) markChosenColour();
    m_settingsPanel->setVisible(shown);
    m_settingsSwitch->setState(shown);
    // Drawing pauses while the panel is open; a stroke in progress ends there.
    if (shown) finishStroke();
}

bool Chalk::isSettingsShown() const {
    return m_settingsPanel && m_settingsPanel->isVisible();
}

// Circle i stands for palette position i + 1. A stored position outside 1 to 9 leaves every circle
// with the thin outline.
void Chalk::markChosenColour() {
    for (size_t i = 0; i < m_circles.size(); ++i)
        if (m_circles[i])
            m_circles[i]->setStrokeWidth(static_cast<int>(i) + 1 == chalkColor() ? kChosenOutline
                                                                                 : kOutline);
}

// The outline is set from the stored value read back, not from the argument, so it shows what
// strokes will really use.
void Chalk::chooseColour(int position) {
    if (auto* settings = frame().feature<SettingsValues>()) settings->setChalkColor(position);
    markChosenColour();
}

void Chalk::chooseWidth(int sliderValue) {
    // Slider 0 gives width 1, 40 gives 5 and 100 gives 11. Lines already drawn keep their width.
    if (auto* settings = frame().feature<SettingsValues>())
        settings->setChalkSize(sliderValue * 0.1 + 1);
}

int Chalk::chalkColor() const {
    const auto* settings = frame().feature<SettingsValues>();
    return settings != nullptr ? settings->values().chalkColor : 1;
}

double Chalk::chalkSize() const {
    const auto* settings = frame().feature<SettingsValues>();
    return settings != nullptr ? settings->values().chalkSize : 5;
}

// Both limits are inclusive. With a visible area from 0 to 768, y may run from 48 to 702.
bool Chalk::inDrawingArea(double y) const {
    const VisibleArea& area = frame().area();
    return y - area.top >= kTopMargin && area.bottom - y >= kBottomMargin;
}

// Black and white mode overrides the chosen colour without changing it. The colour is fixed when
// the line is made, so switching the mode later does not recolour strokes here.
QColor Chalk::strokeColour() const {
    const auto* field = frame().feature<EditorField>();
    if (field != nullptr && field->blackAndWhite())
        return platform::rgb(*color::getColor(QStringLiteral("black")));
    // A stored position outside the palette draws in its first colour.
    return platform::rgb(color::getColor(chalkColor()).value_or(*color::getColor(1)));
}

// Returns false in every case, even while drawing, so that the touch also reaches the background
// below.
bool Chalk::fieldTouched(const TouchEvent& event) {
    if (!m_chalkMode || isSettingsShown()) return false;
    const QPointF point(event.x, event.y);
    switch (event.phase) {
        case TouchPhase::began:
            finishStroke();
            if (inDrawingArea(event.y)) m_current = Stroke{{point}, {}};
            break;
        // Points over the margins are skipped without ending the stroke; when the finger comes
        // back, a straight segment joins the last kept point to the new one.
        case TouchPhase::moved:
            if (m_current && inDrawingArea(event.y)) addPoint(point);
            break;
        case TouchPhase::ended:
        case TouchPhase::cancelled:
            finishStroke();
            break;
    }
    return false;
}

void Chalk::finishStroke() {
    // A stroke is listed once it has its line; fewer than three points leave nothing. A touch
    // that ends over a bar never reaches the field: the next one finishes the stroke.
    m_current.reset();
}

void Chalk::addPoint(QPointF point) {
    // Needs a current stroke, which holds at least the point it began with, so back() is valid.
    std::vector<QPointF>& points = m_current->points;
    // From (100, 100), a move to (102, 102) is about 2.8 away and dropped, while (103, 102) is
    // about 3.6 away and kept. Distances count from the last kept point, so slow movement still
    // adds up.
    if (std::hypot(point.x() - points.back().x(), point.y() - points.back().y()) <= kPointDistance)
        return;
    points.push_back(point);
    if (points.size() < 3) return;
    if (points.size() > 3) {
        // Appended only while the stroke is still the newest one on the field.
        if (m_current->line && !m_strokes.empty() && m_strokes.back().line == m_current->line) {
            // The listed stroke is a copy with its own points but the same line, so the point is
            // added to both. The line is tested for null first because two cleared pointers would
            // compare equal.
            m_strokes.back().points.push_back(point);
            m_strokes.back().line->append(point.x(), point.y());
        }
        return;
    }
    // The line starts with the third point, through all three.
    Line* line = display::newLine(frame().layer(EditorLayer::chalkDrawings), points[0].x(),
                                  points[0].y(), points[1].x(), points[1].y());
    line->append(points[2].x(), points[2].y());
    line->setStrokeWidth(chalkSize());
    line->setStrokeColor(strokeColour());
    // The line must be set before the copy is listed, since later points find their stroke by
    // comparing the two line pointers.
    m_current->line = line;
    m_strokes.push_back(*m_current);
}

// Colour and width of each entry come from the line itself and may differ from the current
// settings written beside them. Strokes whose line is gone are left out of both the list and the
// count.
void Chalk::dump(Json& state) const {
    Json lines = Json::array();
    for (const Stroke& stroke : m_strokes) {
        if (!stroke.line) continue;
        const QColor c = stroke.line->strokeColor();
        lines.push_back({{"points", stroke.line->numPoints()},
                         {"color", colorText({c.red(), c.green(), c.blue()})},
                         {"width", stroke.line->strokeWidth()}});
    }
    state["chalk"] = {
        {"barOpen", m_barOpen},    {"pencil", m_chalkMode}, {"settingsOpen", isSettingsShown()},
        {"strokes", lines.size()}, {"color", chalkColor()}, {"width", chalkSize()},
        {"lines", lines}};
}
