// The retained display list: display objects over QGraphicsItems with the app's vocabulary.
// Ownership: a Group owns its children (deleting a group deletes them); every object owns its
// QGraphicsItem. removeSelf() deletes the object at once; hold a QPointer where it may vanish.
#pragma once

#include <functional>
#include <optional>
#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <vector>

#include "shell/color.h"

class QPainterPath;

namespace platform {

class Group;
class Stage;
struct TouchEvent;
struct TapEvent;

using ListenerId = quint64;
using TouchListener = std::function<bool(TouchEvent&)>;
using TapListener = std::function<bool(TapEvent&)>;

// The trailing property record every constructor accepts; set fields are copied onto the object.
struct Props {
    std::optional<double> x, y;
    std::optional<double> alpha;
    std::optional<bool> isVisible;
    std::optional<bool> isHitTestable;
    std::optional<double> anchorX, anchorY;
    std::optional<double> rotation;
    std::optional<double> xScale, yScale;
    std::optional<QString> id;
};

// Colour of fills, strokes and tints, given as 0-1 components like the rest of the app.
QColor rgba(double r, double g, double b, double a = 1.0);
// The same from the palette's 0-255 components, and a palette colour by its name ("orange",
// "red", …); white for an unknown name.
QColor rgb(const color::Rgb& components);
QColor paletteColor(const char* name);

class DisplayObject : public QObject {
    Q_OBJECT
public:
    ~DisplayObject() override;
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    double x() const;
    double y() const;
    void setX(double x);
    void setY(double y);
    void setPosition(double x, double y);

    double alpha() const;
    void setAlpha(double alpha);
    bool isVisible() const;
    void setVisible(bool visible);
    // Receives touches even while invisible or fully transparent.
    bool isHitTestable() const { return m_hitTestable; }
    void setHitTestable(bool hitTestable) { m_hitTestable = hitTestable; }

    double rotation() const;
    void setRotation(double degrees);
    double xScale() const { return m_xScale; }
    double yScale() const { return m_yScale; }
    void setXScale(double scale);
    void setYScale(double scale);
    void setScale(double xScale, double yScale);

    double anchorX() const { return m_anchorX; }
    double anchorY() const { return m_anchorY; }
    void setAnchor(double anchorX, double anchorY);

    // The object's own size in its units (a group: the bounds of its children).
    virtual double width() const { return 0; }
    virtual double height() const { return 0; }
    virtual void setSize(double width, double height);
    void setWidth(double width) { setSize(width, height()); }
    void setHeight(double height) { setSize(width(), height); }

    // Bounds on the stage, in content units, as drawn now.
    QRectF contentBounds() const;
    QPointF localToContent(QPointF local) const;
    QPointF contentToLocal(QPointF content) const;

    // Fill colour (shapes, texts) or tint (pictures); stroke of shapes and lines.
    virtual void setFillColor(const QColor& color);
    virtual void setStrokeColor(const QColor& color);
    virtual void setStrokeWidth(double width);
    virtual double strokeWidth() const { return 0; }

    Group* parent() const { return m_parent; }
    Stage* stage() const;
    void toFront();
    void toBack();
    // Takes the object out of the display and deletes it (and its children); tweens end too.
    void removeSelf();

    const QString& id() const { return m_id; }
    void setId(const QString& id) { m_id = id; }
    // "0x…": the object's identity in developer dumps.
    QString identity() const;

    ListenerId addTouchListener(TouchListener listener);
    ListenerId addTapListener(TapListener listener);
    void removeListener(ListenerId id);
    bool hasTouchListeners() const { return !m_touchListeners.empty(); }
    bool hasTapListeners() const { return !m_tapListeners.empty(); }
    // Calls the listeners in the order they were added until one consumes the event.
    bool dispatchTouch(TouchEvent& event);
    bool dispatchTap(TapEvent& event);

    // Whether a touch at this content point lands on the object itself (not its children).
    virtual bool containsContentPoint(QPointF content) const;
    // Visible or hit-testable, and every enclosing group visible and not fully transparent.
    bool receivesTouches() const;

    // Points of a polyline; -1 for objects that have none.
    virtual int numPoints() const { return -1; }

