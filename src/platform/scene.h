// One screen of the app: its view group, its phases and its scene-object registry.
// The scene owns its view (and so every display object in it); the registry holds weak
// references to objects the scene registered by name.
#pragma once

#include <functional>
#include <map>
#include <QObject>
#include <QPointer>
#include <QString>
#include <stdexcept>
#include <vector>

#include "platform/display.h"
#include "shell/json.h"

namespace platform {

class SceneManager;

// "will" before a scene appears or disappears, "did" once it has.
enum class ScenePhase { will, did };

struct SceneEvent {
    ScenePhase phase = ScenePhase::will;
    Json params = Json::object();  // what gotoScene or showOverlay passed on
};

// Raised by getObject for a name that is not registered.
class SceneObjectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Scene : public QObject {
    Q_OBJECT
public:
    explicit Scene(QString name);
    ~Scene() override;

    const QString& name() const { return m_name; }
    // The scene's group on the stage; everything the scene shows goes in here.
    Group* view() const { return m_view.data(); }
    SceneManager* manager() const { return m_manager; }
    // For an overlay: the scene it was shown over.
    Scene* parentScene() const { return m_parentScene.data(); }

    virtual void create(const SceneEvent& event) { Q_UNUSED(event); }
    virtual void show(const SceneEvent& event) { Q_UNUSED(event); }
    virtual void hide(const SceneEvent& event) { Q_UNUSED(event); }
    virtual void destroy(const SceneEvent& event) { Q_UNUSED(event); }

    // The scene-object registry.
    void addObject(const QString& name, QObject* object);
    // Throws SceneObjectError "Cannot get scene object '<name>' as it doesn't exist".
    QObject* getObject(const QString& name) const;
    template <typename T>
    T* getObject(const QString& name) const {
        return qobject_cast<T*>(getObject(name));
    }
    bool hasObject(const QString& name) const { return m_objects.contains(name); }
    void removeObject(const QString& name);
    // Takes every registered display object off the display, then empties the registry.
    void removeAllObjects();

private:
    friend class SceneManager;
    QString m_name;
    QPointer<Group> m_view;
    SceneManager* m_manager = nullptr;
    QPointer<Scene> m_parentScene;
    std::map<QString, QPointer<QObject>> m_objects;
};

}  // namespace platform
