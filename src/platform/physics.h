// The 2D physics world of display objects: Box2D bodies that follow their objects and move them.
// Owns the Box2D world and every body in it; the display objects belong to the display tree and
// are watched, so that a body goes away with its object. The timeline is the app's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <QObject>
#include <QPointF>
#include <vector>

#include "platform/display.h"
#include "runtime/timeline.h"

class b2World;

namespace platform {

// One shape of a body: its material and its collision filter.
struct ShapeOptions {
    double density = 1;
    double friction = 0.2;
    double bounce = 0;
    quint16 categoryBits = 0x0001;
    quint16 maskBits = 0xFFFF;
};

// A dynamic body with fixed rotation; both shapes are the box of the object when it is added.
struct BodyOptions {
    ShapeOptions solid;
    // Also a sensor shape with the engine's default material and filter (category 1, all masks):
    // it reports contacts and never pushes.
    bool sensor = true;
    double linearDamping = 0;
    double angularDamping = 0;
};

struct Contact {
    enum class Phase { began, ended };
    Phase phase = Phase::began;
    DisplayObject* a = nullptr;
    DisplayObject* b = nullptr;
    bool aIsSensor = false;
    bool bIsSensor = false;
};

class PhysicsWorld {
public:
    // Box2D is tuned for bodies of 0.1 to 10 m: a 38-unit player is about 1.3 m.
    static constexpr double kUnitsPerMetre = 30;
    // One step per frame of the timeline, whatever the real frame time was.
    static constexpr double kStepSeconds = 1.0 / runtime::Timeline::kFramesPerSecond;
    static constexpr int kVelocityIterations = 8;
    static constexpr int kPositionIterations = 3;

    // A world without gravity, paused until `start`.
    explicit PhysicsWorld(runtime::Timeline& timeline);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Steps once per frame while started.
    void start() { m_running = true; }
    void pause() { m_running = false; }
    bool isRunning() const { return m_running; }

    // Gives `object` a body at its place; false when it is null, has no size or has a body.
    bool addBody(DisplayObject* object, const BodyOptions& options);
    // Takes the body away without a contact report; the object stays.
    void removeBody(DisplayObject* object);
    bool hasBody(const DisplayObject* object) const;
    int bodyCount() const { return static_cast<int>(m_bodies.size()); }

    // Content units per second.
    void setLinearVelocity(DisplayObject* object, double vx, double vy);
    QPointF linearVelocity(const DisplayObject* object) const;
    // Moves the object and its body together (moving the object alone does the same at the next
    // step: a body follows its object whenever something else moved it).
    void setPosition(DisplayObject* object, double x, double y);

    // Contacts between shapes, reported after the step that found them began or ended.
    std::function<void(const Contact&)> onContact;

private:
    struct Body;
    struct Listener;
    // Bodies are named by serial number: Box2D may reuse a destroyed body's memory.
    struct Event {
        Contact::Phase phase;
        uintptr_t a;
        uintptr_t b;
        bool aIsSensor;
        bool bIsSensor;
    };

    Body* find(const DisplayObject* object) const;
    Body* find(uintptr_t serial) const;
    void destroy(const DisplayObject* object);
    // Puts the body where its object is now.
    void follow(Body& record);
    void step();
    void report();
    // While the world is paused nothing steps it, and Box2D keeps every body made or moved in a
    // list that each removal searches, so editing would grow slower the longer it goes on. Past
    // a bound the list is settled by a step of no time, which moves nothing.
    void settleIfPaused();

    runtime::Timeline& m_timeline;
    runtime::Id m_frameListener = 0;
    bool m_running = false;
    uintptr_t m_lastSerial = 0;
    std::vector<Event> m_events;
    int m_unsettled = 0;  // bodies made or moved since the world last stepped
    std::unique_ptr<Listener> m_listener;
    std::unique_ptr<b2World> m_world;
    std::vector<std::unique_ptr<Body>> m_bodies;  // in the order they were added
    QObject m_context;  // ends the object watches when the world goes first
};

}  // namespace platform
