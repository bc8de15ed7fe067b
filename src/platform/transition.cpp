/*
 * Turns property names and end values into tween channels for the timeline, each a getter and a
 * setter bound to one object. The first tween of an object also sets up a watch that cancels its
 * tweens when it is destroyed. The channels hold weak pointers, so they do not keep the object
 * alive.
 */
#include "platform/transition.h"

#include <QPointer>

namespace platform {

namespace {

struct Property {
    double (*get)(const DisplayObject&);
    void (*set)(DisplayObject&, double);
};

// Leaves out untouched when the name is unknown. The table is built once, on the first call.
bool propertyNamed(const QString& name, Property& out) {
    static const std::vector<std::pair<QString, Property>> properties = {
        {QStringLiteral("x"),
         {[](const DisplayObject& o) { return o.x(); },
          [](DisplayObject& o, double v) { o.setX(v); }}},
        {QStringLiteral("y"),
         {[](const DisplayObject& o) { return o.y(); },
          [](DisplayObject& o, double v) { o.setY(v); }}},
        {QStringLiteral("alpha"),
         {[](const DisplayObject& o) { return o.alpha(); },
          [](DisplayObject& o, double v) { o.setAlpha(v); }}},
        {QStringLiteral("xScale"),
         {[](const DisplayObject& o) { return o.xScale(); },
          [](DisplayObject& o, double v) { o.setXScale(v); }}},
        {QStringLiteral("yScale"),
         {[](const DisplayObject& o) { return o.yScale(); },
          [](DisplayObject& o, double v) { o.setYScale(v); }}},
        {QStringLiteral("rotation"),
         {[](const DisplayObject& o) { return o.rotation(); },
          [](DisplayObject& o, double v) { o.setRotation(v); }}},
        {QStringLiteral("width"),
         {[](const DisplayObject& o) { return o.width(); },
          [](DisplayObject& o, double v) { o.setWidth(v); }}},
        {QStringLiteral("height"),
         {[](const DisplayObject& o) { return o.height(); },
          [](DisplayObject& o, double v) { o.setHeight(v); }}},
    };
    for (const auto& [key, property] : properties) {
        if (key == name) {
            out = property;
            return true;
        }
    }
    return false;
}

}  // namespace

runtime::Id Transition::to(DisplayObject* object, const std::vector<Target>& targets,
                           runtime::TweenOptions options) {
    if (object == nullptr) return 0;
    // One watch per object is enough, however many tweens it gets.
    if (!m_watched.contains(object)) {
        m_watched.insert(object);
        runtime::Timeline* timeline = &m_timeline;
        QSet<const DisplayObject*>* watched = &m_watched;
        // By the time destroyed is emitted the DisplayObject part is gone, so the pointer serves
        // here purely as a key. Removing it from the set matters because a later object may get
        // the same address and needs its own watch.
        const DisplayObject* key = object;
        QObject::connect(object, &QObject::destroyed, &m_context, [timeline, watched, key] {
            timeline->cancelObject(key);
            watched->remove(key);
        });
    }
    QPointer<DisplayObject> guard(object);
    std::vector<runtime::TweenChannel> channels;
    for (const auto& [name, value] : targets) {
        Property property{};
        // If none of the names is known, the timeline is handed an empty channel list.
        if (!propertyNamed(name, property)) continue;
        channels.push_back(runtime::TweenChannel{
            [guard, property] { return guard.isNull() ? 0.0 : property.get(*guard); },
            [guard, property](double v) {
                if (!guard.isNull()) property.set(*guard, v);
            },
            value});
    }
    return m_timeline.to(object, std::move(channels), std::move(options));
}

}  // namespace platform
