// The app's one palette of ten named colours; every colour chosen by name or position.
#pragma once

#include <array>
#include <optional>
#include <QString>
#include <vector>

#include "shell/json.h"

namespace color {

using Rgb = std::array<int, 3>;
using RgbFloat = std::array<double, 3>;

struct PaletteEntry {
    const char* name;
    Rgb rgb;
};
// In palette order, positions 1 to 10.
const std::array<PaletteEntry, 10>& palette();

// The entry by name or by position (1-10); nothing for unknown names or positions.
std::optional<Rgb> getColor(const QString& name);
std::optional<Rgb> getColor(int position);
// A name or a position held in a record; any other kind of value raises std::logic_error
// "getColor(color) - Color must be either a string or a number".
std::optional<Rgb> getColor(const Json& nameOrPosition);

std::optional<RgbFloat> getColorFloat(const QString& name);
std::optional<RgbFloat> getColorFloat(int position);
// As getColor, with "getColorFloat(color) - Color must be either a string or a number".
std::optional<RgbFloat> getColorFloat(const Json& nameOrPosition);

// Components 0-255 divided by 255; anything but a non-empty list gives an empty list.
std::vector<double> toFloat(const Json& components);
std::vector<double> toFloat(const std::vector<double>& components);

}  // namespace color
