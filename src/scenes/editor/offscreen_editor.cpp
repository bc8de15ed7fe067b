#include "scenes/editor/offscreen_editor.h"

#include <QDir>

#include "scenes/editor/editor_scene.h"
#include "scenes/scene_context.h"

namespace {

const QString kEditor = QStringLiteral("editor");

}  // namespace

OffscreenEditor::OffscreenEditor(const AppConfig& config, const EditorFeatureFactories& features)
    : m_config(config) {
    m_config.documentsDirectory = m_directory.filePath(QStringLiteral("documents"));
    m_config.temporaryDirectory = m_directory.filePath(QStringLiteral("temporary"));
    // Nothing here may reach the service: a closed port on this machine.
    m_config.api.endPoint = QStringLiteral("http://127.0.0.1:9/");
    QDir().mkpath(m_config.documentsDirectory);
    QDir().mkpath(m_config.temporaryDirectory);
    m_photos = std::make_unique<platform::PicturesFolder>(
        m_directory.filePath(QStringLiteral("Pictures")));
    m_storage = std::make_unique<StorageContext>(
        m_config, m_timeline, m_credentials, m_alerts, m_eventBus,
        [this] { return m_scenes.getSceneName(QStringLiteral("current")) == kEditor; });
    m_context.reset(new SceneContext{m_config, m_timeline, m_stage, m_scenes, m_appEvents, m_alerts,
                                     m_mail, m_browser, *m_photos, m_device, m_eventBus,
                                     *m_storage});
    SceneContext& shared = *m_context;
    m_scenes.registerScene(
        kEditor, [&shared, features] { return std::make_unique<EditorScene>(shared, features); });
    m_storage->playbooks.init();
    m_scenes.gotoScene(kEditor);
    m_timeline.advance(20);
}

OffscreenEditor::~OffscreenEditor() = default;

bool OffscreenEditor::isValid() const {
    return m_directory.isValid() && m_scenes.getScene(kEditor) != nullptr;
}

EditorScene& OffscreenEditor::editor() const {
    return *static_cast<EditorScene*>(m_scenes.getScene(kEditor));
}
