// The QGraphicsItem behind every display object; internal to the display layer.
// Owned by its display object; geometry and painting come from the object's callbacks.
#pragma once

#include <functional>
#include <QGraphicsItem>
#include <QPainterPath>

#include "platform/display.h"

namespace platform::detail {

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

inline DisplayItem* itemOf(const DisplayObject* object) {
    return static_cast<DisplayItem*>(object->item());
}

}  // namespace platform::detail
