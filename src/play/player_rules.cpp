/*
 * Turns a stored player record into what is drawn, painted and given to physics. A record should
 * pass through completeRecord first: the graphic functions read sizes and hints straight from the
 * JSON they are given, so a value that only the palette template holds would otherwise count as
 * missing. Colours take a separate path, from the record's text through parseColorText to
 * playerColors, and paint then splits one colour between circle and content. Nothing here keeps
 * state.
 */
#include "play/player_rules.h"

#include <QStringList>

#include "play/players_list.h"

namespace player_rules {

namespace {

bool isFalseText(const Json& value) {
    return value.is_string() && value.get_ref<const std::string&>() == "false";
}

double size(const Json& record, const char* key, double fallback) {
    const auto it = record.find(key);
    return it != record.end() && it->is_number() ? it->get<double>() : fallback;
}

QString type(const Json& record) {
    const auto it = record.find("type");
    return it != record.end() && it->is_string() ? it->get<QString>() : QString();
}

color::Rgb palette(const char* name) {
    // The result is dereferenced unchecked, so `name` must be a colour that getColor knows.
    return *color::getColor(QString::fromLatin1(name));
}

}  // namespace

bool hint(const Json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || it->is_null() || isFalseText(*it)) return false;
    // Any other value that is not a boolean counts as set, even 0 or an empty text.
    return !it->is_boolean() || it->get<bool>();
}

Json completeRecord(const Json& record, const QString& team) {
    const Json* templ = players_list::findTemplate(team, type(record));
    if (templ == nullptr || !record.is_object()) return record;
    Json completed = record;
    for (auto& [key, value] : completed.items()) {
        if (isFalseText(value)) value = false;
    }
    for (const auto& [key, value] : templ->items()) {
        // A key that is present with null counts as held, so the template does not replace it and
        // hint still reads it as unset.
        if (!completed.contains(key)) completed[key] = value;
    }
    return completed;
}

Graphic fieldGraphic(const Json& record) {
    Graphic graphic;
    graphic.width = size(record, "buttonWidth", kPlayerWidth);
    graphic.height = size(record, "buttonHeight", kPlayerHeight);
    graphic.letterSize = graphic.height;
    const QString name = type(record);
    const bool circle = !hint(record, "noCircle");
    if (circle) {
        graphic.circle = QLatin1String(kPlayersDir) + QStringLiteral("circle.png");
        // Letters must fit inside the circle: at height 38 a type of one or two letters gets 19, a
        // longer one 15. Without a circle they take the full 38.
        graphic.letterSize = graphic.height * 0.5 - (name.size() < 3 ? 0 : 4);
    }
    if (hint(record, "useImage")) {
        graphic.picture = QLatin1String(kPlayersDir) + name + QStringLiteral(".png");
        // Behind a circle the picture shrinks by 20 in both directions, so 38 × 38 becomes 18 × 18
        // and leaves a ring of 10 around it.
        const double inset = circle ? 20 : 0;
        graphic.pictureWidth = graphic.width - inset;
        graphic.pictureHeight = graphic.height - inset;
    } else {
        graphic.letters = name;
    }
    return graphic;
}

PaletteGraphic paletteGraphic(const Json& templ) {
    PaletteGraphic graphic;
    graphic.width = size(templ, "buttonWidth", kPlayerWidth);
    graphic.height = size(templ, "buttonHeight", kPlayerHeight);
    if (hint(templ, "useImage")) {
        graphic.picture = QLatin1String(kPlayersDir) + type(templ) + QStringLiteral(".png");
    } else {
        graphic.letters = type(templ);
        graphic.fontSize = graphic.height;
    }
    return graphic;
}

color::Rgb defaultTeamColor(const QString& team) {
    return palette(team == QLatin1String("defense") ? "orange" : "white");
}

color::Rgb contrastColor(const color::Rgb& rgb) {
    // The weights add up to 1000, so the threshold is scaled by 1000 and the sum stays in whole
    // numbers. For 246,134,31 it is 155746, below 175000, which gives white.
    const int brightness = 299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2];
    return palette(brightness >= 175 * 1000 ? "orange" : "white");
}

QString colorText(const color::Rgb& rgb) {
    return QStringLiteral("%1,%2,%3").arg(rgb[0]).arg(rgb[1]).arg(rgb[2]);
}

std::optional<color::Rgb> parseColorText(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const QStringList parts = value.get<QString>().split(QLatin1Char(','));
    if (parts.size() != 3) return std::nullopt;
    color::Rgb rgb{};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        // Spaces around a component are accepted, as in "255, 0, 10"; an empty component fails the
        // conversion and rejects the whole text.
        const int component = parts[i].trimmed().toInt(&ok);
        if (!ok || component < 0 || component > 255) return std::nullopt;
        rgb[static_cast<size_t>(i)] = component;
    }
    return rgb;
}

Colors playerColors(const Json& record, const QString& team) {
    const color::Rgb fallback = defaultTeamColor(team);
    const auto colorOf = [&record](const char* key) -> std::optional<color::Rgb> {
        const auto it = record.find(key);
        return it != record.end() ? parseColorText(*it) : std::nullopt;
    };
    std::optional<color::Rgb> own = colorOf("color");
    // Replaced before the route colour is worked out, so a record without `routeColor` passes the
    // team default on to its routes too. A stored `routeColor` of the old default is kept.
    if (own == kOldDefaultColor) own = fallback;
    const std::optional<color::Rgb> route = colorOf("routeColor");
    return {own.value_or(fallback), route.value_or(own.value_or(fallback))};
}

Paint paint(bool hasCircle, const color::Rgb& colour) {
    if (!hasCircle) return {std::nullopt, colour};
    return {colour, contrastColor(colour)};
}

BodyProperties bodyProperties(const QString& team) {
    // Under the usual category and mask test, offense (8, mask 6) and the others (4, mask 9)
    // collide with each other, as 8 & 9 and 4 & 6 are not zero, but not with their own side: 8 & 6
    // and 4 & 9 are zero.
    if (team == QLatin1String("offense")) return {8, 6, 1, 0.3, 0, 1, 5};
    return {4, 9, 1, 0.2, 1, 0.3, 1};
}

}  // namespace player_rules
