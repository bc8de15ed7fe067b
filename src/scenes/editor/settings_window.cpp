/*
 * Shows the editor's settings as a window with a list of choices and a speed slider. The hidden
 * window is made once; each opening adds a fresh title, Done button and list, and closing removes
 * them and fades the window out. Rows are drawn from the current values in SettingsValues and
 * EditorField, and a tap writes the choice there and reloads the list, so the check marks hold no
 * state of their own. Opening turns the frame's touches off and closing turns them on, so the two
 * must stay paired.
 */
#include "scenes/editor/settings_window.h"

#include <cmath>
#include <QEasingCurve>

#include "scenes/editor/field.h"
#include "scenes/editor/panels.h"
#include "scenes/editor/play_animation.h"
#include "scenes/editor/players.h"
#include "scenes/editor/settings_values.h"
#include "scenes/editor/side_menus.h"
#include "scenes/panel_look.h"
#include "scenes/scene_context.h"

using namespace platform;
using platform::widgets::TableRow;
using platform::widgets::TableRowEvent;
using platform::widgets::TableView;

namespace {

// The id doubles as the list row's id and as the value that choose() and isChecked() compare. An
// id that choose() does not name is passed to the field as a background, so a new row of another
// kind needs a branch in both methods.
struct Row {
    const char* label;
    const char* id;
};

// The key becomes the header row's id, goes into the params of the section's rows and is what
// checkedRow() looks up; dump() repeats the keys as literals, so a renamed key must change there
// too.
struct Section {
    const char* title;
    const char* key;
    std::vector<Row> rows;  // none: the speed slider
};

const std::vector<Section>& sections() {
    static const std::vector<Section> all = {
        {"Sharing:", "sharing", {{"Photo Gallery", "pg"}, {"Email Client", "ec"}}},
        {"Share Play In:", "colour", {{"Color", "color"}, {"Black & White", "b&w"}}},
        {"Animation:", "routes", {{"Show Routes", "sr"}, {"Hide Routes", "hr"}}},
        {"Animation Speed:", "speed", {}},
        {"Backgrounds:",
         "background",
         {{"Default", "default"},
          {"Field (Run)", "field_run"},
          {"Field (Pass)", "field_pass"},
          {"End-Zone (Run)", "endzone_run"},
          {"End-Zone (Pass)", "endzone_pass"},
          {"Field (Run) Green", "field_run_green"},
          {"Field (Pass) Green", "field_pass_green"},
          {"End-Zone (Run) Green", "endzone_run_green"},
          {"End-Zone (Pass) Green", "endzone_pass_green"}}},
    };
    return all;
}

// "Top", "Mid" or "Bottom": the row's picture by its place in its section.
QString place(size_t index, size_t count) {
    // The first test wins, so a section with a single row would get "Top". With nine rows, index 0
    // gives "Top", 1 to 7 give "Mid" and 8 gives "Bottom".
    if (index == 0) return QStringLiteral("Top");
    return index + 1 == count ? QStringLiteral("Bottom") : QStringLiteral("Mid");
}

}  // namespace

void SettingsWindow::create() {
    const Stage& stage = frame().context().stage;
    Group* window = display::newGroup(
        frame().layer(EditorLayer::settingsWindow),
        {.x = stage.contentCenterX(), .y = stage.contentCenterY(), .isVisible = false});
    window->setObjectName(QStringLiteral("settingsWindow"));
    m_window = window;
    Picture* back = display::newImageRect(window, QStringLiteral("images/ui/windows/list.png"),
                                          kWindowWidth, kWindowHeight);
    // Returning true claims touches on the window's background, so they are not passed on to what
    // lies beneath it.
    back->addTouchListener([](TouchEvent&) { return true; });
    frame().panels().add(PanelSlot::settingsWindow,
                         {QStringLiteral("settingsWindow"), [this] { return isOpen(); },
                          [this] {
                              // The check keeps a close request for a window that is not open from
                              // running closeSettings(), which would turn the frame's touches on
                              // without a matching opening.
                              if (isOpen()) closeSettings();
                          }});
}

