/*
 * Builds the two sliding panels and the switches that drive them, and hands presses on the options
 * panel to the features that do the work. A panel's x tells where it stands: 0 is in, -200
 * (options) or 200 (main menu) is out, and slide() moves it between the two. Switch and position
 * are separate state: toolReset() clears a switch without moving its panel, while
 * closeSidePanels() goes by the switches. So panels have to be closed before the tools are reset.
 */
#include "scenes/editor/side_menus.h"

#include "scenes/editor/play_animation.h"

#include "platform/controls.h"
#include "scenes/editor/button_touched.h"
#include "scenes/editor/chalk.h"
#include "scenes/editor/field.h"
#include "scenes/editor/notes.h"
#include "scenes/editor/panels.h"
#include "scenes/editor/play_flip.h"
#include "scenes/editor/settings_window.h"
#include "scenes/editor/share_play.h"
#include "scenes/editor/top_bar.h"
#include "scenes/scene_context.h"

using namespace platform;
using namespace editor_buttons;

namespace {

// x is the strip's centre: area.left + 97.5 puts the left edge of the 195-wide strip at area.left.
Shape* strip(Group* panel, double x) {
    Shape* rect = display::newRect(panel, x, 384, SideMenus::kStripWidth, 768);
    const double grey = SideMenus::kStripGrey;
    rect->setFillColor(rgba(grey, grey, grey));
    rect->setAlpha(SideMenus::kStripAlpha);
    // Returning true takes the touch, so a press between the buttons does not reach the field
    // below.
    rect->addTouchListener([](TouchEvent&) { return true; });
    return rect;
}

}  // namespace

void SideMenus::create() {
    buildOptionsPanel();
    buildMainMenu();
    buildSwitches();
    PanelRegistry& panels = frame().panels();
    panels.add(PanelSlot::sidePanels,
               {QStringLiteral("optionsPanel"), [this] { return isOptionsPanelIn(); },
                [this] { closeSidePanels(); }});
    // closeSidePanels() in the entry above covers both panels, so the main menu's entry has no
    // close function.
    panels.add(PanelSlot::sidePanels,
               {QStringLiteral("mainMenu"), [this] { return isMainMenuIn(); }, {}});
}

void SideMenus::buildOptionsPanel() {
    const VisibleArea& area = frame().area();
    Group* panel = display::newGroup(frame().layer(EditorLayer::optionsPanel));
    m_optionsPanel = panel;
    strip(panel, area.left + kStripWidth / 2);
    const double x = area.left + 95;
    // One picture name gives two files: "flip" stands for flip.png and flipOver.png. The buttons
    // share optionPressed(), which tells them apart by pointer.
    const auto button = [this, panel, x, &area](const char* name, const char* picture, double y) {
        const QString base = QStringLiteral("images/ui/buttons/") + QLatin1String(picture);
        auto* made = new Button({.x = x,
                                 .y = area.top + y,
                                 .width = 200,
                                 .height = 50,
                                 .defaultFile = base + QStringLiteral(".png"),
                                 .overFile = base + QStringLiteral("Over.png"),
                                 .onRelease = [this](Button& pressed) { optionPressed(pressed); },
                                 .parent = panel});
        made->setObjectName(QLatin1String(name));
        return made;
    };
    m_attachNoteB = button("attachNoteB", "attachNotes", 120);
    setControlLabel(m_attachNoteB, QStringLiteral("Notes"));
    m_emailSharingB = button("emailSharingB", "emailSharing", 200);
    setControlLabel(m_emailSharingB, QStringLiteral("Share Play"));
    m_flipB = button("flipB", "flip", 280);
    setControlLabel(m_flipB, QStringLiteral("Flip Left/Right"));
    // optionPressed() passes this id to flipPlay() unchanged, so it is the flip's direction and
    // not just a name.
    m_flipB->setId(QStringLiteral("horizontal"));
    m_flipVert = button("flipVert", "flipUpDown", 360);
    setControlLabel(m_flipVert, QStringLiteral("Flip Up/Down"));
    m_flipVert->setId(QStringLiteral("vertical"));
    m_settingsB = button("settingsB", "settings", 440);
    setControlLabel(m_settingsB, QStringLiteral("Settings"));
    // Works on the field directly instead of through optionPressed(), and has no read-only check:
    // it changes how the field looks.
    m_blackAndWhiteB = new Switch({.style = QStringLiteral("bw"),
                                   .x = x,
                                   .y = area.top + 520,
                                   .onRelease =
                                       [this](Switch& pressed) {
                                           if (auto* field = frame().feature<EditorField>())
                                               field->setBlackAndWhite(pressed.isOn());
                                       },
                                   .parent = panel});
    m_blackAndWhiteB->setObjectName(QStringLiteral("blackAndWhiteB"));
    setControlLabel(m_blackAndWhiteB, QStringLiteral("Black & White"));
    m_chalkB = button("chalkB", "chalkB", 600);
    setControlLabel(m_chalkB, QStringLiteral("Chalk"));
    // Out in two ways: alpha 0, and x one unit beyond kOptionsOut. Either makes isOptionsPanelIn()
    // false; the first slide() sets the alpha to 1.
    panel->setAlpha(0);
    panel->setX(-201);
}

