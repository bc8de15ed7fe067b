#include "platform/display.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include "platform/pictures.h"
#include "platform/stage.h"

namespace platform {

namespace {

// The QGraphicsItem behind every display object: geometry and painting come from the object.
class DisplayItem : public QGraphicsItem {
public:
    std::function<QRectF()> bounds;
    std::function<void(QPainter*)> painter;
    std::function<QPainterPath()> clip;

    QRectF boundingRect() const override { return bounds ? bounds() : QRectF(); }
    QPainterPath shape() const override {
        if (clip) return clip();
        return QGraphicsItem::shape();
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        if (painter) painter(p);
    }
    void changed() {
        prepareGeometryChange();
        update();
    }
};

DisplayItem* itemOf(const DisplayObject* object) {
    return static_cast<DisplayItem*>(object->item());
}

}  // namespace

QColor rgba(double r, double g, double b, double a) {
    QColor color;
    color.setRgbF(
        static_cast<float>(std::clamp(r, 0.0, 1.0)), static_cast<float>(std::clamp(g, 0.0, 1.0)),
        static_cast<float>(std::clamp(b, 0.0, 1.0)), static_cast<float>(std::clamp(a, 0.0, 1.0)));
    return color;
}

// ---- DisplayObject ------------------------------------------------------------------------

DisplayObject::DisplayObject(Group* parent, QGraphicsItem* item) : m_item(item) {
    if (parent != nullptr) parent->insert(this);
}

DisplayObject::~DisplayObject() {
    // The subclass is gone already: the item must not ask it for its geometry any more.
    auto* item = itemOf(this);
    item->bounds = nullptr;
    item->painter = nullptr;
    item->clip = nullptr;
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
    for (const Group* group = m_parent; group != nullptr; group = group->m_parent) {
        if (!group->isVisible() && !group->isHitTestable()) return false;
    }
    return true;
}

void DisplayObject::apply(const Props& props) {
    if (props.x) setX(*props.x);
    if (props.y) setY(*props.y);
    if (props.alpha) setAlpha(*props.alpha);
    if (props.isVisible) setVisible(*props.isVisible);
    if (props.isHitTestable) setHitTestable(*props.isHitTestable);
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

Group::Group(Stage* stage) : DisplayObject(nullptr, new DisplayItem) {
    m_item->setFlag(QGraphicsItem::ItemHasNoContents);
    m_rootStage = stage;
}

Group::~Group() {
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
    index = std::clamp(index, 0, numChildren());
    m_children.insert(m_children.begin() + index, child);
    child->m_parent = this;
    child->m_item->setParentItem(m_item);
    restack();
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
    if (child->m_item->scene() != nullptr) child->m_item->scene()->removeItem(child->m_item);
    restack();
}

void Group::restack() {
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->m_item->setZValue(static_cast<double>(i));
}

QRectF Group::childrenBounds() const {
    QRectF bounds;
    for (const DisplayObject* child : m_children) {
        const QGraphicsItem* item = child->m_item;
        bounds |= item->mapRectToParent(item->boundingRect() | item->childrenBoundingRect());
    }
    return bounds;
}

void Group::setMask(const QRectF& rect, double radius) {
    auto* item = itemOf(this);
    if (rect.isEmpty()) {
        item->bounds = nullptr;
        item->clip = nullptr;
        item->setFlag(QGraphicsItem::ItemClipsChildrenToShape, false);
    } else {
        item->bounds = [rect] { return rect; };
        item->clip = [rect, radius] {
            QPainterPath path;
            path.addRoundedRect(rect, radius, radius);
            return path;
        };
        item->setFlag(QGraphicsItem::ItemClipsChildrenToShape, true);
    }
    item->changed();
}

// ---- Shape --------------------------------------------------------------------------------

Shape::Shape(Group* parent, Kind kind, double width, double height, double cornerRadius)
    : DisplayObject(parent, new DisplayItem),
      m_kind(kind),
      m_width(width),
      m_height(height),
      m_cornerRadius(cornerRadius) {
    auto* item = itemOf(this);
    item->bounds = [this] {
        const double half = m_strokeWidth / 2;
        return anchoredRect().adjusted(-half, -half, half, half);
    };
    item->painter = [this](QPainter* p) { paint(p); };
    geometryChanged();
}

void Shape::setSize(double width, double height) {
    m_width = std::max(0.0, width);
    m_height = std::max(0.0, height);
    geometryChanged();
}

void Shape::setRadius(double radius) {
    if (m_kind == Kind::circle) {
        m_width = m_height = 2 * std::max(0.0, radius);
    } else {
        m_cornerRadius = radius;
    }
    geometryChanged();
}

void Shape::setFillColor(const QColor& color) {
    m_fill = color;
    item()->update();
}

void Shape::setStrokeColor(const QColor& color) {
    m_stroke = color;
    item()->update();
}

void Shape::setStrokeWidth(double width) {
    m_strokeWidth = std::max(0.0, width);
    geometryChanged();
}

bool Shape::containsContentPoint(QPointF content) const {
    const QRectF rect = anchoredRect();
    const QPointF local = contentToLocal(content);
    if (m_kind != Kind::circle) return rect.contains(local);
    const QPointF d = local - rect.center();
    return std::hypot(d.x(), d.y()) <= m_width / 2;
}

void Shape::paint(QPainter* p) const {
    p->setRenderHint(QPainter::Antialiasing);
    p->setBrush(m_fill);
    if (m_strokeWidth > 0) {
        p->setPen(QPen(m_stroke, m_strokeWidth));
    } else {
        p->setPen(Qt::NoPen);
    }
    const QRectF rect = anchoredRect();
    switch (m_kind) {
        case Kind::rect:
            p->drawRect(rect);
            break;
        case Kind::roundedRect:
            p->drawRoundedRect(rect, m_cornerRadius, m_cornerRadius);
            break;
        case Kind::circle:
            p->drawEllipse(rect);
            break;
    }
}

// ---- Picture ------------------------------------------------------------------------------

Picture::Picture(Group* parent, const QString& path, double width, double height)
    : DisplayObject(parent, new DisplayItem), m_path(path), m_width(width), m_height(height) {
    if (Stage* owner = stage(); owner != nullptr) m_pixmap = owner->pictures().load(path);
    auto* item = itemOf(this);
    item->bounds = [this] { return anchoredRect(); };
    item->painter = [this](QPainter* p) { paint(p); };
    geometryChanged();
}

Picture::Picture(Group* parent, const QPixmap& pixmap, double width, double height)
    : DisplayObject(parent, new DisplayItem), m_pixmap(pixmap), m_width(width), m_height(height) {
    auto* item = itemOf(this);
    item->bounds = [this] { return anchoredRect(); };
    item->painter = [this](QPainter* p) { paint(p); };
    geometryChanged();
}

void Picture::setSize(double width, double height) {
    m_width = std::max(0.0, width);
    m_height = std::max(0.0, height);
    geometryChanged();
}

void Picture::setPixmap(const QPixmap& pixmap) {
    m_pixmap = pixmap;
    m_tinted = QPixmap();
    item()->update();
}

void Picture::setFillColor(const QColor& color) {
    m_tint = color;
    m_tinted = QPixmap();
    item()->update();
}

void Picture::paint(QPainter* p) const {
    const QRectF rect = anchoredRect();
    if (m_pixmap.isNull()) {
        Pictures::paintPlaceholder(p, rect);
        return;
    }
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_tint == QColor(Qt::white)) {
        p->drawPixmap(rect, m_pixmap, m_pixmap.rect());
        return;
    }
    if (m_tinted.isNull()) m_tinted = Pictures::tinted(m_pixmap, m_tint);
    p->drawPixmap(rect, m_tinted, m_tinted.rect());
}

// ---- Text ---------------------------------------------------------------------------------

Text::Text(Group* parent, const TextOptions& options)
    : DisplayObject(parent, new DisplayItem),
      m_text(options.text),
      m_font(Pictures::systemFont(options.fontSize, options.bold)),
      m_boxWidth(options.width),
      m_boxHeight(options.height),
      m_align(options.align) {
    setPosition(options.x, options.y);
    auto* item = itemOf(this);
    item->bounds = [this] { return anchoredRect(); };
    item->painter = [this](QPainter* p) { paint(p); };
    geometryChanged();
}

void Text::setText(const QString& text) {
    m_text = text;
    geometryChanged();
}

void Text::setFontSize(double size) {
    m_font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    geometryChanged();
}

QSizeF Text::textSize() const {
    const QFontMetricsF metrics(m_font);
    if (m_boxWidth <= 0) {
        double widest = 0;
        const QStringList lines = m_text.split(QLatin1Char('\n'));
        for (const QString& line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        return {std::ceil(widest), std::ceil(metrics.height() * static_cast<double>(lines.size()))};
    }
    const QRectF box = metrics.boundingRect(QRectF(0, 0, m_boxWidth, 1e6),
                                            Qt::TextWordWrap | m_align.toInt(), m_text);
    return {m_boxWidth, m_boxHeight > 0 ? m_boxHeight : std::ceil(box.height())};
}

double Text::width() const {
    return textSize().width();
}
double Text::height() const {
    return textSize().height();
}

void Text::setFillColor(const QColor& color) {
    m_color = color;
    item()->update();
}

void Text::paint(QPainter* p) const {
    p->setRenderHint(QPainter::TextAntialiasing);
    p->setFont(m_font);
    p->setPen(m_color);
    const int flags = m_align.toInt() | (m_boxWidth > 0 ? Qt::TextWordWrap : 0);
    p->drawText(anchoredRect(), flags, m_text);
}

// ---- Line ---------------------------------------------------------------------------------

Line::Line(Group* parent, double x1, double y1, double x2, double y2)
    : DisplayObject(parent, new DisplayItem) {
    setPosition(x1, y1);
    m_points = {QPointF(0, 0), QPointF(x2 - x1, y2 - y1)};
    auto* item = itemOf(this);
    item->bounds = [this] {
        const double half = m_strokeWidth / 2 + 1;
        return bounds().adjusted(-half, -half, half, half);
    };
    item->painter = [this](QPainter* p) { paint(p); };
    geometryChanged();
}

void Line::append(double x, double y) {
    m_points.emplace_back(x - this->x(), y - this->y());
    geometryChanged();
}

void Line::setStrokeColor(const QColor& color) {
    m_color = color;
    item()->update();
}

void Line::setStrokeWidth(double width) {
    m_strokeWidth = std::max(0.0, width);
    geometryChanged();
}

QRectF Line::bounds() const {
    if (m_points.empty()) return {};
    double left = m_points[0].x(), right = left, top = m_points[0].y(), bottom = top;
    for (const QPointF& point : m_points) {
        left = std::min(left, point.x());
        right = std::max(right, point.x());
        top = std::min(top, point.y());
        bottom = std::max(bottom, point.y());
    }
    return {QPointF(left, top), QPointF(right, bottom)};
}

void Line::paint(QPainter* p) const {
    if (m_strokeWidth <= 0 || m_points.size() < 2) return;
    p->setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p->setPen(pen);
    p->drawPolyline(m_points.data(), static_cast<int>(m_points.size()));
}

// ---- constructors -------------------------------------------------------------------------

namespace display {

Group* newGroup(Group* parent, const Props& props) {
    auto* group = new Group(parent);
    group->apply(props);
    return group;
}

Shape* newRect(Group* parent, double x, double y, double width, double height, const Props& props) {
    auto* shape = new Shape(parent, Shape::Kind::rect, width, height);
    shape->setPosition(x, y);
    shape->apply(props);
    return shape;
}

Shape* newRoundedRect(Group* parent, double x, double y, double width, double height,
                      double cornerRadius, const Props& props) {
    auto* shape = new Shape(parent, Shape::Kind::roundedRect, width, height, cornerRadius);
    shape->setPosition(x, y);
    shape->apply(props);
    return shape;
}

Shape* newCircle(Group* parent, double x, double y, double radius, const Props& props) {
    auto* shape = new Shape(parent, Shape::Kind::circle, 2 * radius, 2 * radius);
    shape->setPosition(x, y);
    shape->apply(props);
    return shape;
}

Picture* newImageRect(Group* parent, const QString& path, double width, double height,
                      const Props& props) {
    auto* picture = new Picture(parent, path, width, height);
    picture->apply(props);
    return picture;
}

Text* newText(Group* parent, const TextOptions& options, const Props& props) {
    auto* text = new Text(parent, options);
    text->apply(props);
    return text;
}

Line* newLine(Group* parent, double x1, double y1, double x2, double y2) {
    return new Line(parent, x1, y1, x2, y2);
}

}  // namespace display

}  // namespace platform
