/*
 * Mirrors the play in place, top to bottom or left to right. flipPlay rewinds a run first, then
 * turns the players of both teams within a single edit. For each player flipPlayer mirrors the
 * picture, the place and up to two routes with their tips, sending every point through the same
 * function and axis so that routes stay attached to their players. The pass manager is told once,
 * after all players have moved.
 */
#include "scenes/editor/play_flip.h"

#include <algorithm>

#include "play/flip_geometry.h"
#include "play/player_rules.h"
#include "scenes/editor/field_edits.h"
#include "scenes/editor/pass_manager.h"
#include "scenes/editor/players.h"
#include "scenes/editor/routes.h"

using namespace platform;
using field::FlipDirection;

void PlayFlip::flipPlay(const QString& direction) {
    if (frame().isReadOnly()) {
        frame().alertUser(editor_alerts::Alert::readOnly);
        return;
    }
    Players* players = frame().feature<Players>();
    if (players == nullptr) return;
    // Any other word than "vertical" flips horizontally.
    const FlipDirection axis = direction == QLatin1String("vertical") ? FlipDirection::Vertical
                                                                      : FlipDirection::Horizontal;
    if (players->runState().playRunning || players->runState().animationEnd) frame().rewindPlay();
    frame().edits().edit(FieldEdit::flip, [&] {
        for (const QString& team : {QStringLiteral("defense"), QStringLiteral("offense")}) {
            // A copy, so reversing it leaves the team's own order alone.
            std::vector<FieldPlayer*> list = players->team(team);
            std::reverse(list.begin(), list.end());
            for (FieldPlayer* player : list) flipPlayer(*player, axis);
        }
        if (auto* pass = frame().feature<PassManager>()) pass->targetsMoved();
    });
}

void PlayFlip::flipPlayer(FieldPlayer& player, FlipDirection direction) {
    Players& players = *frame().feature<Players>();
    const QString mirrored = field::mirrorType(player.type);
    // A type that is its own mirror keeps its picture.
    if (mirrored != player.type && player.image) {
        // The mirror type's picture, at the size of the present one and in its place.
        Picture* old = player.image;
        Picture* image = display::newImageRect(
            &player, QLatin1String(player_rules::kPlayersDir) + mirrored + QStringLiteral(".png"),
            old->width(), old->height());
        // The new picture takes the old one's index while the old one is still there to be looked
        // up, which keeps the drawing order within the player.
        player.insert(player.indexOf(old), image);
        old->removeSelf();
        player.image = image;
        player.type = mirrored;
        player.data["type"] = mirrored;
        // The new picture has not been painted yet, so the player's colour is applied again.
        players.paintPlayer(player, player.color);
    }
    const bool vertical = direction == FlipDirection::Vertical;
    const virtual_stage::Point at = field::flipScreenPoint({player.x(), player.y()}, direction);
    player.setPosition(at.x, at.y);
    if (vertical)
        player.yS = at.y;
    else
        player.xS = at.x;
    Routes* routes = frame().feature<Routes>();
    for (int order = 1; order <= 2 && routes != nullptr; ++order) {
        Route* route = player.route(order);
        if (route == nullptr) continue;
        for (Route::Point& point : route->points) {
            const virtual_stage::Point flipped =
                field::flipScreenPoint({point.x, point.y}, direction);
            point = {flipped.x, flipped.y};
        }
        // Drawn after all points are mirrored, so the line is never built from a mix of old and
        // new ones.
        routes->redraw(*route);
        if (route->tip) {
            const virtual_stage::Point tip =
                field::flipScreenPoint({route->tip->x(), route->tip->y()}, direction);
            route->tip->setPosition(tip.x, tip.y);
            route->tip->setRotation(field::mirrorRotation(route->tip->rotation(), direction));
            // Raised after the redraw, to lie above the line.
            route->tip->toFront();
        }
    }
    // Comes last, when the player's picture and place are final.
    players.placeLabel(player);
}
