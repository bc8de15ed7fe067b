/*
 * Resolves a colour name or position to integer RGB, with float variants that divide the same
 * result by 255. The table in palette() is the single source: its order defines the positions, and
 * its names are matched exactly, including case. The Json overloads of getColor() and
 * getColorFloat() go through lookup(), which chooses between name and position.
 */
#include "shell/color.h"

#include <cmath>
#include <stdexcept>

namespace color {
namespace {

RgbFloat divide(const Rgb& rgb) {
    return {rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0};
}

// Separates two failures: an unknown name or position gives nullopt, while a value of the wrong
// kind, such as null or a list, throws with the caller's message.
std::optional<Rgb> lookup(const Json& value, const char* message) {
    if (value.is_string()) return getColor(value.get<QString>());
    if (value.is_number()) {
        const double position = value.get<double>();
        // 3.0 is accepted as position 3, but 2.5 finds nothing instead of being truncated to 2.
        if (position != std::floor(position)) return std::nullopt;
        return getColor(static_cast<int>(position));
    }
    throw std::logic_error(message);
}

}  // namespace

const std::array<PaletteEntry, 10>& palette() {
    // "black" is a dark grey on purpose: pure black vanishes on the dark field pictures.
    static const std::array<PaletteEntry, 10> entries{{
        {"white", {255, 255, 255}},
        {"black", {50, 50, 50}},
        {"brown", {160, 74, 13}},
        {"red", {204, 36, 24}},
        {"orange", {255, 160, 0}},
        {"yellow", {255, 250, 50}},
        {"green", {0, 206, 76}},
        {"blue", {100, 150, 255}},
        {"purple", {202, 143, 255}},
        {"grey", {128, 128, 128}},
    }};
    return entries;
}

std::optional<Rgb> getColor(const QString& name) {
    for (const auto& entry : palette()) {
        if (name == QLatin1String(entry.name)) return entry.rgb;
    }
    return std::nullopt;
}

std::optional<Rgb> getColor(int position) {
    if (position < 1 || position > static_cast<int>(palette().size())) return std::nullopt;
    // Positions start at 1 and the array at 0, so 1 gives "white" and 10 gives "grey".
    return palette()[static_cast<size_t>(position - 1)].rgb;
}

std::optional<Rgb> getColor(const Json& nameOrPosition) {
    return lookup(nameOrPosition, "getColor(color) - Color must be either a string or a number");
}

std::optional<RgbFloat> getColorFloat(const QString& name) {
    if (auto rgb = getColor(name)) return divide(*rgb);
    return std::nullopt;
}

std::optional<RgbFloat> getColorFloat(int position) {
    if (auto rgb = getColor(position)) return divide(*rgb);
    return std::nullopt;
}

std::optional<RgbFloat> getColorFloat(const Json& nameOrPosition) {
    if (auto rgb = lookup(nameOrPosition,
                          "getColorFloat(color) - Color must be either a string or a number")) {
        return divide(*rgb);
    }
    return std::nullopt;
}

// Divides without clamping: 51 gives 0.2, and 510 gives 2.0.
std::vector<double> toFloat(const std::vector<double>& components) {
    std::vector<double> result;
    result.reserve(components.size());
    for (double c : components) result.push_back(c / 255.0);
    return result;
}

std::vector<double> toFloat(const Json& components) {
    if (!components.is_array() || components.empty()) return {};
    std::vector<double> values;
    for (const auto& c : components) {
        // One non-number empties the whole result, so a caller does not get a list with components
        // missing.
        if (!c.is_number()) return {};
        values.push_back(c.get<double>());
    }
    return toFloat(values);
}

}  // namespace color
