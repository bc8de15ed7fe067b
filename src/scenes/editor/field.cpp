/*
 * Draws the field picture and switches it between colour and black and white. Lasting changes go
 * through the frame's edits, while creation and the momentary mode for a shared picture bypass
 * them. Either way showBackground rebuilds the layer from the stored name and mode.
 */
#include "scenes/editor/field.h"

#include "play/virtual_stage.h"
#include "scenes/editor/field_edits.h"
#include "scenes/editor/players.h"
#include "scenes/scene_context.h"

using namespace platform;

void EditorField::create() {
    showBackground(m_layoutValue);
}

void EditorField::setBackground(const QString& name) {
    frame().edits().edit(FieldEdit::background, [this, &name] { showBackground(name); });
}

void EditorField::showBackground(const QString& name) {
    Group* layer = frame().layer(EditorLayer::fieldBackground);
    while (layer->numChildren() > 0) layer->child(layer->numChildren() - 1)->removeSelf();
    const Stage& stage = frame().context().stage;
    const double cx = stage.contentCenterX();
    const double cy = stage.contentCenterY();
    // "default" in colour shows no picture: the base background beneath is the field.
    const field::Picture picture = field::pictureFor(name, m_blackAndWhite);
    // Added before the picture, so that the sheet lies behind the lines.
    if (picture.onWhiteSheet) m_whiteRect = display::newRect(layer, cx, cy, 1024, 768);
    if (!picture.path.isEmpty()) {
        m_fieldPicture = display::newImageRect(layer, picture.path, 1024, 768, {.x = cx, .y = cy});
        // The tint multiplies each colour channel by 0.15, so a value of 200 comes out as 30.
        if (picture.onWhiteSheet)
            m_fieldPicture->setFillColor(rgba(kDarkenTint, kDarkenTint, kDarkenTint));
    }
    m_layoutValue = name;
}

void EditorField::setBlackAndWhite(std::optional<bool> switchState, std::optional<bool> flag) {
    frame().edits().edit(FieldEdit::blackAndWhite, [&] {
        // The switch wins if both are given. A bare flag leaves the screen's own state alone, so
        // the earlier mode can be restored from it.
        if (switchState) {
            m_blackAndWhite = *switchState;
            m_screenIsBlackAndWhite = *switchState;
        } else if (flag) {
            m_blackAndWhite = *flag;
        }
        applyDisplayMode();
    });
}

void EditorField::showBlackAndWhite(bool flag) {
    if (flag == m_blackAndWhite) return;
    m_blackAndWhite = flag;
    applyDisplayMode();
}

void EditorField::applyDisplayMode() {
    // The mode must be set before this call, as the background is chosen by it.
    if (auto* players = frame().feature<Players>()) players->repaintAll();
    showBackground(m_layoutValue);
}

void EditorField::dump(Json& state) const {
    state["background"] = m_layoutValue;
    state["blackAndWhite"] = m_blackAndWhite;
}
