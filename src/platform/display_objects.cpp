// Shapes, pictures, texts and lines, and their constructors in the app's usual form.
#include <algorithm>
#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

#include "platform/display.h"
#include "platform/display_item.h"
#include "platform/pictures.h"
#include "platform/stage.h"

namespace platform {

using detail::DisplayItem;
using detail::itemOf;

// ---- Shape --------------------------------------------------------------------------------

Shape::Shape(Group* parent, Kind kind, double width, double height, double cornerRadius)
    : DisplayObject(parent, new DisplayItem),
      m_kind(kind),
      m_width(width),
      m_height(height),
      m_cornerRadius(cornerRadius) {
    auto* item = itemOf(this);
    // The pen straddles the outline, so half its width lies outside: a 100 x 50 shape with a
    // stroke of 4 needs 104 x 54. Smaller bounds would leave traces of the stroke when the shape
    // moves.
    item->bounds = [this] {
        const double half = m_strokeWidth / 2;
        return anchoredRect().adjusted(-half, -half, half, half);
    };
    item->painter = [this](QPainter* p) { paint(p); };
    // Comes after the callbacks are set, since until then the item reports an empty rectangle.
    geometryChanged();
}

// Negative sizes become zero.
void Shape::setSize(double width, double height) {
    m_width = std::max(0.0, width);
    m_height = std::max(0.0, height);
    geometryChanged();
}

// The meaning depends on the kind: a circle gets a new size (radius 10 makes it 20 x 20), other
// kinds keep their size and store a corner radius, which paint reads for rounded rectangles.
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
    // A colour leaves the bounds as they are, so a repaint is enough.
    item()->update();
}

void Shape::setStrokeColor(const QColor& color) {
    m_stroke = color;
    item()->update();
}

// The width enters the item's bounds, so this has to go through geometryChanged and not just a
// repaint.
void Shape::setStrokeWidth(double width) {
    m_strokeWidth = std::max(0.0, width);
    geometryChanged();
}

// Tests against the outline without the stroke, in the shape's own coordinates. A circle goes by
// distance from its centre: with radius 10, a point 9 right and 9 down is inside the square but
// about 12.7 away, so it misses.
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
    // Qt draws a pen of width 0 as a one-pixel line, so no stroke has to be asked for with NoPen.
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
    // With no stage to load through, the pixmap stays null and paint shows the placeholder.
    if (Stage* owner = stage(); owner != nullptr) m_pixmap = owner->pictures().load(path);
    auto* item = itemOf(this);
    item->bounds = [this] { return anchoredRect(); };
    item->painter = [this](QPainter* p) { paint(p); };
    geometryChanged();
}

// Takes a ready pixmap, so neither a path nor a stage is involved.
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
    // The tinted copy was made from the old pixmap; if kept, paint would go on showing the old
    // picture.
    m_tinted = QPixmap();
    item()->update();
}

void Picture::setFillColor(const QColor& color) {
    m_tint = color;
    // Drops the copy in the former colour; paint makes the new one when it next needs it.
    m_tinted = QPixmap();
    item()->update();
}

// Picks one of three sources: the placeholder for a null pixmap, the pixmap itself when the tint
// is white, or else a tinted copy. The whole source is stretched to the object's rectangle.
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
    // Made on first use and kept, so repeated paints don't tint again and several colour changes
    // between two paints cost one tinting.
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
    // Pixel sizes are whole and must be above zero: 12.5 becomes 13, while 0.2 rounds to 0 and is
    // raised to 1.
    m_font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    geometryChanged();
}

void Text::setAlignment(Qt::Alignment align) {
    m_align = align;
    geometryChanged();
}

// Measures in one of two ways. Without a box width, the longest line gives the width and the
// number of lines the height: three lines of 14.5 give 43.5, rounded up to 44. With a box width,
// the text wraps inside it and the height is the given one or, if that is not positive, the
// measured one.
QSizeF Text::textSize() const {
    const QFontMetricsF metrics(m_font);
    if (m_boxWidth <= 0) {
        double widest = 0;
        // Empty text still splits into one empty line, so it has zero width but the height of a
        // line.
        const QStringList lines = m_text.split(QLatin1Char('\n'));
        for (const QString& line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        return {std::ceil(widest), std::ceil(metrics.height() * static_cast<double>(lines.size()))};
    }
    // The huge height leaves the wrapped text free to grow downwards while it is measured.
    const QRectF box = metrics.boundingRect(QRectF(0, 0, m_boxWidth, 1e6),
                                            Qt::TextWordWrap | m_align.toInt(), m_text);
    return {m_boxWidth, m_boxHeight > 0 ? m_boxHeight : std::ceil(box.height())};
}

// Measured anew on each call, so there is no stored size to keep in step with text or font.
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
    // Wrapping has to follow the same condition as textSize, or the drawn text would not fit the
    // measured rectangle.
    const int flags = m_align.toInt() | (m_boxWidth > 0 ? Qt::TextWordWrap : 0);
    p->drawText(anchoredRect(), flags, m_text);
}

// ---- Line ---------------------------------------------------------------------------------

Line::Line(Group* parent, double x1, double y1, double x2, double y2)
    : DisplayObject(parent, new DisplayItem) {
    setPosition(x1, y1);
    // Points are kept relative to the first one, which becomes the position: a line from (10, 20)
    // to (40, 60) sits at (10, 20) and holds (0, 0) and (30, 40).
    m_points = {QPointF(0, 0), QPointF(x2 - x1, y2 - y1)};
    auto* item = itemOf(this);
    item->bounds = [this] {
        // Half the stroke lies outside the points; the extra 1 leaves room for smoothed edges.
        const double half = m_strokeWidth / 2 + 1;
        return bounds().adjusted(-half, -half, half, half);
    };
    item->painter = [this](QPainter* p) { paint(p); };
    geometryChanged();
}

void Line::append(double x, double y) {
    // Takes the same coordinates as the constructor and subtracts the present position: with the
    // line at (10, 20), (50, 70) is stored as (40, 50).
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

// The box around the bare points, without the stroke. It starts from the first point and not from
// zero, so points that all lie to one side of the origin still get a tight box.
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
    // A zero-width pen would still draw a hairline, and a single point makes no line.
    if (m_strokeWidth <= 0 || m_points.size() < 2) return;
    p->setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_strokeWidth);
    // Round caps and joins reach no further than half the stroke from the points, which the item's
    // bounds count on; mitred corners could stick out.
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p->setPen(pen);
    p->drawPolyline(m_points.data(), static_cast<int>(m_points.size()));
}

// ---- constructors -------------------------------------------------------------------------

namespace display {

Group* newGroup(Group* parent, const Props& props) {
    auto* group = new Group(parent);
    // In these constructors the props come last, so what they set wins over the arguments.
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
    // Shape takes a width and height, hence the doubled radius.
    auto* shape = new Shape(parent, Shape::Kind::circle, 2 * radius, 2 * radius);
    shape->setPosition(x, y);
    shape->apply(props);
    return shape;
}

Picture* newImageRect(Group* parent, const QString& path, double width, double height,
                      const Props& props) {
    // Sets no position of its own; that is left to the props or the caller.
    auto* picture = new Picture(parent, path, width, height);
    picture->apply(props);
    return picture;
}

// The position comes from the options, which the Text constructor applies itself.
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
