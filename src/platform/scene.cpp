/*
 * Keeps a scene's registry of named objects and takes its view off the display when the scene
 * dies. The registry's pointers are weak, so an object deleted elsewhere keeps its name here but
 * reads back as null.
 */
#include "platform/scene.h"

#include "shell/debug.h"

namespace platform {

Scene::Scene(QString name) : m_name(std::move(name)) {}

Scene::~Scene() {
    if (!m_view.isNull()) m_view->removeSelf();
}

void Scene::addObject(const QString& name, QObject* object) {
    m_objects[name] = object;
}

QObject* Scene::getObject(const QString& name) const {
    const auto it = m_objects.find(name);
    if (it == m_objects.end())
        throw SceneObjectError("Cannot get scene object '" + name.toStdString() +
                               "' as it doesn't exist");
    return it->second.data();
}

void Scene::removeObject(const QString& name) {
    if (m_objects.erase(name) == 0)
        debug::consolePrint(QStringLiteral("Warning: Did not remove scene object '") + name +
                            QStringLiteral("' as it does not exist"));
}

void Scene::removeAllObjects() {
    // Collect first: removing a group also removes registered objects inside it.
    std::vector<QPointer<QObject>> objects;
    for (const auto& entry : m_objects) objects.push_back(entry.second);
    m_objects.clear();
    // An object deleted since it was registered, even by an earlier turn of this loop, reads as
    // null here, and qobject_cast passes null through.
    for (const auto& object : objects) {
        if (auto* display = qobject_cast<DisplayObject*>(object.data())) display->removeSelf();
    }
}

}  // namespace platform
