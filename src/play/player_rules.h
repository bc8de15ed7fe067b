// How a player record becomes what the field shows: the record completed from its palette
// template, its graphic, its colours, how a paint colours it, and its physics body. Pure logic
// over JSON records; the editor owns and draws the players.
#pragma once

#include <optional>
#include <QString>

#include "shell/color.h"
#include "shell/json.h"

namespace player_rules {

inline constexpr double kPlayerWidth = 38;
inline constexpr double kPlayerHeight = 38;
inline constexpr char kPlayersDir[] = "images/players/";
// An older default orange that stored records may carry: it means the team default colour.
inline constexpr color::Rgb kOldDefaultColor{246, 134, 31};

// A display hint is set unless it is missing, null, false or the text "false".
bool hint(const Json& record, const char* key);

// The record with every field of its team's first template of the same type that it lacks, and
// its fields holding the text "false" made false; a record whose type has no template is kept.
Json completeRecord(const Json& record, const QString& team);

// A field player's pictures and letters (paths under "images/"; empty when not shown).
struct Graphic {
    double width = kPlayerWidth;
    double height = kPlayerHeight;
    QString circle;   // the circle behind, at width × height
    QString picture;  // its own picture, centred
    double pictureWidth = 0;
    double pictureHeight = 0;
    QString letters;  // its type in the bold system font, centred
    double letterSize = 0;
};
// From a completed record.
Graphic fieldGraphic(const Json& record);

// A palette entry: the template's picture, or its type as letters anchored at their left edge.
struct PaletteGraphic {
    QString picture;
    double width = kPlayerWidth;
    double height = kPlayerHeight;
    QString letters;
    double fontSize = 0;
};
PaletteGraphic paletteGraphic(const Json& templ);

// Orange for defense, white for any other team.
color::Rgb defaultTeamColor(const QString& team);
// Orange on light colours (perceived brightness 175 or more), white on the others.
color::Rgb contrastColor(const color::Rgb& rgb);

// "r,g,b": the colour text of documents.
QString colorText(const color::Rgb& rgb);
// Three 0–255 components joined by commas; anything else is no colour.
std::optional<color::Rgb> parseColorText(const Json& value);

// The colours a new field player takes from its record.
struct Colors {
    color::Rgb color;       // what it is painted with (unless black and white)
    color::Rgb routeColor;  // what its new routes take
};
Colors playerColors(const Json& record, const QString& team);

// What one paint of a player with `colour` fills: the circle, and the picture or letters.
struct Paint {
    std::optional<color::Rgb> circle;
    color::Rgb content;
};
Paint paint(bool hasCircle, const color::Rgb& colour);

// The solid shape and damping of a team's bodies; offense against everyone else.
struct BodyProperties {
    quint16 categoryBits = 0;
    quint16 maskBits = 0;
    double density = 0;
    double friction = 0;
    double bounce = 0;
    double linearDamping = 0;
    double angularDamping = 0;
};
BodyProperties bodyProperties(const QString& team);

}  // namespace player_rules
