/*
 * Converts points between screen coordinates and fractions of the field rectangle, works out how
 * coordinates, rotations and slant types change under a flip, and chooses the background picture
 * for a field name. The functions keep no changing state, so they can be called in any order.
 * Conversion uses the rectangle's edges, but flips use the content centre (512, 384), while the
 * rectangle's own centre is (512.5, 377).
 */
#include "play/virtual_stage.h"

#include <array>

#include "shell/helpers.h"

namespace virtual_stage {

// Nothing is clamped: a point left of or above the field gives a negative fraction, one beyond it
// more than 1.
Point toStage(double screenX, double screenY) {
    return {(screenX - xMin) / width, (screenY - yMin) / height};
}

// Rounding comes before the offset is added. A fraction of 0.5 across gives 484.5, rounded to 485,
// plus 28 makes 513, so a round trip can move a point by up to half a unit.
Point toScreen(double fractionX, double fractionY) {
    return {helpers::round(fractionX * width) + xMin, helpers::round(fractionY * height) + yMin};
}

}  // namespace virtual_stage

namespace field {

double mirror(double coordinate, FlipDirection direction) {
    const double centre = direction == FlipDirection::Horizontal ? kCentreX : kCentreY;
    return 2 * centre - coordinate;
}

double mirrorRotation(double rotation, FlipDirection direction) {
    if (direction == FlipDirection::Horizontal) return -rotation;
    // Keeps the sign of the angle, so input from -180 to 180 stays in that range: 30 becomes 150,
    // -30 becomes -150.
    return rotation >= 0 ? 180 - rotation : -180 - rotation;
}

QString mirrorType(const QString& type) {
    static const std::array<std::pair<const char*, const char*>, 4> swaps{{
        {"slant-left-E", "slant-right-E"},
        {"slant-right-E", "slant-left-E"},
        {"slant-left-T", "slant-right-T"},
        {"slant-right-T", "slant-left-T"},
    }};
    // Returns at the first match; going on with the swapped name would turn it back again.
    for (const auto& [from, to] : swaps) {
        if (type == QLatin1String(from)) return QString::fromLatin1(to);
    }
    return type;
}

Picture pictureFor(const QString& name, bool blackAndWhite) {
    const QString dir = QStringLiteral("images/backgrounds/");
    if (!blackAndWhite) {
        if (name == QLatin1String("default")) return {};
        const bool jpeg = name == QLatin1String("endzone_pass_green") ||
                          name == QLatin1String("field_pass_green");
        return {dir + name + (jpeg ? QStringLiteral(".jpg") : QStringLiteral(".png")), false};
    }
    struct Form {
        const char* name;
        const char* picture;
        bool onWhiteSheet;
    };
    static const std::array<Form, 9> forms{{
        {"default", "white_default.png", false},
        {"field_run", "field_run.png", true},
        {"field_pass", "black_field_pass.png", false},
        {"endzone_run", "endzone_run.png", true},
        {"endzone_pass", "black_endzone_pass.png", false},
        {"field_run_green", "field_run.png", true},
        {"field_pass_green", "black_field_pass.png", false},
        {"endzone_run_green", "endzone_run.png", true},
        {"endzone_pass_green", "black_endzone_pass.png", false},
    }};
    for (const auto& form : forms) {
        if (name == QLatin1String(form.name)) {
            return {dir + QLatin1String(form.picture), form.onWhiteSheet};
        }
    }
    // In black and white an unlisted name falls back to this picture, whereas in colour it is
    // simply made into a .png path.
    return {dir + QStringLiteral("black_field_pass.png"), false};
}

}  // namespace field
