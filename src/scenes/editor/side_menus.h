// The two side menus that slide in over the field, with their switches in the top bar: the
// options panel at the left and the main menu at the right. Owns both panels' state; their
// objects belong to the frame's layers.
#pragma once

#include <QPointer>

#include "platform/widgets/button.h"
#include "platform/widgets/switch.h"
#include "scenes/editor/editor_feature.h"

class SideMenus : public EditorFeature {
public:
    static constexpr double kStripWidth = 195;
    static constexpr double kStripGrey = 0.11372;
    static constexpr double kStripAlpha = 0.65;
    static constexpr double kSlideMs = 200;
    static constexpr double kOptionsOut = -200;
    static constexpr double kMainMenuOut = 200;
    static constexpr double kReadOnlyAlpha = 0.5;

    using EditorFeature::EditorFeature;

    void create() override;
    void toolReset(const ToolReset& reset) override;
    void editableChanged(bool editable) override;

    // Slides whichever side panel is in back out and switches its switch off.
    void closeSidePanels(double durationMs = kSlideMs);
    bool isOptionsPanelIn() const;
    // The options panel's group: controls placed in it slide with it.
    platform::Group* optionsPanel() const { return m_optionsPanel; }
    bool isMainMenuIn() const;

private:
    using Switch = platform::widgets::Switch;
    using Button = platform::widgets::Button;

    void buildOptionsPanel();
    void buildMainMenu();
    void buildSwitches();
    void sideMenuPressed(Switch& button);
    void optionPressed(Button& button);
    void slide(platform::DisplayObject* panel, double from, double to, double durationMs);

    QPointer<Switch> m_optionsButton;
    QPointer<Switch> m_mainMenuOptions;
    QPointer<platform::Group> m_optionsPanel;
    QPointer<platform::Group> m_mainMenuPanel;
    QPointer<Button> m_attachNoteB, m_emailSharingB, m_flipB, m_flipVert, m_settingsB, m_chalkB;
    QPointer<Switch> m_blackAndWhiteB;
};
