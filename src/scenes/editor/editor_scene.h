// The editor scene's frame: its display layers, bottom to top, and its base background.
// The scene owns its view and so every layer and object in them.
#pragma once

#include <array>

#include "platform/scene.h"
#include "scenes/scene_context.h"

class EditorScene : public platform::Scene {
    Q_OBJECT
public:
    // Every object of the editor lives in one of these layers, in this order.
    enum class Layer {
        baseBackground,
        fieldBackground,
        greyscaleSheet,
        defensiveRoutes,
        dPlayersGroup,
        offensiveRoutes,
        oPlayersGroup,
        chalkDrawings,
        passLines,
        ball,
        playsListWindow,
        savePlayWindow,
        trashOptionsBar,
        optionsPanel,
        mainMenuPanel,
        notesWindow,
        pictureHeader,
        settingsWindow,
        playerSettingsPanel,
        chalkSettingsPanel,
        playerBar,
        toolbar,
        chalkBar,
        settingsList,
    };
    static constexpr int kLayerCount = 24;

    explicit EditorScene(SceneContext& context);

    void create(const platform::SceneEvent& event) override;
    void show(const platform::SceneEvent& event) override;

    platform::Group* layer(Layer which) const { return m_layers[static_cast<size_t>(which)]; }

private:
    SceneContext& m_context;
    std::array<platform::Group*, kLayerCount> m_layers{};
};
