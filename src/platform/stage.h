// The 1024 × 768 content area: one QGraphicsScene, its root group, pictures, touches and tweens.
// Owns the scene and the whole display tree; the timeline is the app's and outlives it.
#pragma once

#include <memory>
#include <QGraphicsScene>
#include <QImage>
#include <QObject>
#include <QPointer>

#include "platform/display.h"
#include "platform/pictures.h"
#include "platform/touch.h"
#include "platform/transition.h"
#include "runtime/timeline.h"

namespace platform {

namespace widgets {
struct Theme;
}
class TextInput;

class Stage : public QObject {
    Q_OBJECT
public:
    static constexpr double kContentWidth = 1024;
    static constexpr double kContentHeight = 768;

    explicit Stage(runtime::Timeline& timeline, QObject* parent = nullptr);
    ~Stage() override;

    double contentWidth() const { return kContentWidth; }
    double contentHeight() const { return kContentHeight; }
    double contentCenterX() const { return kContentWidth / 2; }
    double contentCenterY() const { return kContentHeight / 2; }
    // The content is stretched to the whole window, so all of it is visible.
    double viewableContentWidth() const { return kContentWidth; }
    double viewableContentHeight() const { return kContentHeight; }
    double screenOriginX() const { return (contentWidth() - viewableContentWidth()) / 2; }
    double screenOriginY() const { return (contentHeight() - viewableContentHeight()) / 2; }

    Group* root() const { return m_root.get(); }
    QGraphicsScene& scene() { return m_scene; }
    runtime::Timeline& timeline() { return m_timeline; }
    Transition& transition() { return m_transition; }
    TouchDispatcher& touches() { return m_touches; }
    Pictures& pictures() { return m_pictures; }

    // Moves the keyboard to a text input (began/ended events follow); null hides the keyboard.
    void setKeyboardFocus(TextInput* input);
    TextInput* keyboardFocus() const;

    // The control skin new controls are drawn from.
    void setWidgetTheme(std::shared_ptr<const widgets::Theme> theme) { m_theme = std::move(theme); }
    const widgets::Theme* widgetTheme() const { return m_theme.get(); }

    // The stage as a 1024 × 768 picture (scaled by `scale`).
    QImage capture(double scale = 1.0);

private:
    runtime::Timeline& m_timeline;
    QGraphicsScene m_scene;
    Pictures m_pictures;
    Transition m_transition;
    std::shared_ptr<const widgets::Theme> m_theme;
    QPointer<QObject> m_keyboardFocus;
    // Declared last: the display tree goes before everything it uses.
    std::unique_ptr<Group> m_root;
    TouchDispatcher m_touches;
};

}  // namespace platform
