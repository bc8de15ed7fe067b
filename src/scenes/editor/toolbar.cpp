#include "scenes/editor/toolbar.h"

#include "scenes/editor/editor_scene.h"
#include "scenes/editor/tools.h"

using namespace platform;
using platform::widgets::Button;
using platform::widgets::OnOffSwitch;
using platform::widgets::Switch;
using platform::widgets::SwitchOptions;

namespace editor_toolbar {

namespace {

constexpr double kTopY = 27;         // below the top edge: the centre of the top switches
constexpr double kBottomY = 33;      // above the bottom edge: the centre of the bottom bar
constexpr double kPlayerBarY = 108;  // above the bottom edge
const QString kBar = QStringLiteral("images/ui/windows/menuBar.png");
const QString kDownArrow = QStringLiteral("images/icons/downArrow.png");

bool swallow(TouchEvent&) {
    return true;
}

Switch* newSwitch(EditorScene& scene, const QString& id, const QString& style, double x, double y,
                  std::function<void(Switch&)> onRelease) {
    return new Switch(SwitchOptions{.id = id,
                                    .style = style,
                                    .x = x,
                                    .y = y,
                                    .onRelease = std::move(onRelease),
                                    .parent = scene.layer(EditorScene::Layer::toolbar)});
}

Text* label(Group* parent, const QString& text, double x, double size) {
    return display::newText(parent, {.text = text, .x = x, .fontSize = size, .bold = true});
}

}  // namespace

void buildBars(EditorScene& scene) {
    EditorControls& c = scene.editorControls;
    const EditorConfig& config = scene.editorConfig;
    Group* toolbar = scene.layer(EditorScene::Layer::toolbar);
    c.topBar = display::newImageRect(toolbar, kBar, 1024, 60, {.x = 512, .y = config.top + 24});
    c.bottomBar =
        display::newImageRect(toolbar, kBar, 1024, 70, {.x = 512, .y = config.bottom - kBottomY});
    c.topBar->addTouchListener(swallow);
    c.bottomBar->addTouchListener(swallow);
    Group* playerBarLayer = scene.layer(EditorScene::Layer::playerBar);
    c.playerBar =
        display::newImageRect(playerBarLayer, kBar, 1024, 60,
                              {.x = 512, .y = config.bottom - kPlayerBarY, .isVisible = false});
    c.playerBar->addTouchListener(swallow);
    c.paletteGroup =
        display::newGroup(playerBarLayer, {.x = config.left + 5, .y = config.bottom - kPlayerBarY});
}

void buildRunAndOptions(EditorScene& scene) {
    EditorControls& c = scene.editorControls;
    const EditorConfig& config = scene.editorConfig;
    c.buttonRun = newSwitch(scene, QString(), QStringLiteral("animate"), config.left + 875,
                            config.top + kTopY, [&scene](Switch& button) {
                                if (scene.hooks.toggleRun)
                                    scene.hooks.toggleRun();
                                else
                                    button.setState(false);  // nothing can run yet
                            });
    c.buttonReset = new Button({.x = config.left + 785,
                                .y = config.top + kTopY,
                                .width = 100,
                                .height = 50,
                                .defaultFile = QStringLiteral("images/ui/buttons/reset.png"),
                                .overFile = QStringLiteral("images/ui/buttons/resetOver.png"),
                                .onRelease = [&scene](Button&) { runHook(scene.hooks.rewindPlay); },
                                .parent = scene.layer(EditorScene::Layer::toolbar)});
    c.buttonReset->setVisible(false);
    c.optionsButton = newSwitch(
        scene, QStringLiteral("optionsMenu"), QStringLiteral("text"), config.left + 60,
        config.top + kTopY, [&scene](Switch& button) { scene.tools().sideMenuPressed(button); });
    label(c.optionsButton, QStringLiteral("Options"), 0, 15);
}

void buildPlaybookSwitches(EditorScene& scene) {
    EditorControls& c = scene.editorControls;
    const EditorConfig& config = scene.editorConfig;
    c.playBookB = newSwitch(scene, QString(), QStringLiteral("playList"), config.left + 480,
                            config.top + kTopY,
                            [&scene](Switch& button) { scene.tools().playsPressed(button); });
    // The group handed to the playbook list: its first element is the switch.
    c.playBookListButton = display::newGroup(scene.layer(EditorScene::Layer::toolbar));
    c.playBookListB = new Switch(SwitchOptions{
        .style = QStringLiteral("text"),
        .x = config.left + 180,
        .y = config.top + kTopY,
        .onRelease = [&scene](Switch& button) { scene.tools().playBooksPressed(&button); },
        .parent = c.playBookListButton});
    display::newImageRect(c.playBookListB, kDownArrow, 12, 8, {.x = -50});
    label(c.playBookListB, QStringLiteral("PlayBooks"), 8, 15);
    c.saveB = newSwitch(scene, QStringLiteral("saveB"), QStringLiteral("text"), config.left + 785,
                        config.top + kTopY,
                        [&scene](Switch& button) { scene.tools().savePressed(button); });
    display::newImageRect(c.saveB, QStringLiteral("images/icons/save.png"), 14, 14, {.x = -40});
    label(c.saveB, QStringLiteral("Save"), 6, 15);
    // The reset button shares the Save switch's place and lies over it.
    c.buttonReset->toFront();
}

void buildMainMenuSwitch(EditorScene& scene) {
    EditorControls& c = scene.editorControls;
    const EditorConfig& config = scene.editorConfig;
    c.mainMenuOptions = newSwitch(
        scene, QStringLiteral("mainMenu"), QStringLiteral("text"), config.right - 60,
        config.top + kTopY, [&scene](Switch& button) { scene.tools().sideMenuPressed(button); });
    display::newImageRect(c.mainMenuOptions, QStringLiteral("images/ui/buttons/appMenu.png"), 70,
                          54);
}

void buildToolSwitches(EditorScene& scene) {
    EditorControls& c = scene.editorControls;
    const EditorConfig& config = scene.editorConfig;
    const double y = config.bottom - kBottomY;
    const std::pair<QString, QPointer<Switch>*> palettes[] = {
        {QStringLiteral("offense"), &c.offenseB},
        {QStringLiteral("defense"), &c.defenseB},
        {QStringLiteral("presets"), &c.presetsB}};
    int i = 3;
    for (const auto& [id, target] : palettes) {
        Switch* button =
            newSwitch(scene, id, QStringLiteral("playerOption"), config.left + 1024 + 60 - 120 * i,
                      y, [&scene](Switch& pressed) { scene.tools().palettePressed(pressed); });
        display::newImageRect(button, kDownArrow, 12, 8, {.x = -45, .rotation = 180});
        QString name = id;
        name[0] = name[0].toUpper();
        label(button, name, 8, 16);
        *target = button;
        --i;
    }
    const std::pair<QString, QPointer<Switch>*> tools[] = {
        {QStringLiteral("normalLine"), &c.normalLineB},
        {QStringLiteral("tLine"), &c.tLineB},
        {QStringLiteral("motionLine"), &c.motionLineB},
        {QStringLiteral("shootLine"), &c.shootLineB},
        {QStringLiteral("zoneLine"), &c.zoneLineB},
        {QStringLiteral("passMode"), &c.passModeB},
        {QStringLiteral("playerSettings"), &c.playerSettingsB}};
    i = 1;
    for (const auto& [id, target] : tools) {
        const bool pass = id == QLatin1String("passMode");
        Switch* button = newSwitch(scene, id, QStringLiteral("routeOption"),
                                   config.left + 60 * i - 34, y, [&scene, pass](Switch& pressed) {
                                       if (pass)
                                           scene.tools().passModePressed(pressed);
                                       else
                                           scene.tools().routeToolPressed(pressed);
                                   });
        display::newImageRect(button, QStringLiteral("images/ui/buttons/%1.png").arg(id), 50, 70);
        *target = button;
        ++i;
    }
    c.trash = newSwitch(scene, QStringLiteral("trashCan"), QStringLiteral("routeOption"),
                        c.playerSettingsB->x() + 60, y,
                        [&scene](Switch& pressed) { scene.tools().palettePressed(pressed); });
    c.trashIcon =
        display::newImageRect(c.trash, QStringLiteral("images/ui/buttons/trash.png"), 50, 70);
}

void buildLineMode(EditorScene& scene) {
    EditorControls& c = scene.editorControls;
    const EditorConfig& config = scene.editorConfig;
    c.lineMode = display::newGroup(
        scene.layer(EditorScene::Layer::toolbar),
        {.x = c.trash->x() + 104, .y = config.bottom - kBottomY, .isVisible = false});
    Text* text = display::newText(
        c.lineMode,
        {.text = QStringLiteral("Straight lines"), .y = -20, .fontSize = 15, .bold = true});
    text->setFillColor(rgba(0.5, 0.5, 0.5));
    c.lineModeSwitch = new OnOffSwitch(
        {.y = 12,
         .onRelease =
             [&scene](Switch& button) { scene.editorConfig.straightLineMode = button.isOn(); },
         .parent = c.lineMode});
}

void showRunControls(EditorScene& scene) {
    EditorControls& c = scene.editorControls;
    const bool running = scene.editorState.playRunning;
    if (c.buttonReset) c.buttonReset->setVisible(running);
    if (c.saveB) c.saveB->setAlpha(running ? 0 : 1);
}

}  // namespace editor_toolbar
