/*
 * Keeps display objects and Box2D bodies in agreement, once per timeline frame while running. Each
 * step first moves bodies to objects that were moved from outside, then lets Box2D advance, then
 * writes the new places back to the objects. Contacts found on the way are queued as serial
 * numbers and handed out last, when callbacks may change the world again. Edits made while paused
 * go to the bodies at once or are noticed at the next step.
 */
#include "platform/physics.h"

#include <box2d/box2d.h>
#include <algorithm>
#include <QPointer>

namespace platform {

namespace {

// Only scales, with no offset or flipped axis, so it serves velocities as well as places: 60 units
// become 2 m.
b2Vec2 toMetres(QPointF content) {
    return {static_cast<float>(content.x() / PhysicsWorld::kUnitsPerMetre),
            static_cast<float>(content.y() / PhysicsWorld::kUnitsPerMetre)};
}

QPointF toContent(b2Vec2 metres) {
    return {metres.x * PhysicsWorld::kUnitsPerMetre, metres.y * PhysicsWorld::kUnitsPerMetre};
}

// The object's anchor point on the stage.
QPointF contentPosition(const DisplayObject& object) {
    // An object's x and y are in its parent's coordinates; without a parent they are taken as
    // content coordinates.
    const QPointF local(object.x(), object.y());
    return object.parent() != nullptr ? object.parent()->localToContent(local) : local;
}

}  // namespace

// Ties one object to one body. The key is only compared, never followed, so it still finds the
// record while the object is being destroyed and the guarded pointer may already be null. The
// Box2D body belongs to the world.
struct PhysicsWorld::Body {
    uintptr_t serial = 0;
    const DisplayObject* key = nullptr;
    QPointer<DisplayObject> object;
    b2Body* body = nullptr;
    QMetaObject::Connection watch;
    // Where the object and the body were when they last agreed: a difference on the object's
    // side means something else moved it, on the body's side that the step moved it.
    double x = 0;
    double y = 0;
    b2Vec2 at{0, 0};
};

// Box2D calls this inside a step (and while a body is destroyed); it only records. Reports are
// handed out after the step, for bodies that are still there.
struct PhysicsWorld::Listener : b2ContactListener {
    explicit Listener(std::vector<Event>& events) : m_events(events) {}
    void BeginContact(b2Contact* contact) override { record(Contact::Phase::began, contact); }
    void EndContact(b2Contact* contact) override { record(Contact::Phase::ended, contact); }
    // The user data holds the body's serial, not an address, so an event stays harmless after its
    // body is gone.
    void record(Contact::Phase phase, b2Contact* contact) {
        b2Fixture* a = contact->GetFixtureA();
        b2Fixture* b = contact->GetFixtureB();
        m_events.push_back({phase, a->GetBody()->GetUserData().pointer,
                            b->GetBody()->GetUserData().pointer, a->IsSensor(), b->IsSensor()});
    }

private:
    std::vector<Event>& m_events;
};

PhysicsWorld::PhysicsWorld(runtime::Timeline& timeline)
    : m_timeline(timeline),
      m_listener(std::make_unique<Listener>(m_events)),
      m_world(std::make_unique<b2World>(b2Vec2(0, 0))) {
    m_world->SetContactListener(m_listener.get());
    // Frames that arrive while paused are ignored, not made up for later.
    m_frameListener = m_timeline.addFrameListener([this](const runtime::FrameEvent&) {
        if (m_running) step();
    });
}

PhysicsWorld::~PhysicsWorld() {
    // The frame callback captures this world, so it must not outlive it.
    m_timeline.removeFrameListener(m_frameListener);
}

bool PhysicsWorld::addBody(DisplayObject* object, const BodyOptions& options) {
    if (object == nullptr || find(object) != nullptr) return false;
    const QRectF box = object->contentBounds();
    if (box.isEmpty()) return false;
    const QPointF origin = contentPosition(*object);

    auto record = std::make_unique<Body>();
    record->serial = ++m_lastSerial;
    record->key = object;
    record->object = object;
    record->x = object->x();
    record->y = object->y();

    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position = toMetres(origin);
    def.fixedRotation = true;
    def.linearDamping = static_cast<float>(options.linearDamping);
    def.angularDamping = static_cast<float>(options.angularDamping);
    def.userData.pointer = record->serial;
    record->body = m_world->CreateBody(&def);
    record->at = record->body->GetPosition();

    // The body's origin is the object's anchor, and the box is shifted to fit around it. A 60 by
    // 30 object anchored at its top left gets half sizes 1 and 0.5 m and a centre at (1, 0.5).
    b2PolygonShape shape;
    shape.SetAsBox(static_cast<float>(box.width() / 2 / kUnitsPerMetre),
                   static_cast<float>(box.height() / 2 / kUnitsPerMetre),
                   toMetres(box.center() - origin), 0);
    // The sensor keeps Box2D's default density of 0, so it adds no mass to the body.
    if (options.sensor) {
        b2FixtureDef sensor;
        sensor.shape = &shape;
        sensor.isSensor = true;
        record->body->CreateFixture(&sensor);
    }
    b2FixtureDef solid;
    solid.shape = &shape;
    solid.density = static_cast<float>(options.solid.density);
    solid.friction = static_cast<float>(options.solid.friction);
    solid.restitution = static_cast<float>(options.solid.bounce);
    solid.filter.categoryBits = options.solid.categoryBits;
    solid.filter.maskBits = options.solid.maskBits;
    record->body->CreateFixture(&solid);

    const DisplayObject* key = object;
    // Using m_context as receiver ends this connection with the world, so an object that lives
    // longer calls nothing.
    record->watch =
        QObject::connect(object, &QObject::destroyed, &m_context, [this, key] { destroy(key); });
    m_bodies.push_back(std::move(record));
    ++m_unsettled;
    settleIfPaused();
    return true;
}

// Box2D may record ended contacts while the body is destroyed, but report drops them because the
// serial is no longer found. An object without a body is ignored.
void PhysicsWorld::removeBody(DisplayObject* object) {
    if (Body* record = find(object)) QObject::disconnect(record->watch);
    destroy(object);
}

bool PhysicsWorld::hasBody(const DisplayObject* object) const {
    return find(object) != nullptr;
}

void PhysicsWorld::setLinearVelocity(DisplayObject* object, double vx, double vy) {
    if (Body* record = find(object)) {
        record->body->SetLinearVelocity(toMetres({vx, vy}));
        record->body->SetAwake(true);
    }
}

QPointF PhysicsWorld::linearVelocity(const DisplayObject* object) const {
    const Body* record = find(object);
    return record != nullptr ? toContent(record->body->GetLinearVelocity()) : QPointF();
}

void PhysicsWorld::setPosition(DisplayObject* object, double x, double y) {
    if (object == nullptr) return;
    object->setPosition(x, y);
    // Following at once also updates the remembered place, so the next step doesn't take this for
    // another outside move.
    if (Body* record = find(object)) follow(*record);
}

PhysicsWorld::Body* PhysicsWorld::find(const DisplayObject* object) const {
    const auto it = std::find_if(m_bodies.begin(), m_bodies.end(),
                                 [object](const auto& body) { return body->key == object; });
    return it != m_bodies.end() ? it->get() : nullptr;
}

// Serials count up and are not handed out again, so a removed body's serial cannot match a newer
// one.
PhysicsWorld::Body* PhysicsWorld::find(uintptr_t serial) const {
    const auto it = std::find_if(m_bodies.begin(), m_bodies.end(),
                                 [serial](const auto& body) { return body->serial == serial; });
    return it != m_bodies.end() ? it->get() : nullptr;
}

void PhysicsWorld::destroy(const DisplayObject* object) {
    const auto it = std::find_if(m_bodies.begin(), m_bodies.end(),
                                 [object](const auto& body) { return body->key == object; });
    if (it == m_bodies.end()) return;
    m_world->DestroyBody((*it)->body);
    m_bodies.erase(it);
}

// The object must still exist. Rotation is set to 0 and the velocity is kept, so a moving body
// carries on from its new place.
void PhysicsWorld::follow(Body& record) {
    DisplayObject& object = *record.object;
    record.body->SetTransform(toMetres(contentPosition(object)), 0);
    record.body->SetAwake(true);
    record.x = object.x();
    record.y = object.y();
    record.at = record.body->GetPosition();
    ++m_unsettled;
    settleIfPaused();
}

void PhysicsWorld::settleIfPaused() {
    constexpr int kMaxUnsettled = 256;
    // The 256th change since the last step triggers the settling; a running world leaves it to its
    // next frame.
    if (m_running || m_unsettled < kMaxUnsettled) return;
    m_unsettled = 0;
    m_world->Step(0, 0, 0);
    // The contacts this found are reported at the next real step, as they would have been;
    // those of bodies gone since are dropped now so that a long edit keeps none.
    std::erase_if(m_events, [this](const Event& event) {
        return find(event.a) == nullptr || find(event.b) == nullptr;
    });
}

void PhysicsWorld::step() {
    // Outside moves must be taken over before Box2D steps, or the write-back below would overwrite
    // them.
    for (const auto& record : m_bodies) {
        if (record->object.isNull()) continue;
        if (record->object->x() != record->x || record->object->y() != record->y) follow(*record);
    }
    m_world->Step(static_cast<float>(kStepSeconds), kVelocityIterations, kPositionIterations);
    m_unsettled = 0;
    for (const auto& record : m_bodies) {
        if (record->object.isNull()) continue;
        const b2Vec2 at = record->body->GetPosition();
        if (at == record->at) continue;  // resting bodies leave their objects exactly in place
        DisplayObject& object = *record->object;
        const QPointF content = toContent(at);
        const QPointF local =
            object.parent() != nullptr ? object.parent()->contentToLocal(content) : content;
        // An axis the body did not move along keeps its exact value (Box2D works in floats).
        object.setPosition(at.x != record->at.x ? local.x() : object.x(),
                           at.y != record->at.y ? local.y() : object.y());
        // Read back from the object, so that the next comparison uses exactly what it stored, even
        // if that differs from the computed value.
        record->x = object.x();
        record->y = object.y();
        record->at = at;
    }
    report();
}

void PhysicsWorld::report() {
    std::vector<Event> events;
    // Taking the queue first lets a callback remove bodies, which can record new events, without
    // disturbing this loop; those wait for the next report.
    events.swap(m_events);
    for (const Event& event : events) {
        // A listener may remove objects: look both up again for every report.
        const Body* a = find(event.a);
        const Body* b = find(event.b);
        if (a == nullptr || b == nullptr || a->object.isNull() || b->object.isNull()) continue;
        if (onContact) {
            onContact({event.phase, a->object.data(), b->object.data(), event.aIsSensor,
                       event.bIsSensor});
        }
    }
}

}  // namespace platform