void SettingsWindow::openSettings() {
    // Both early returns come before anything is changed, so a refused or repeated opening neither
    // builds a second list nor turns touches off again.
    if (frame().isReadOnly()) {
        frame().alertUser(editor_alerts::Alert::readOnly);
        return;
    }
    if (isOpen()) return;
    Transition& transition = frame().context().stage.transition();
    // A fade-out from the last closing may still be running. It is cancelled before the window is
    // shown, and the alpha is set back to 1 because that fade leaves it at or near 0.
    transition.cancel(m_window);
    m_window->setVisible(true);
    m_window->setAlpha(1);
    // A running play waits while the settings are open.
    auto* players = frame().feature<Players>();
    // The toggle is sent only for a play that runs and is not paused, so a play already paused is
    // left as it is. closeSettings() does not toggle back.
    auto* animation = frame().feature<PlayAnimation>();
    if (players != nullptr && animation != nullptr && players->runState().playRunning &&
        !players->runState().pause)
        animation->toggleRun();
    frame().context().stage.setKeyboardFocus(nullptr);
    frame().disableTouches();
    if (auto* menus = frame().feature<SideMenus>()) menus->closeSidePanels();

    // Everything made for this one opening hangs on this group, except the list, so closing can
    // remove it in one step while the window and its background stay for the next time.
    m_content = display::newGroup(m_window);
    const double top = -kWindowHeight / 2;
    Text* title = display::newText(
        m_content,
        {.text = QStringLiteral("Settings"), .y = top + 44, .fontSize = 20, .bold = true});
    title->setFillColor(platform::paletteColor("orange"));
    auto* done = new widgets::Button({.x = kWindowWidth / 2 - 52,
                                      .y = top + 44,
                                      .width = 70,
                                      .height = 30,
                                      .defaultFile = QStringLiteral("images/ui/buttons/done.png"),
                                      .overFile = QStringLiteral("images/ui/buttons/done.png"),
                                      .onRelease = [this](widgets::Button&) { closeSettings(); },
                                      .parent = m_content});
    done->setObjectName(QStringLiteral("settingsDoneB"));
    buildList();
}

void SettingsWindow::buildList() {
    // The list lives in a layer of its own, not in the window, so its corner is converted from the
    // window's coordinates, whose origin is the window's centre. The vertical offset puts the
    // list's lower edge 10 above the window's lower edge.
    const QPointF corner = m_window->localToContent(
        {-kListWidth / 2, -kWindowHeight / 2 + (kWindowHeight - kListHeight - 10)});
    m_list = new TableView({.parent = frame().layer(EditorLayer::settingsList),
                            .id = QStringLiteral("settingsList"),
                            .left = corner.x(),
                            .top = corner.y(),
                            .width = kListWidth,
                            .height = kListHeight,
                            .maskFile = QStringLiteral("images/ui/tables/mask-300x400.png"),
                            .onRowRender = [this](TableRow& row) { renderRow(row); },
                            .onRowTouch = [this](TableRowEvent& event) { rowTouched(event); }});
    m_list->setObjectName(QStringLiteral("settingsList"));
    const QColor clear = Qt::transparent;
    for (const Section& section : sections()) {
        const QString key = QLatin1String(section.key);
        m_list->insertRow({.id = key,
                           .height = kHeaderHeight,
                           .isCategory = true,
                           .title = QLatin1String(section.title),
                           .color = clear,
                           .pressedColor = clear});
        // The slider row gets no params, and renderRow() and rowTouched() recognise it by that.
        // Rows with a choice must therefore always carry params.
        if (section.rows.empty())
            m_list->insertRow({.id = QStringLiteral("speedSlider"),
                               .height = kSliderRowHeight,
                               .label = QStringLiteral("speedSliderRow"),
                               .color = clear,
                               .pressedColor = clear});
        for (size_t i = 0; i < section.rows.size(); ++i)
            m_list->insertRow({.id = QLatin1String(section.rows[i].id),
                               .height = kRowHeight,
                               .title = QLatin1String(section.rows[i].label),
                               .color = clear,
                               .pressedColor = clear,
                               .params = {{"section", key.toStdString()},
                                          {"place", place(i, section.rows.size()).toStdString()}}});
    }
}

