/*
 * Builds a whole private editor in its constructor, step by step: configuration, services, the
 * scene's factory, playbook storage, and only then entry into the scene, which needs all of them.
 */
#include "scenes/editor/offscreen_editor.h"

#include "scenes/editor/editor_scene.h"
#include "scenes/scene_context.h"

namespace {

const QString kEditor = QStringLiteral("editor");

}  // namespace

OffscreenEditor::OffscreenEditor(const AppConfig& config, const EditorFeatureFactories& features) {
    m_services.config = config;
    // Nothing here may reach the service: a closed port on this machine.
    m_services.config.api.endPoint = QStringLiteral("http://127.0.0.1:9/");
    m_services.prepare();
    SceneContext& shared = *m_services.context;
    // The factory outlives this constructor, so it copies the features; the context it refers to
    // lives in m_services.
    m_services.scenes.registerScene(
        kEditor, [&shared, features] { return std::make_unique<EditorScene>(shared, features); });
    m_services.storage->playbooks.init();
    m_services.scenes.gotoScene(kEditor);
    m_services.timeline.advance(20);
}

OffscreenEditor::~OffscreenEditor() = default;

bool OffscreenEditor::isValid() const {
    return m_services.documents.isValid() && m_services.temporary.isValid() &&
           m_services.scenes.getScene(kEditor) != nullptr;
}

// Dereferences without a check: call isValid first, which also tests that the scene exists.
EditorScene& OffscreenEditor::editor() const {
    return *static_cast<EditorScene*>(m_services.scenes.getScene(kEditor));
}
