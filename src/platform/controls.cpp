/*
 * Lists what could be touched right now by walking the display tree depth first from the stage's
 * root. visibleControls fixes the visible rectangle and collect recurses with it, filling one
 * shared vector, so a parent comes before its children and a lower sibling before a higher one.
 * findControl relies on that order, and controlRecord turns an entry into JSON. Entries hold raw
 * object pointers and are good only while those objects live.
 */
#include "platform/controls.h"

#include "platform/stage.h"
#include "platform/text_input.h"
#include "platform/widgets/button.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/switch.h"

namespace platform {

namespace {

bool isShown(const DisplayObject& object) {
    return object.isVisible() && object.alpha() > 0;
}

bool isWidget(const DisplayObject& object) {
    return qobject_cast<const widgets::Button*>(&object) != nullptr ||
           qobject_cast<const widgets::Switch*>(&object) != nullptr ||
           qobject_cast<const widgets::Slider*>(&object) != nullptr;
}

constexpr const char* kLabelProperty = "controlLabel";

// The first text shown inside the object, front to back as a reader would see it.
QString shownText(const DisplayObject& object) {
    // An explicit label wins even when empty: the test is whether the property was set, not
    // whether it holds text.
    if (const QVariant label = object.property(kLabelProperty); label.isValid())
        return label.toString();
    if (const auto* text = qobject_cast<const Text*>(&object)) return text->text();
    if (const auto* group = qobject_cast<const Group*>(&object)) {
        for (const DisplayObject* child : group->children()) {
            if (!isShown(*child)) continue;
            const QString text = shownText(*child);
            if (!text.isEmpty()) return text;
        }
    }
    return {};
}

// Whether the point is left visible by every mask of the enclosing groups.
bool unmasked(const DisplayObject& object, QPointF content) {
    // Starts at the parent, so a group's own mask does not count against the group itself.
    for (const Group* group = object.parent(); group != nullptr; group = group->parent())
        if (!group->maskContains(content)) return false;
    return true;
}

}  // namespace

void setControlLabel(DisplayObject* object, const QString& label) {
    if (object != nullptr) object->setProperty(kLabelProperty, label);
}

namespace {

void collect(const DisplayObject& object, const QRectF& screen, std::vector<Control>& out) {
    // Leaving here drops the whole subtree, so what lies inside a hidden group is not looked at.
    if (!isShown(object)) return;
    const bool listens = object.hasTouchListeners() || object.hasTapListeners();
    if (listens) {
        Control control;
        control.object = const_cast<DisplayObject*>(&object);
        control.name = object.objectName().isEmpty() ? object.id() : object.objectName();
        control.label = shownText(object);
        control.bounds = object.contentBounds();
        if (const auto* button = qobject_cast<const widgets::Switch*>(&object))
            control.on = button->isOn();
        if (const auto* input = qobject_cast<const TextInput*>(&object))
            control.text = input->text();
        const bool named = !control.name.isEmpty() || !control.label.isEmpty();
        // Only the centre counts: with the screen starting at x 0, a control from -40 to 60 has
        // its centre at 10 and is listed, one from -60 to 40 is not.
        const QPointF centre = control.bounds.center();
        if ((named || isWidget(object)) && screen.contains(centre) && unmasked(object, centre))
            out.push_back(std::move(control));
    }
    // Goes on inside a group that listens itself, so both it and a control within it can be
    // listed.
    if (const auto* group = qobject_cast<const Group*>(&object))
        for (const DisplayObject* child : group->children()) collect(*child, screen, out);
}

}  // namespace

std::vector<Control> visibleControls(const Stage& stage) {
    std::vector<Control> out;
    const QRectF screen(stage.screenOriginX(), stage.screenOriginY(), stage.viewableContentWidth(),
                        stage.viewableContentHeight());
    collect(*stage.root(), screen, out);
    return out;
}

std::optional<Control> findControl(const Stage& stage, const QString& nameOrLabel) {
    const std::vector<Control> controls = visibleControls(stage);
    // Searches from the end, so of two controls sharing a name the one drawn on top is found.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        if (it->name == nameOrLabel || it->label == nameOrLabel) return *it;
    return std::nullopt;
}

Json controlRecord(const Control& control) {
    Json record = {{"name", control.name},
                   {"label", control.label},
                   {"x", control.bounds.center().x()},
                   {"y", control.bounds.center().y()},
                   {"width", control.bounds.width()},
                   {"height", control.bounds.height()}};
    if (control.on) record["on"] = *control.on;
    if (control.text) record["text"] = *control.text;
    return record;
}

}  // namespace platform
