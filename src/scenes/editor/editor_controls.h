// editorControls: the editor's controls and panels by the names the rest of the editor uses.
// Non-owning: every object belongs to one of the scene's layers; QPointer since panels built
// on demand come and go.
#pragma once

#include <QPointer>

#include "platform/display.h"
#include "platform/widgets/button.h"
#include "platform/widgets/switch.h"
#include "ui/message_box.h"

struct EditorControls {
    template <typename T>
    using Ref = QPointer<T>;
    using Switch = platform::widgets::Switch;
    using Button = platform::widgets::Button;

    Ref<platform::Picture> background;
    Ref<platform::Shape> whiteRect;
    Ref<platform::Picture> fieldPicture;
    Ref<platform::Picture> topBar;
    Ref<platform::Picture> bottomBar;
    Ref<platform::Picture> playerBar;
    Ref<platform::Group> paletteGroup;
    Ref<platform::Text> title;
    Ref<platform::Text> headerNote;
    Ref<platform::Text> headerTitle;

    // Top bar.
    Ref<Switch> optionsButton;
    Ref<Switch> playBookListB;
    Ref<platform::Group> playBookListButton;  // the group whose first element is the switch
    Ref<Switch> playBookB;
    Ref<Switch> saveB;
    Ref<Button> buttonReset;
    Ref<Switch> buttonRun;
    Ref<Switch> mainMenuOptions;

    // Bottom bar.
    Ref<Switch> normalLineB, tLineB, motionLineB, shootLineB, zoneLineB, passModeB, playerSettingsB;
    Ref<Switch> trash;
    Ref<platform::Picture> trashIcon;
    Ref<platform::Group> lineMode;
    Ref<Switch> lineModeSwitch;
    Ref<Switch> offenseB, defenseB, presetsB;

    // Options panel.
    Ref<platform::Group> optionsPanel;
    Ref<Button> attachNoteB, emailSharingB, flipB, flipVert, settingsB, chalkB;
    Ref<Switch> blackAndWhiteB;

    // Main menu panel.
    Ref<platform::Group> mainMenuPanel;
    // Home-made picture buttons: dimmed while held (they have no pressed picture).
    Ref<platform::Picture> VantrelNetwork, VTContact, helpB;

    Ref<MessageBox> messageBox;
};