void SideMenus::buildMainMenu() {
    const VisibleArea& area = frame().area();
    Group* panel = display::newGroup(frame().layer(EditorLayer::mainMenuPanel));
    m_mainMenuPanel = panel;
    strip(panel, area.right - kStripWidth / 2);
    const double x = area.right - 95;
    EditorFrame& editor = frame();
    // Each leaves the editor for its screen.
    const auto button = [panel, x, &area, &editor](const char* name, const char* picture,
                                                   const char* label, double y, const char* scene,
                                                   const char* effect) {
        Picture* made = display::newImageRect(
            panel, QStringLiteral("images/ui/buttons/%1.png").arg(QLatin1String(picture)), 200, 50,
            {.x = x, .y = area.top + y});
        made->setObjectName(QLatin1String(name));
        setControlLabel(made, QString::fromUtf8(label));
        // The action outlives this function, so it copies the scene and effect pointers, which
        // point to string literals, and refers to the frame instead of the locals.
        buttonTouched(made, {.action = [&editor, scene, effect](DisplayObject*) {
                          editor.changeScene(QLatin1String(scene), QLatin1String(effect));
                      }});
    };
    button("VantrelNetwork", "menuVTNetwork", "Vantrel Network", 120, "vantrel_network",
           "slideDown");
    button("VTContact", "menuContact", "Contact Us", 200, "contact_us", "fade");
    button("helpB", "tutorials", "Tutorials", 280, "how_to", "fade");
    // The strip is 195 wide and ends at area.right, so a shift of 200 puts it wholly past that
    // edge.
    panel->setX(kMainMenuOut);
}

void SideMenus::buildSwitches() {
    const VisibleArea& area = frame().area();
    Group* toolbar = frame().layer(EditorLayer::toolbar);
    const double y = area.top + top_bar::kTopY;
    // The id picks the panel in sideMenuPressed() and is compared with the kept id in toolReset(),
    // so the two switches need different ones.
    m_optionsButton =
        new Switch({.id = QStringLiteral("optionsMenu"),
                    .style = QStringLiteral("text"),
                    .x = area.left + top_bar::kOptionsX,
                    .y = y,
                    .onRelease = [this](Switch& pressed) { sideMenuPressed(pressed); },
                    .parent = toolbar});
    m_optionsButton->setObjectName(QStringLiteral("optionsButton"));
    display::newText(m_optionsButton,
                     {.text = QStringLiteral("Options"), .fontSize = 15, .bold = true});
    m_mainMenuOptions =
        new Switch({.id = QStringLiteral("mainMenu"),
                    .style = QStringLiteral("text"),
                    .x = area.right - top_bar::kMainMenuX,
                    .y = y,
                    .onRelease = [this](Switch& pressed) { sideMenuPressed(pressed); },
                    .parent = toolbar});
    m_mainMenuOptions->setObjectName(QStringLiteral("mainMenuOptions"));
    setControlLabel(m_mainMenuOptions, QStringLiteral("Menu"));
    top_bar::fitSkin(*m_mainMenuOptions, top_bar::kMainMenuWidth);
    display::newImageRect(m_mainMenuOptions, QStringLiteral("images/ui/buttons/appMenu.png"), 70,
                          54);
}

