#include "scenes/editor/field.h"

#include "play/virtual_stage.h"
#include "scenes/editor/editor_scene.h"

using namespace platform;

namespace editor_field {

void setBackground(EditorScene& scene, const QString& name) {
    Group* layer = scene.layer(EditorScene::Layer::fieldBackground);
    EditorControls& controls = scene.editorControls;
    // 1.
    while (layer->numChildren() > 0) layer->child(layer->numChildren() - 1)->removeSelf();
    const double cx = scene.context().stage.contentCenterX();
    const double cy = scene.context().stage.contentCenterY();
    const field::Picture picture = field::pictureFor(name, scene.editorConfig.blackAndWhite);
    // 2. and 3.
    if (picture.onWhiteSheet) controls.whiteRect = display::newRect(layer, cx, cy, 1024, 768);
    if (!picture.path.isEmpty()) {
        controls.fieldPicture =
            display::newImageRect(layer, picture.path, 1024, 768, {.x = cx, .y = cy});
        if (picture.onWhiteSheet)
            controls.fieldPicture->setFillColor(rgba(kDarkenTint, kDarkenTint, kDarkenTint));
    }
    // 4.
    scene.editorConfig.layoutValue = name;
}

void setBlackAndWhite(EditorScene& scene, std::optional<bool> switchState,
                      std::optional<bool> flag) {
    if (switchState) {
        scene.editorConfig.blackAndWhite = *switchState;
        scene.editorState.screenIsBlackAndWhite = *switchState;
    } else if (flag) {
        scene.editorConfig.blackAndWhite = *flag;
    }
    // Players, routes, tips and labels are painted by their own unit.
    runHook(scene.hooks.paintPlayers, scene.editorConfig.blackAndWhite);
    setBackground(scene, scene.editorConfig.layoutValue);
}

}  // namespace editor_field