// Headers are handled first because they have no params either; after that test, empty params can
// only mean the slider row. The rest of the method draws a row with a choice.
void SettingsWindow::renderRow(TableRow& row) {
    const double middle = row.rowHeight() / 2;
    if (row.isCategory()) {
        Text* header = display::newText(&row, {.text = row.title(), .fontSize = 17, .bold = true},
                                        {.x = 8, .y = middle, .anchorX = 0});
        header->setFillColor(platform::paletteColor("orange"));
        return;
    }
    const SettingsValues* settings = frame().feature<SettingsValues>();
    if (row.params().empty()) {
        // The speed slider between "Slow" and "Fast".
        display::newText(&row, {.text = QStringLiteral("Slow"), .fontSize = 14, .bold = true},
                         {.x = 10, .y = middle, .anchorX = 0});
        display::newText(&row, {.text = QStringLiteral("Fast"), .fontSize = 14, .bold = true},
                         {.x = kListWidth - 10, .y = middle, .anchorX = 1});
        const double speed = settings != nullptr ? settings->values().animationSpeed : 0.5;
        // The slider works in whole hundredths: a speed of 0.5 becomes 50, and the listener turns
        // 50 back into 0.5. Rounding matters because 0.29 * 100 falls just below 29 in floating
        // point and a plain cast would give 28. The listener ignores the phase, so each call saves
        // the speed.
        m_speedSlider =
            new widgets::Slider({.x = 60,
                                 .y = middle,
                                 .width = kListWidth - 120,
                                 .value = static_cast<int>(std::lround(speed * 100)),
                                 .listener =
                                     [this](widgets::Slider& slider, TouchPhase) {
                                         if (auto* values = frame().feature<SettingsValues>())
                                             values->setAnimationSpeed(slider.value() * 0.01);
                                     },
                                 .parent = &row});
        m_speedSlider->setObjectName(QStringLiteral("animationSpeedSlider"));
        return;
    }
    const QString placeName = QString::fromStdString(row.params().value("place", "Mid"));
    const QString base = QStringLiteral("images/ui/tables/table") + placeName;
    const Props centre{.x = kListWidth / 2, .y = middle};
    display::newImageRect(&row, base + QStringLiteral(".png"), kListWidth, kRowHeight, centre);
    // The selected picture is made for every such row and only shown or hidden. rowTouched() finds
    // it by its object name, so the two names must match.
    Picture* pressed = display::newImageRect(&row, base + QStringLiteral("Selected.png"),
                                             kListWidth, kRowHeight, centre);
    pressed->setObjectName(QStringLiteral("pressed"));
    pressed->setVisible(row.isPressed());
    Text* label = display::newText(&row, {.text = row.title(), .fontSize = 14},
                                   {.x = 16, .y = middle, .anchorX = 0});
    label->setFillColor(rgba(1, 0.88235, 0.88235));
    // The mark is decided at drawing time, which is why a changed choice needs a reload of the
    // list before it shows.
    if (isChecked(row.id())) {
        Text* mark =
            display::newText(&row, {.text = QStringLiteral("\u2713"), .fontSize = 22, .bold = true},
                             {.x = kListWidth - 24, .y = middle});
        mark->setFillColor(platform::paletteColor("orange"));
        mark->setObjectName(QStringLiteral("checkMark"));
    }
}

void SettingsWindow::rowTouched(TableRowEvent& event) {
    TableRow* row = event.row;
    // Headers and the slider row take no part in choosing; the slider reports through its own
    // listener.
    if (row == nullptr || row->isCategory() || row->params().empty()) return;
    if (event.phase == TableRowEvent::Phase::press ||
        event.phase == TableRowEvent::Phase::unpress) {
        // Press and unpress only switch the highlight of the row at hand; the choice itself waits
        // for the tap.
        for (DisplayObject* child : row->children())
            if (child->objectName() == QLatin1String("pressed"))
                child->setVisible(event.phase == TableRowEvent::Phase::press);
        return;
    }
    if (event.phase != TableRowEvent::Phase::tap) return;
    choose(event.id);
    // The whole list is reloaded because a choice affects two rows: the newly chosen one gains the
    // mark and the former one loses it.
    m_list->reload();
}

