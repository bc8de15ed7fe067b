// The tool state machine of the editor's switches: choosing and leaving tools, closing every
// panel, the side menus sliding, the PlayBooks switch and read-only greying. Owned by the
// editor scene; works on the scene's state and controls, owns nothing.
#pragma once

#include <optional>
#include <QString>

#include "platform/widgets/switch.h"

class EditorScene;

class EditorTools {
public:
    static constexpr double kSlideMs = 200;
    static constexpr double kOptionsOut = -200;
    static constexpr double kMainMenuOut = 200;
    static constexpr double kReadOnlyAlpha = 0.5;

    explicit EditorTools(EditorScene& scene) : m_scene(scene) {}

    // Leaves the current tool; every grouped switch but the one named is switched off.
    void resetTool(const std::optional<QString>& keep = std::nullopt);
    void closePanels();
    void closeSidePanels(double durationMs = kSlideMs);
    void setEditable(bool editable);

    // The switch actions, called when the finger comes up (the state has turned).
    void routeToolPressed(platform::widgets::Switch& button);
    void passModePressed(platform::widgets::Switch& button);
    void palettePressed(platform::widgets::Switch& button);
    void sideMenuPressed(platform::widgets::Switch& button);
    // From a press (with the switch) or from the playbook manager's request (without).
    void playBooksPressed(platform::widgets::Switch* button);
    void playsPressed(platform::widgets::Switch& button);
    void savePressed(platform::widgets::Switch& button);

    bool isOptionsPanelIn() const;
    bool isMainMenuIn() const;

private:
    void slide(platform::DisplayObject* panel, double from, double to, double durationMs);
    void rewindAndClose();

    EditorScene& m_scene;
};
