// The field rectangle of the stage and the conversion between screen points and field units.
#pragma once

#include <QString>

namespace virtual_stage {

inline constexpr double xMin = 28;
inline constexpr double yMin = 54;
inline constexpr double width = 969;
inline constexpr double height = 646;
inline constexpr double xMax = xMin + width;   // 997
inline constexpr double yMax = yMin + height;  // 700

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// Screen point to the fractions stored in documents (0 and 1 at the field's edges).
Point toStage(double screenX, double screenY);
// Stored fractions back to a screen point, each coordinate rounded half away from zero.
Point toScreen(double fractionX, double fractionY);

}  // namespace virtual_stage

namespace field {

inline constexpr double kCentreX = 512;
inline constexpr double kCentreY = 384;

enum class FlipDirection { Horizontal, Vertical };

// A flip mirrors about the content centre, not the field rectangle's: 2 × centre − c.
double mirror(double coordinate, FlipDirection direction);
// The rotation of a route tip after a flip (degrees, clockwise, 0 points up the screen).
double mirrorRotation(double rotation, FlipDirection direction);
// The slant types swap left and right; every other type stays.
QString mirrorType(const QString& type);

// How a field picture is shown.
struct Picture {
    QString path;               // under "images/backgrounds/", or empty: only the base background
    bool onWhiteSheet = false;  // black and white: a white sheet beneath, picture tinted 0.15
};
Picture pictureFor(const QString& name, bool blackAndWhite);

}  // namespace field