// Presses of the options panel's buttons. The editing ones are refused in a read-only
// playbook; the notes, sharing, flipping, settings and chalk features do the work of theirs.
void SideMenus::optionPressed(Button& button) {
    // A branch returns only when its feature exists; otherwise the press falls through to the
    // read-only check at the end.
    if (&button == m_chalkB) {
        if (auto* chalk = frame().feature<Chalk>()) {
            chalk->toggleChalkBar();
            return;
        }
    }
    if (&button == m_attachNoteB) {
        if (auto* notes = frame().feature<Notes>()) {
            notes->openNotes();
            return;
        }
    }
    if (&button == m_emailSharingB) {
        if (auto* share = frame().feature<SharePlay>()) {
            share->sharePlay();
            return;
        }
    }
    if (&button == m_settingsB) {
        if (auto* settings = frame().feature<SettingsWindow>()) {
            settings->openSettings();
            return;
        }
    }
    if (&button == m_flipB || &button == m_flipVert) {
        if (auto* flip = frame().feature<PlayFlip>()) {
            flip->flipPlay(button.id());
            return;
        }
    }
    // Reached when no feature took the press. A feature that is there does its own refusing, as
    // sharePlay() does, so the alert is not shown twice.
    const bool editing = &button == m_emailSharingB || &button == m_flipB ||
                         &button == m_flipVert || &button == m_settingsB;
    if (editing && frame().isReadOnly()) frame().alertUser(editor_alerts::Alert::readOnly);
}

void SideMenus::sideMenuPressed(Switch& button) {
    const bool options = button.id() == QLatin1String("optionsMenu");
    Group* panel = options ? m_optionsPanel : m_mainMenuPanel;
    const double out = options ? kOptionsOut : kMainMenuOut;
    frame().layer(EditorLayer::optionsPanel)->setAlpha(1);
    if (!button.isOn()) {
        // The switch has already changed when this runs, so off means the user has just closed the
        // panel. The slide starts from 0, the fully open place.
        slide(panel, 0, out, kSlideMs);
        frame().enableTouches();
        return;
    }
    // Closing every panel also slides the other side panel out.
    frame().closePanels();
    if (auto* chalk = frame().feature<Chalk>()) chalk->closeChalkBar();
    // Must follow closePanels(): the reset switches both side menus off, and closeSidePanels()
    // would then pass over the other panel and leave it in.
    frame().resetTool();
    frame().disableTouches();
    // The steps above can switch the pressed button off as well. It has to be on again, or
    // closeSidePanels() would not close this panel later.
    button.setState(true);
    if (PlayAnimation* run = frame().feature<PlayAnimation>()) run->pauseIfPlaying();
    slide(panel, out, 0, kSlideMs);
}

// The panel jumps to the start position and then moves to the end, so a caller that passes the
// present x gets no jump.
void SideMenus::slide(DisplayObject* panel, double from, double to, double durationMs) {
    if (panel == nullptr) return;
    Transition& transition = frame().context().stage.transition();
    // A slide the other way that has not finished yet must not pull the panel back.
    transition.cancel(panel);
    panel->setX(from);
    panel->setAlpha(1);
    transition.to(panel, {{QStringLiteral("x"), to}}, {.time = durationMs});
}

// Touches stay as they are here; sideMenuPressed() turns them on itself when the user closes a
// panel.
void SideMenus::closeSidePanels(double durationMs) {
    if (m_optionsButton && m_optionsButton->isOn()) {
        m_optionsButton->setState(false);
        // Starts from where the panel is: one caught at -80 on its way in goes back from -80 to
        // -200.
        slide(m_optionsPanel, m_optionsPanel->x(), kOptionsOut, durationMs);
    }
    if (m_mainMenuOptions && m_mainMenuOptions->isOn()) {
        m_mainMenuOptions->setState(false);
        slide(m_mainMenuPanel, m_mainMenuPanel->x(), kMainMenuOut, durationMs);
    }
}

// A panel on its way counts as in: at x -150 this is true, at -200 false.
bool SideMenus::isOptionsPanelIn() const {
    return m_optionsPanel && m_optionsPanel->x() > kOptionsOut && m_optionsPanel->alpha() > 0;
}

// No alpha test is needed, since this panel is built at x 200 with its alpha untouched.
bool SideMenus::isMainMenuIn() const {
    return m_mainMenuPanel && m_mainMenuPanel->x() < kMainMenuOut;
}

// With "mainMenu" to keep, only the Options switch goes off; with nothing to keep, or the id of a
// drawing tool, both do.
void SideMenus::toolReset(const ToolReset& reset) {
    // Only the look changes: the panels stay where they are.
    for (Switch* button : {m_optionsButton.data(), m_mainMenuOptions.data()})
        if (button && (!reset.keep || button->id() != *reset.keep)) button->setState(false);
}

// Dims the buttons to half but leaves them in place, so a press can still bring the read-only
// alert. Notes, Chalk and Black & White keep their full look.
void SideMenus::editableChanged(bool editable) {
    for (DisplayObject* control :
         std::initializer_list<DisplayObject*>{m_emailSharingB, m_flipB, m_flipVert, m_settingsB})
        if (control != nullptr) control->setAlpha(editable ? 1 : kReadOnlyAlpha);
}