    void apply(const Props& props);

    QGraphicsItem* item() const { return m_item; }

protected:
    // Takes ownership of `item` and inserts the object on top of `parent` (may be null for a root).
    DisplayObject(Group* parent, QGraphicsItem* item);
    // Local rectangle of the object's content, placed by its anchor.
    QRectF anchoredRect() const;
    // Called when the anchor or size changes so that the item can update its geometry.
    virtual void geometryChanged();
    // The plain item that subclasses without their own painting pass to the constructor.
    static QGraphicsItem* newContainerItem();
    void updateTransform();

private:
    friend class Group;
    QGraphicsItem* m_item;
    Group* m_parent = nullptr;
    Stage* m_rootStage = nullptr;  // set on a stage's root group only
    bool m_hitTestable = false;
    double m_xScale = 1;
    double m_yScale = 1;
    double m_anchorX = 0.5;
    double m_anchorY = 0.5;
    QString m_id;
    ListenerId m_nextListener = 1;
    std::vector<std::pair<ListenerId, TouchListener>> m_touchListeners;
    std::vector<std::pair<ListenerId, TapListener>> m_tapListeners;

    friend class Stage;
};

// A group of display objects; later children are drawn over earlier ones.
class Group : public DisplayObject {
    Q_OBJECT
public:
    explicit Group(Group* parent);
    ~Group() override;

    // Moves `child` into this group, on top (or at `index`); it keeps its local position.
    void insert(DisplayObject* child);
    void insert(int index, DisplayObject* child);
    int numChildren() const { return static_cast<int>(m_children.size()); }
    DisplayObject* child(int index) const;
    const std::vector<DisplayObject*>& children() const { return m_children; }
    int indexOf(const DisplayObject* child) const;

    double width() const override { return childrenBounds().width(); }
    double height() const override { return childrenBounds().height(); }
    void setSize(double, double) override {}
    // Bounds of the children in the group's own units.
    QRectF childrenBounds() const;
    bool containsContentPoint(QPointF) const override { return false; }

    // Clips the children to this local rectangle (rounded by `radius`); an empty one removes it.
    void setMask(const QRectF& rect, double radius = 0);
    // Clips the children to this local outline (a mask picture's shape); an empty one removes it.
    void setMask(const QPainterPath& outline);
    bool hasMask() const;
    // Whether the mask lets this content point through (always, without a mask). Touches and
    // the control listing skip what the mask hides.
    bool maskContains(QPointF content) const;

private:
    friend class DisplayObject;
    friend class Stage;
    explicit Group(Stage* stage);  // the stage's root
    void detach(DisplayObject* child);
    // Stacks the children from `from` on over the ones below them.
    void restack(size_t from);

    std::vector<DisplayObject*> m_children;  // owned; back to front
};

// A rectangle, rounded rectangle or circle with fill and stroke.
class Shape : public DisplayObject {
    Q_OBJECT
public:
    enum class Kind { rect, roundedRect, circle };
    Shape(Group* parent, Kind kind, double width, double height, double cornerRadius = 0);

    double width() const override { return m_width; }
    double height() const override { return m_height; }
    void setSize(double width, double height) override;
    double radius() const { return m_kind == Kind::circle ? m_width / 2 : m_cornerRadius; }
    void setRadius(double radius);

    void setFillColor(const QColor& color) override;
    void setStrokeColor(const QColor& color) override;
    void setStrokeWidth(double width) override;
    double strokeWidth() const override { return m_strokeWidth; }
    const QColor& fillColor() const { return m_fill; }
    const QColor& strokeColor() const { return m_stroke; }

    bool containsContentPoint(QPointF content) const override;
    void paint(QPainter* painter) const;

private:
    Kind m_kind;
    double m_width;
    double m_height;
    double m_cornerRadius;
    QColor m_fill = Qt::white;
    QColor m_stroke = Qt::black;
    double m_strokeWidth = 0;
};

// A picture from the app's resources at a given size; a missing one shows a grey placeholder.
class Picture : public DisplayObject {
    Q_OBJECT
public:
    Picture(Group* parent, const QString& path, double width, double height);
    // A picture cut from somewhere else (a skin sheet); a null pixmap shows the placeholder.
    Picture(Group* parent, const QPixmap& pixmap, double width, double height);

