// The editor scene's frame: its 24 layers, the create sequence, show and hide, the system
// events, leaving the editor and the title. The scene owns its view and so every layer and
// object in them; the tool rules, the field and the bars live in their own units.
#pragma once

#include <array>
#include <memory>
#include <QMetaObject>

#include "platform/scene.h"
#include "scenes/editor/alerts.h"
#include "scenes/editor/editor_controls.h"
#include "scenes/editor/editor_state.h"
#include "scenes/editor/external_events.h"
#include "scenes/editor/panels.h"
#include "scenes/scene_context.h"

class ActivitySpinner;
class EditorTools;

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
    // The spinner after a resume goes this long after the synchronisation was asked for.
    static constexpr double kSpinnerHideMs = 250;

    explicit EditorScene(SceneContext& context);
    ~EditorScene() override;

    void create(const platform::SceneEvent& event) override;
    void show(const platform::SceneEvent& event) override;
    void hide(const platform::SceneEvent& event) override;

    platform::Group* layer(Layer which) const { return m_layers[static_cast<size_t>(which)]; }
    SceneContext& context() { return m_context; }
    EditorTools& tools() { return *m_tools; }

    // Players and pass markers react to touches again, unless read-only or chalking.
    void enableTouches();
    void disableTouches();
    // Leaves the editor for another screen once; waits while a signed-in sync runs.
    void changeScene(const QString& scene, const QString& effect);
    // Opens the network panel over the editor.
    void showVantrelNetworkOverlay(const Json& params = Json::object());
    // The active playbook's name and the saved play's name, cut to fit the bar.
    void updateTitle(bool clear = false);
    static QString titleFor(const QString& playbookName, const CurrentPlay& play, bool clear);

    void alertUser(editor_alerts::Alert key, AlertCallback listener = {});
    void alertBadCharacters(const QString& context = QStringLiteral("the players' name"));
    bool isReadOnly() const;

    // The state a scripted run dumps: tools, open panels, title, play, field, display mode.
    Json dumpState() const;

    ActivitySpinner* spinner() const { return m_spinner.get(); }
    // The trash icon's screen bounds, where the pass manager drops pass markers to delete them.
    QRectF trashBounds() const {
        return editorControls.trashIcon ? editorControls.trashIcon->contentBounds() : QRectF();
    }

    EditorState editorState;
    CurrentPlay currentPlay;
    EditorConfig editorConfig;
    EditorControls editorControls;
    EditorHooks hooks;
    PanelRegistry panels;
    ExternalEvents externalEvents;

private:
    void registerFramePhases();
    void onExternalEvent(const ExternalEvent& event);
    void onSystemEvent(platform::SystemEvent event);
    void onShake();
    void popTrash();
    void performChange(const QString& scene, const QString& effect);
    void stopListening();
    void buildPictureHeader();
    void readSettings();

    SceneContext& m_context;
    std::array<platform::Group*, kLayerCount> m_layers{};
    std::unique_ptr<EditorTools> m_tools;
    std::unique_ptr<ActivitySpinner> m_spinner;
    std::vector<QMetaObject::Connection> m_connections;
    std::optional<runtime::Id> m_changeWait;
};
