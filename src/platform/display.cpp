/*
 * Builds the display tree on Qt's graphics items. Position, opacity, rotation and visibility are
 * kept in each object's item; scale, anchor, parent and listeners in the object itself. A group
 * holds its children twice, in its own vector and as child items ordered by z-value: insert and
 * detach change both together, and restack derives the z-values from the vector. Anchor and mask
 * changes end in the item's changed call. On deletion a group removes its children first, then the
 * object leaves its parent and deletes its item.
 */
#include "platform/display.h"

#include <algorithm>
#include <QGraphicsScene>
#include <QPainterPath>
#include <QTransform>

#include "platform/display_item.h"

namespace platform {

using detail::DisplayItem;
using detail::itemOf;

QColor rgba(double r, double g, double b, double a) {
    QColor color;
    color.setRgbF(
        static_cast<float>(std::clamp(r, 0.0, 1.0)), static_cast<float>(std::clamp(g, 0.0, 1.0)),
        static_cast<float>(std::clamp(b, 0.0, 1.0)), static_cast<float>(std::clamp(a, 0.0, 1.0)));
    return color;
}

QColor rgb(const color::Rgb& components) {
    return QColor(components[0], components[1], components[2]);
}

QColor paletteColor(const char* name) {
    const auto components = color::getColor(QString::fromLatin1(name));
    return components ? rgb(*components) : QColor(Qt::white);
}

// ---- DisplayObject ------------------------------------------------------------------------

DisplayObject::DisplayObject(Group* parent, QGraphicsItem* item) : m_item(item) {
    // Runs before the subclass is built, so insert may use only the base's fields and the item.
    if (parent != nullptr) parent->insert(this);
}

DisplayObject::~DisplayObject() {
    // The subclass is gone already: the item must not ask it for its geometry any more.
    auto* item = itemOf(this);
    item->bounds = nullptr;
    item->painter = nullptr;
    item->clip = nullptr;
    // A dying group has already cleared m_parent, so only a child deleted on its own edits the
    // parent's vector.
    if (m_parent != nullptr) m_parent->detach(this);
    // Children of a group are deleted before this point, so the item has no child items left.
    delete m_item;
}

double DisplayObject::x() const {
    return m_item->pos().x();
}
double DisplayObject::y() const {
    return m_item->pos().y();
}
void DisplayObject::setX(double x) {
    m_item->setPos(x, m_item->pos().y());
}
void DisplayObject::setY(double y) {
    m_item->setPos(m_item->pos().x(), y);
}
void DisplayObject::setPosition(double x, double y) {
    m_item->setPos(x, y);
}

double DisplayObject::alpha() const {
    return m_item->opacity();
}
void DisplayObject::setAlpha(double alpha) {
    m_item->setOpacity(std::clamp(alpha, 0.0, 1.0));
}
bool DisplayObject::isVisible() const {
    // Asked relative to the parent item, this gives the object's own flag; plain isVisible would
    // be false under a hidden group too.
    return m_item->isVisibleTo(m_item->parentItem());
}
void DisplayObject::setVisible(bool visible) {
    m_item->setVisible(visible);
}

double DisplayObject::rotation() const {
    return m_item->rotation();
}
void DisplayObject::setRotation(double degrees) {
    m_item->setRotation(degrees);
}

void DisplayObject::setXScale(double scale) {
    setScale(scale, m_yScale);
}
void DisplayObject::setYScale(double scale) {
    setScale(m_xScale, scale);
}
void DisplayObject::setScale(double xScale, double yScale) {
    m_xScale = xScale;
    m_yScale = yScale;
    updateTransform();
}

void DisplayObject::updateTransform() {
    // Built afresh from both factors, so repeated calls do not add up: setting 2 twice still gives
    // 2.
    m_item->setTransform(QTransform::fromScale(m_xScale, m_yScale));
}

void DisplayObject::setAnchor(double anchorX, double anchorY) {
    m_anchorX = anchorX;
    m_anchorY = anchorY;
    geometryChanged();
}

void DisplayObject::setSize(double, double) {}

QRectF DisplayObject::anchoredRect() const {
    const double w = width();
    const double h = height();
    // The anchor point falls on the local origin: at 0.5, 0.5 a 100 by 40 object spans -50 to 50
    // and -20 to 20, so a new anchor shifts the content while x and y stay.
    return {-m_anchorX * w, -m_anchorY * h, w, h};
}

void DisplayObject::geometryChanged() {
    itemOf(this)->changed();
}

QGraphicsItem* DisplayObject::newContainerItem() {
    auto* item = new DisplayItem;
    item->setFlag(QGraphicsItem::ItemHasNoContents);
    return item;
}

QRectF DisplayObject::contentBounds() const {
    return m_item->sceneBoundingRect() | m_item->mapRectToScene(m_item->childrenBoundingRect());
}

QPointF DisplayObject::localToContent(QPointF local) const {
    return m_item->mapToScene(local);
}
QPointF DisplayObject::contentToLocal(QPointF content) const {
    return m_item->mapFromScene(content);
}

void DisplayObject::setFillColor(const QColor&) {}
void DisplayObject::setStrokeColor(const QColor&) {}
void DisplayObject::setStrokeWidth(double) {}

Stage* DisplayObject::stage() const {
    const DisplayObject* object = this;
    while (object->m_parent != nullptr) object = object->m_parent;
    // Only the root knows its stage, so this is null in a subtree that is not attached to one.
    return object->m_rootStage;
}

void DisplayObject::toFront() {
    if (m_parent != nullptr) m_parent->insert(this);
}

void DisplayObject::toBack() {
    if (m_parent != nullptr) m_parent->insert(0, this);
}

void DisplayObject::removeSelf() {
    if (m_rootStage != nullptr) return;  // the stage's root lives as long as the stage
    delete this;
}

QString DisplayObject::identity() const {
    return QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(this), 0, 16);
}

