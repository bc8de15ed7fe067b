/*
 * Puts the root group into the graphics scene, moves the keyboard between text inputs and renders
 * the content to an image.
 */
#include "platform/stage.h"

#include <QPainter>

#include "platform/text_input.h"
#include "platform/widgets/widget_theme.h"

namespace platform {

Stage::Stage(runtime::Timeline& timeline, QObject* parent)
    : QObject(parent),
      m_timeline(timeline),
      m_transition(timeline),
      m_root(new Group(this)),
      m_touches(m_root.get()) {
    Pictures::registerResources();
    m_scene.setSceneRect(0, 0, kContentWidth, kContentHeight);
    // Objects move all the time; an index would only go stale.
    m_scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    m_scene.setBackgroundBrush(Qt::black);
    m_scene.addItem(m_root->item());
}

Stage::~Stage() {
    // addItem gave the root's item to the graphics scene; removeItem takes that ownership back
    // before the group is deleted.
    m_scene.removeItem(m_root->item());
    m_root.reset();
}

void Stage::setKeyboardFocus(TextInput* input) {
    auto* current = qobject_cast<TextInput*>(m_keyboardFocus.data());
    if (current == input) return;
    // Stored before either input is told, so keyboardFocus() already gives the new input inside
    // both calls. The old input always leaves before the new one enters.
    m_keyboardFocus = input;
    if (current != nullptr) current->keyboardLeft();
    if (input != nullptr) input->keyboardEntered();
}

TextInput* Stage::keyboardFocus() const {
    return qobject_cast<TextInput*>(m_keyboardFocus.data());
}

QImage Stage::capture(double scale) {
    // Sizes are cut to whole pixels; a scale of 0.5 gives 512 × 384.
    QImage image(static_cast<int>(kContentWidth * scale), static_cast<int>(kContentHeight * scale),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_scene.render(&painter, QRectF(image.rect()), m_scene.sceneRect(), Qt::IgnoreAspectRatio);
    painter.end();
    return image;
}

}  // namespace platform