// Maps a row's id to a setting: "pg" stores "photo", "ec" stores "email", and "b&w" turns
// greyscale on. The last branch takes every other id as a background, and does nothing without an
// EditorField. Without SettingsValues no choice is applied, backgrounds included.
void SettingsWindow::choose(const QString& id) {
    auto* settings = frame().feature<SettingsValues>();
    if (settings == nullptr) return;
    if (id == QLatin1String("pg") || id == QLatin1String("ec"))
        settings->setSharingValue(id == QLatin1String("pg") ? QStringLiteral("photo")
                                                            : QStringLiteral("email"));
    else if (id == QLatin1String("color") || id == QLatin1String("b&w"))
        settings->setExportGreyscale(id == QLatin1String("b&w"));
    else if (id == QLatin1String("sr") || id == QLatin1String("hr"))
        settings->setShowRoutes(id == QLatin1String("sr"));
    else if (auto* field = frame().feature<EditorField>())
        field->setBackground(id);
}

// The rows of each pair test opposite conditions, so exactly one of the two is checked. Photo
// Gallery is checked for any sharing text other than "email", an empty one included. Ids outside
// the pairs are compared with the field's layout value.
bool SettingsWindow::isChecked(const QString& id) const {
    const SettingsValues* settings = frame().feature<SettingsValues>();
    if (settings == nullptr) return false;
    const EditorSettingsValues& values = settings->values();
    const bool email = values.sharingValue == QLatin1String("email");
    if (id == QLatin1String("pg")) return !email;
    if (id == QLatin1String("ec")) return email;
    if (id == QLatin1String("color")) return !values.exportGreyscale;
    if (id == QLatin1String("b&w")) return values.exportGreyscale;
    if (id == QLatin1String("sr")) return values.showRoutes;
    if (id == QLatin1String("hr")) return !values.showRoutes;
    const auto* field = frame().feature<EditorField>();
    return field != nullptr && field->layoutValue() == id;
}

// Returns the first checked row of the section. The result is empty for an unknown key, for the
// speed section, which has no rows, and when no row is checked, such as a layout value that
// matches none of the backgrounds.
QString SettingsWindow::checkedRow(const QString& section) const {
    for (const Section& candidate : sections()) {
        if (section != QLatin1String(candidate.key)) continue;
        for (const Row& row : candidate.rows)
            if (isChecked(QLatin1String(row.id))) return QLatin1String(row.id);
    }
    return {};
}

void SettingsWindow::closeSettings() {
    // The list is removed by itself because it is not a child of the window. Touches come back at
    // once, before the fade has ended.
    if (m_list) m_list->removeSelf();
    if (m_content) m_content->removeSelf();
    frame().enableTouches();
    Transition& transition = frame().context().stage.transition();
    // The callback runs after this method has returned, so it holds a guarded pointer and does
    // nothing if the window is gone by then. The alpha test leaves the window visible if it has
    // been made opaque again in the meantime.
    QPointer<Group> window = m_window.data();
    transition.to(window, {{QStringLiteral("alpha"), 0}},
                  {.time = kFadeOutMs, .easing = QEasingCurve::InOutQuad, .onComplete = [window] {
                       if (window && window->alpha() <= 0) window->setVisible(false);
                   }});
}

void SettingsWindow::dump(Json& state) const {
    Json checked = Json::object();
    // The speed section is left out because it has no row to check; its state is reported as the
    // slider's value, or null while the window is closed or no slider exists.
    for (const char* section : {"sharing", "colour", "routes", "background"})
        checked[section] = checkedRow(QLatin1String(section));
    state["settingsWindow"] = {
        {"open", isOpen()},
        {"checked", checked},
        {"speedSlider", m_speedSlider && isOpen() ? Json(m_speedSlider->value()) : Json(nullptr)}};
}