ListenerId DisplayObject::addTouchListener(TouchListener listener) {
    const ListenerId id = m_nextListener++;
    m_touchListeners.emplace_back(id, std::move(listener));
    return id;
}

ListenerId DisplayObject::addTapListener(TapListener listener) {
    const ListenerId id = m_nextListener++;
    m_tapListeners.emplace_back(id, std::move(listener));
    return id;
}

void DisplayObject::removeListener(ListenerId id) {
    std::erase_if(m_touchListeners, [id](const auto& entry) { return entry.first == id; });
    std::erase_if(m_tapListeners, [id](const auto& entry) { return entry.first == id; });
}

bool DisplayObject::dispatchTouch(TouchEvent& event) {
    // A listener may remove its object or other listeners: work on a copy, stop if gone.
    const auto listeners = m_touchListeners;
    QPointer<DisplayObject> alive(this);
    for (const auto& entry : listeners) {
        if (entry.second(event)) return true;
        // A listener that deleted this object counts as having consumed the event; going on would
        // call listeners for an object that is gone.
        if (alive.isNull()) return true;
    }
    return false;
}

bool DisplayObject::dispatchTap(TapEvent& event) {
    const auto listeners = m_tapListeners;
    QPointer<DisplayObject> alive(this);
    for (const auto& entry : listeners) {
        if (entry.second(event)) return true;
        if (alive.isNull()) return true;
    }
    return false;
}

bool DisplayObject::containsContentPoint(QPointF content) const {
    return anchoredRect().contains(contentToLocal(content));
}

bool DisplayObject::receivesTouches() const {
    if (!m_hitTestable && (!isVisible() || alpha() <= 0)) return false;
    // A hidden or fully transparent group hides its children from touches too.
    for (const Group* group = m_parent; group != nullptr; group = group->m_parent) {
        // A hidden group marked hit-testable still lets touches through to its children, the same
        // exemption the object has above.
        if (!group->isHitTestable() && (!group->isVisible() || group->alpha() <= 0)) return false;
    }
    return true;
}

void DisplayObject::apply(const Props& props) {
    if (props.x) setX(*props.x);
    if (props.y) setY(*props.y);
    if (props.alpha) setAlpha(*props.alpha);
    if (props.isVisible) setVisible(*props.isVisible);
    if (props.isHitTestable) setHitTestable(*props.isHitTestable);
    // The half that is not given keeps its value: anchorX 0 alone on an object at 0.5, 0.5 gives
    // 0, 0.5.
    if (props.anchorX || props.anchorY)
        setAnchor(props.anchorX.value_or(m_anchorX), props.anchorY.value_or(m_anchorY));
    if (props.rotation) setRotation(*props.rotation);
    if (props.xScale || props.yScale)
        setScale(props.xScale.value_or(m_xScale), props.yScale.value_or(m_yScale));
    if (props.id) setId(*props.id);
}

// ---- Group --------------------------------------------------------------------------------

