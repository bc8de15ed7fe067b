// The shared drawing vocabulary of every picture: theme colours, fonts, panels, buttons, text.
// Stateless helpers; callers own the QPainter, which is already scaled to logical units.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

namespace kit {

// Theme colours: charcoal panels, the orange accent, white text.
inline const QColor kAccent{255, 160, 0};
inline const QColor kAccentLight{255, 192, 64};
inline const QColor kAccentDark{214, 118, 0};
inline const QColor kCharcoalTop{66, 71, 78};
inline const QColor kCharcoalBottom{34, 37, 41};
inline const QColor kCharcoalDeep{22, 24, 27};
inline const QColor kEdge{10, 11, 12};
inline const QColor kText{255, 255, 255};
inline const QColor kTextDim{176, 182, 190};
inline const QColor kRedTop{214, 62, 52};
inline const QColor kRedBottom{150, 28, 24};
inline const QColor kGreenTop{96, 176, 72};
inline const QColor kGreenBottom{44, 118, 38};

// Registers DejaVu Sans (plain and bold) once; returns false when the font files are missing.
bool registerFonts();

// DejaVu Sans at a pixel size in logical units.
QFont font(int pixelSize, bool bold = true);

enum class Tone { Charcoal, Accent, Red, Green, Light };

// A rounded, vertically graded panel with a dark rim and a soft top highlight.
void panel(QPainter& p, const QRectF& r, qreal radius, Tone tone = Tone::Charcoal);

// A panel of the given tone with a centred label; pressed forms use the accent.
void button(QPainter& p, const QRectF& r, const QString& label, Tone tone, int textSize = 15,
            qreal radius = 6);

// Text with a one-unit dark drop shadow so that it reads on any background.
void text(QPainter& p, const QRectF& r, const QString& s, const QFont& f, const QColor& c,
          int align = Qt::AlignCenter, bool shadow = true);

// Fills a path with a soft shadow offset below it.
void shadowed(QPainter& p, const QPainterPath& path, const QBrush& fill, qreal offset = 1.5);

// A pen with round caps and joins, the stroke style of every icon.
QPen roundPen(const QColor& c, qreal width);

// The app's name, "VANTREL" in white and "PRO" in orange, fitted into a rectangle.
void wordmark(QPainter& p, const QRectF& r);

// Vertical gradient between two colours over a rectangle.
QLinearGradient vertical(const QRectF& r, const QColor& top, const QColor& bottom);

}  // namespace kit