    double width() const override { return m_width; }
    double height() const override { return m_height; }
    void setSize(double width, double height) override;
    void setPixmap(const QPixmap& pixmap);
    const QString& path() const { return m_path; }
    bool isMissing() const { return m_pixmap.isNull(); }
    // Multiplies the picture's colours (white keeps it as it is).
    void setFillColor(const QColor& color) override;
    const QColor& tint() const { return m_tint; }

    void paint(QPainter* painter) const;

private:
    // The picture as it is drawn: the tinted copy when tinted.
    const QPixmap& shown() const;

    QString m_path;
    QPixmap m_pixmap;
    mutable QPixmap m_tinted;
    // A scaled or turned picture is drawn from a copy made once for its transform, pixel for
    // pixel: resampling on every paint costs more than a whole frame's budget on a full field.
    mutable QPixmap m_transformed;
    mutable QTransform m_transformedFor;
    double m_width;
    double m_height;
    QColor m_tint = Qt::white;
};

struct TextOptions {
    QString text;
    double x = 0;
    double y = 0;
    double width = 0;  // 0: one line as wide as the text; otherwise wrapped at this width
    double height = 0;
    double fontSize = 14;
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft;
};

// A text in the app's system font.
class Text : public DisplayObject {
    Q_OBJECT
public:
    Text(Group* parent, const TextOptions& options);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    double fontSize() const { return m_font.pixelSize(); }
    void setFontSize(double size);
    // Where the text stands in its box (a wrapped text's box, or its own line).
    void setAlignment(Qt::Alignment align);
    double width() const override;
    double height() const override;
    void setSize(double, double) override {}
    void setFillColor(const QColor& color) override;
    const QColor& fillColor() const { return m_color; }

    void paint(QPainter* painter) const;

private:
    QSizeF textSize() const;
    QSizeF measure() const;
    // Forgets the measured size and the drawn copy after a change of the text or its look.
    void changed();

    QString m_text;
    QFont m_font;
    double m_boxWidth;
    double m_boxHeight;
    Qt::Alignment m_align;
    QColor m_color = Qt::white;
    // Laying a text out is the dearest part of painting it: its size is measured once, and it is
    // drawn from a copy made once for its transform (see Picture).
    mutable std::optional<QSizeF> m_size;
    mutable QPixmap m_drawn;
    mutable QTransform m_drawnFor;
};

// A polyline extended point by point; its position is its first point.
class Line : public DisplayObject {
    Q_OBJECT
public:
    Line(Group* parent, double x1, double y1, double x2, double y2);

    // Adds a point given in the parent's units.
    void append(double x, double y);
    int numPoints() const override { return static_cast<int>(m_points.size()); }
    const std::vector<QPointF>& points() const { return m_points; }  // relative to the first

    double width() const override { return bounds().width(); }
    double height() const override { return bounds().height(); }
    void setSize(double, double) override {}
    void setStrokeColor(const QColor& color) override;
    void setFillColor(const QColor& color) override { setStrokeColor(color); }
    void setStrokeWidth(double width) override;
    double strokeWidth() const override { return m_strokeWidth; }
    const QColor& strokeColor() const { return m_color; }

    QRectF bounds() const;
    void paint(QPainter* painter) const;

private:
    std::vector<QPointF> m_points;
    QColor m_color = Qt::white;
    double m_strokeWidth = 1;
};

// Constructors in the app's usual form: parent first, a trailing property record last.
namespace display {
Group* newGroup(Group* parent, const Props& props = {});
Shape* newRect(Group* parent, double x, double y, double width, double height,
               const Props& props = {});
Shape* newRoundedRect(Group* parent, double x, double y, double width, double height,
                      double cornerRadius, const Props& props = {});
Shape* newCircle(Group* parent, double x, double y, double radius, const Props& props = {});
Picture* newImageRect(Group* parent, const QString& path, double width, double height,
                      const Props& props = {});
Text* newText(Group* parent, const TextOptions& options, const Props& props = {});
Line* newLine(Group* parent, double x1, double y1, double x2, double y2);
}  // namespace display

}  // namespace platform