Group::Group(Group* parent) : DisplayObject(nullptr, new DisplayItem) {
    m_item->setFlag(QGraphicsItem::ItemHasNoContents);
    if (parent != nullptr) parent->insert(this);
}

// No parent to join here; m_rootStage marks the root, which stage() looks for and removeSelf()
// refuses to delete.
Group::Group(Stage* stage) : DisplayObject(nullptr, new DisplayItem) {
    m_item->setFlag(QGraphicsItem::ItemHasNoContents);
    m_rootStage = stage;
}

Group::~Group() {
    // Children go before the base destructor deletes the group's item, because Qt deletes child
    // items along with it and each object would then delete its own item again. The swap and the
    // cleared m_parent keep a child's destructor from editing the vector being walked.
    std::vector<DisplayObject*> children;
    children.swap(m_children);
    for (DisplayObject* child : children) {
        child->m_parent = nullptr;
        delete child;
    }
}

void Group::insert(DisplayObject* child) {
    insert(numChildren(), child);
}

void Group::insert(int index, DisplayObject* child) {
    if (child == nullptr || child == this) return;
    for (const Group* up = m_parent; up != nullptr; up = up->m_parent) {
        if (up == child) return;  // a group cannot go inside its own descendants
    }
    if (child->m_parent != nullptr) child->m_parent->detach(child);
    // Clamped only now because the detach may have shortened this very list: to raise the bottom
    // one of three children, toFront ends up passing 3, two are left, and the child goes in at 2.
    index = std::clamp(index, 0, numChildren());
    m_children.insert(m_children.begin() + index, child);
    child->m_parent = this;
    child->m_item->setParentItem(m_item);
    restack(static_cast<size_t>(index));
}

DisplayObject* Group::child(int index) const {
    if (index < 0 || index >= numChildren()) return nullptr;
    return m_children[static_cast<size_t>(index)];
}

int Group::indexOf(const DisplayObject* child) const {
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    return it == m_children.end() ? -1 : static_cast<int>(it - m_children.begin());
}

void Group::detach(DisplayObject* child) {
    std::erase(m_children, child);
    child->m_parent = nullptr;
    child->m_item->setParentItem(nullptr);
    // Clearing the parent item leaves the item in the scene at top level, so it is taken out as
    // well; the child is not deleted and now belongs to the caller.
    if (child->m_item->scene() != nullptr) child->m_item->scene()->removeItem(child->m_item);
    // The others keep their order: their z-values still increase, gaps do not matter.
}

void Group::restack(size_t from) {
    // Each child lies one above the one before it, so an object added on top costs one step.
    for (size_t i = from; i < m_children.size(); ++i) {
        // With z-values 0 and 2 left by a removal, a child added on top gets 3, and one inserted
        // at index 0 gets 0 while the others become 1 and 2.
        const double below = i == 0 ? -1 : m_children[i - 1]->m_item->zValue();
        m_children[i]->m_item->setZValue(below + 1);
    }
}

QRectF Group::childrenBounds() const {
    QRectF bounds;
    for (const DisplayObject* child : m_children) {
        const QGraphicsItem* item = child->m_item;
        // Mapping each child applies its position, rotation and scale. Uniting with the null start
        // rectangle adds nothing, so the origin is not drawn in, and an empty group measures 0 by
        // 0.
        bounds |= item->mapRectToParent(item->boundingRect() | item->childrenBoundingRect());
    }
    return bounds;
}

void Group::setMask(const QRectF& rect, double radius) {
    QPainterPath outline;
    if (!rect.isEmpty()) outline.addRoundedRect(rect, radius, radius);
    setMask(outline);
}

void Group::setMask(const QPainterPath& outline) {
    auto* item = itemOf(this);
    if (outline.isEmpty()) {
        item->bounds = nullptr;
        item->clip = nullptr;
        item->setFlag(QGraphicsItem::ItemClipsChildrenToShape, false);
    } else {
        const QRectF rect = outline.boundingRect();
        // Both functions hold copies, since the caller's outline may be gone when the item asks.
        item->bounds = [rect] { return rect; };
        item->clip = [outline] { return outline; };
        item->setFlag(QGraphicsItem::ItemClipsChildrenToShape, true);
    }
    item->changed();
}

bool Group::hasMask() const {
    return itemOf(this)->clip != nullptr;
}

bool Group::maskContains(QPointF content) const {
    const auto* item = itemOf(this);
    return !item->clip || item->clip().contains(contentToLocal(content));
}

}  // namespace platform
