#include "scenes/editor/side_menus.h"

#include "scenes/editor/button_touched.h"
#include "scenes/editor/editor_scene.h"
#include "scenes/editor/field.h"
#include "scenes/editor/tools.h"

using namespace platform;
using platform::widgets::Button;
using platform::widgets::Switch;
using namespace editor_buttons;

namespace editor_side_menus {

namespace {

Shape* strip(Group* panel, double x) {
    Shape* rect = display::newRect(panel, x, 384, kStripWidth, 768);
    rect->setFillColor(rgba(kStripGrey, kStripGrey, kStripGrey));
    rect->setAlpha(kStripAlpha);
    rect->addTouchListener([](TouchEvent&) { return true; });
    return rect;
}

Button* panelButton(Group* panel, const QString& name, double x, double y,
                    std::function<void()> action) {
    const QString base = QStringLiteral("images/ui/buttons/") + name;
    return new Button({.x = x,
                       .y = y,
                       .width = 200,
                       .height = 50,
                       .defaultFile = base + QStringLiteral(".png"),
                       .overFile = base + QStringLiteral("Over.png"),
                       .onRelease = [action = std::move(action)](Button&) { action(); },
                       .parent = panel});
}

// An editing action of the options panel: refused with the read-only alert.
std::function<void()> editing(EditorScene& scene, std::function<void()> action) {
    return [&scene, action = std::move(action)] {
        if (scene.isReadOnly())
            scene.alertUser(editor_alerts::Alert::readOnly);
        else
            action();
    };
}

}  // namespace

void buildOptionsPanel(EditorScene& scene) {
    EditorControls& c = scene.editorControls;
    const EditorConfig& config = scene.editorConfig;
    Group* panel = display::newGroup(scene.layer(EditorScene::Layer::optionsPanel));
    c.optionsPanel = panel;
    strip(panel, config.left + kStripWidth / 2);
    const double x = config.left + 95;
    const double top = config.top;
    EditorHooks& hooks = scene.hooks;
    c.attachNoteB = panelButton(panel, QStringLiteral("attachNotes"), x, top + 120,
                                [&hooks] { runHook(hooks.openNotes); });
    c.emailSharingB = panelButton(panel, QStringLiteral("emailSharing"), x, top + 200,
                                  editing(scene, [&hooks] { runHook(hooks.sharePlay); }));
    c.flipB = panelButton(panel, QStringLiteral("flip"), x, top + 280, editing(scene, [&hooks] {
                              runHook(hooks.flipPlay, QStringLiteral("horizontal"));
                          }));
    c.flipB->setId(QStringLiteral("horizontal"));
    c.flipVert = panelButton(
        panel, QStringLiteral("flipUpDown"), x, top + 360,
        editing(scene, [&hooks] { runHook(hooks.flipPlay, QStringLiteral("vertical")); }));
    c.flipVert->setId(QStringLiteral("vertical"));
    c.settingsB = panelButton(panel, QStringLiteral("settings"), x, top + 440,
                              editing(scene, [&hooks] { runHook(hooks.openSettings); }));
    c.blackAndWhiteB = new Switch(
        {.style = QStringLiteral("bw"),
         .x = x,
         .y = top + 520,
         .onRelease =
             [&scene](Switch& button) { editor_field::setBlackAndWhite(scene, button.isOn()); },
         .parent = panel});
    c.chalkB = panelButton(panel, QStringLiteral("chalkB"), x, top + 600,
                           [&hooks] { runHook(hooks.openChalkBar); });
    panel->setAlpha(0);
    panel->setX(-201);
}

void buildMainMenu(EditorScene& scene) {
    EditorControls& c = scene.editorControls;
    const EditorConfig& config = scene.editorConfig;
    Group* panel = display::newGroup(scene.layer(EditorScene::Layer::mainMenuPanel));
    c.mainMenuPanel = panel;
    strip(panel, config.right - kStripWidth / 2);
    const double x = config.right - 95;
    const auto menuButton = [panel, x](const QString& name, double y, ImageButton button) {
        Picture* picture = display::newImageRect(
            panel, QStringLiteral("images/ui/buttons/") + name + QStringLiteral(".png"), 200, 50,
            {.x = x, .y = y});
        buttonTouched(picture, std::move(button));
        return picture;
    };
    c.VantrelNetwork = menuButton(
        QStringLiteral("menuVTNetwork"), config.top + 120, {.action = [&scene](auto) {
            scene.changeScene(QStringLiteral("vantrel_network"), QStringLiteral("slideDown"));
        }});
    c.VTContact =
        menuButton(QStringLiteral("menuContact"), config.top + 200, {.action = [&scene](auto) {
                       scene.changeScene(QStringLiteral("contact_us"), QStringLiteral("fade"));
                   }});
    c.helpB = menuButton(QStringLiteral("tutorials"), config.top + 280, {.action = [&scene](auto) {
                             scene.changeScene(QStringLiteral("how_to"), QStringLiteral("fade"));
                         }});
    panel->setX(EditorTools::kMainMenuOut);
}

}  // namespace editor_side_menus
