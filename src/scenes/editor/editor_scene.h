// The editor scene's frame: its 24 layers, the create sequence, show and hide, the system
// events, leaving the editor, the title and the operations every feature shares. The scene owns
// its view (and so every layer and object in them), its features, the panel registry, the
// externalEvent table, the tool state and the field's editing entry points.
#pragma once

#include <array>
#include <memory>
#include <QMetaObject>
#include <QPointer>

#include "platform/scene.h"
#include "scenes/editor/editor_feature.h"
#include "scenes/editor/external_events.h"
#include "scenes/editor/field_edits.h"
#include "scenes/editor/panels.h"
#include "scenes/scene_context.h"
#include "ui/message_box.h"

class EditorScene : public platform::Scene, public EditorFrame {
    Q_OBJECT
public:
    static constexpr int kLayerCount = kEditorLayerCount;
    // The spinner after a resume goes this long after the synchronisation was asked for.
    static constexpr double kSpinnerHideMs = 250;

    // The features are made in list order with the scene and live as long as it does.
    explicit EditorScene(SceneContext& context, const EditorFeatureFactories& features = {});
    ~EditorScene() override;

    void create(const platform::SceneEvent& event) override;
    void show(const platform::SceneEvent& event) override;
    void hide(const platform::SceneEvent& event) override;

    platform::Group* layer(Layer which) const override {
        return m_layers[static_cast<size_t>(which)];
    }
    const VisibleArea& area() const override { return m_area; }
    SceneContext& context() const override { return m_context; }
    PanelRegistry& panels() override { return m_panels; }
    ExternalEvents& externalEvents() override { return m_externalEvents; }
    FieldEdits& edits() override { return m_edits; }
    ToolState& toolState() override { return m_toolState; }
    CurrentPlay& currentPlay() override { return m_currentPlay; }
    MessageBox* messageBox() const override { return m_messageBox; }
    ActivitySpinner* spinner() const override { return m_spinner.get(); }

    bool hasAppeared() const override { return m_appeared; }
    bool isReadOnly() const override;
    bool touchPlayers() const override { return m_touchPlayers; }
    void enableTouches() override;
    void disableTouches() override;
    void setDrawingChalk(bool open) override { m_drawingChalk = open; }

    void resetTool(const std::optional<QString>& keep = std::nullopt) override;
    void closePanels() override;
    void setEditable(bool editable) override;
    void rewindPlay(Rewind when = Rewind::always) override;

    void changeScene(const QString& scene, const QString& effect) override;
    void showVantrelNetworkOverlay(const Json& params = Json::object()) override;
    void updateTitle(bool clear = false) override;
    // The title's text by the byte rule: the playbook's name, then the saved play's name.
    static QString titleFor(const QString& playbookName, const CurrentPlay& play, bool clear);

    void alertUser(editor_alerts::Alert key, AlertCallback listener = {}) override;
    void alertBadCharacters(const QString& context = QStringLiteral("the players' name")) override;

    QRectF trashBounds() const override;
    void setTrashIcon(platform::Picture* icon) override { m_trashIcon = icon; }

    // The state a scripted run dumps: tools, open panels, title, play and what features add.
    Json dumpState() const;

    // Whether the playbook manager's notices go to the editor: it is the current scene, or it
    // was built ahead and waits, hidden, for the splash to hand over (as a current one would,
    // it hears what its building and the rest of the splash change).
    static bool hearsPlaybookManager(const platform::SceneManager& scenes);

protected:
    const EditorFeatureFactories& featureFactories() const override { return m_factories; }
    const std::vector<std::unique_ptr<EditorFeature>>& features() const override {
        return m_features;
    }

private:
    template <typename Moment>
    void tellFeatures(Moment&& moment);
    template <typename Moment>
    void tellFeaturesInReverse(Moment&& moment);

    void buildLayers();
    void buildPictureHeader();
    void registerFramePhases();
    void listen();
    void stopListening();
    void onSystemEvent(platform::SystemEvent event);
    void onShake();
    void popTrash();
    void performChange(const QString& scene, const QString& effect);
    void fitTitle();

    SceneContext& m_context;
    std::array<platform::Group*, kLayerCount> m_layers{};
    VisibleArea m_area;
    PanelRegistry m_panels;
    ExternalEvents m_externalEvents;
    FieldEdits m_edits;
    ToolState m_toolState;
    CurrentPlay m_currentPlay;
    bool m_touchPlayers = true;
    bool m_drawingChalk = false;
    bool m_changingScenes = false;
    bool m_appeared = false;
    QPointer<MessageBox> m_messageBox;
    std::unique_ptr<ActivitySpinner> m_spinner;
    QPointer<platform::Text> m_title;
    QPointer<platform::Text> m_headerNote;
    QPointer<platform::Text> m_headerTitle;
    QPointer<platform::Picture> m_trashIcon;
    std::vector<QMetaObject::Connection> m_connections;
    std::optional<runtime::Id> m_changeWait;
    EditorFeatureFactories m_factories;
    std::vector<std::unique_ptr<EditorFeature>> m_features;
};
