#include "scenes/editor/editor_scene.h"

using namespace platform;

EditorScene::EditorScene(SceneContext& context)
    : Scene(QStringLiteral("editor")), m_context(context) {}

void EditorScene::create(const SceneEvent&) {
    for (Group*& group : m_layers) group = display::newGroup(view());
    addObject(QStringLiteral("oPlayersGroup"), layer(Layer::oPlayersGroup));
    addObject(QStringLiteral("dPlayersGroup"), layer(Layer::dPlayersGroup));

    Stage& stage = m_context.stage;
    display::newImageRect(layer(Layer::baseBackground),
                          QStringLiteral("images/ui/windows/background.jpg"), 1024, 768,
                          {.x = stage.contentCenterX(), .y = stage.contentCenterY()});
}

void EditorScene::show(const SceneEvent& event) {
    if (event.phase != ScenePhase::did) return;
    // The splash is needed no more once the editor is on screen.
    m_context.scenes.removeScene(QStringLiteral("splash"));
}
