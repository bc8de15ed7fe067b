// The editor's top and bottom bars with their switches, the player bar, and the rules by which
// the route tools, pass mode, the player-settings tool, the palettes and the trash are chosen.
// Owns the switches' state; their objects belong to the frame's toolbar and player-bar layers.
#pragma once

#include <QPointer>

#include "platform/widgets/button.h"
#include "platform/widgets/switch.h"
#include "scenes/editor/editor_feature.h"

class Toolbar : public EditorFeature {
public:
    static constexpr double kReadOnlyAlpha = 0.5;

    using EditorFeature::EditorFeature;

    void create() override;
    void toolReset(const ToolReset& reset) override;
    void editableChanged(bool editable) override;
    void dump(Json& state) const override;

    // While a run is active the reset button takes the Save switch's place.
    void showRunControls(bool runActive);
    void setRunSwitch(bool on);
    // straightLineMode: the "Straight lines" switch is on.
    bool straightLineMode() const { return m_straightLineMode; }
    // The route tools, the pass-mode and player-settings switches and the trash of the bottom
    // bar; the chalk bar takes their place while it is open.
    void showToolButtons(bool shown);
    // Where the palette's strip lies, in the player bar.
    platform::Group* paletteGroup() const { return m_paletteGroup; }

private:
    using Switch = platform::widgets::Switch;
    using Button = platform::widgets::Button;

    void buildBars();
    void buildTopSwitches();
    void buildToolSwitches();
    void buildLineMode();
    void registerPanels();
    Switch* newSwitch(const char* name, const QString& id, const QString& style, double x, double y,
                      std::function<void(Switch&)> onRelease);

    // The switch actions, called when the finger comes up (the state has turned).
    void routeToolPressed(Switch& button);
    void passModePressed(Switch& button);
    void palettePressed(Switch& button);
    // From a press (with the switch) or from the playbook manager's request (without).
    void playBooksPressed(Switch* button);
    void rewindAndClose();

    QPointer<platform::Picture> m_topBar, m_bottomBar, m_playerBar;
    QPointer<platform::Group> m_paletteGroup;
    QPointer<Switch> m_playBookListB;
    QPointer<platform::Group> m_playBookListButton;  // the group whose first element is the switch
    QPointer<Switch> m_playBookB;
    QPointer<Switch> m_saveB;
    QPointer<Button> m_buttonReset;
    QPointer<Switch> m_buttonRun;
    QPointer<Switch> m_normalLineB, m_tLineB, m_motionLineB, m_shootLineB, m_zoneLineB;
    QPointer<Switch> m_passModeB, m_playerSettingsB, m_trash;
    QPointer<platform::Picture> m_trashIcon;
    QPointer<Switch> m_offenseB, m_defenseB, m_presetsB;
    QPointer<platform::Group> m_lineMode;
    QPointer<Switch> m_lineModeSwitch;
    bool m_straightLineMode = false;
};
