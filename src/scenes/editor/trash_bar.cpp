/*
 * Builds the trash bar, a background picture with a row of delete buttons, and carries out what
 * they ask. Each button is made from a table entry whose teams and kind of target are captured in
 * its release action and handed to deleteFrom, which removes either the players or just their
 * routes inside a single field edit.
 */
#include "scenes/editor/trash_bar.h"

#include <algorithm>
#include <QStringList>

#include "platform/widgets/button.h"
#include "scenes/editor/editor_config.h"
#include "scenes/editor/field_edits.h"
#include "scenes/editor/players.h"
#include "scenes/editor/routes.h"
#include "scenes/scene_context.h"

using namespace platform;
using platform::widgets::Button;

void TrashBar::create() {
    const VisibleArea& area = frame().area();
    Group* layer = frame().layer(EditorLayer::trashOptionsBar);
    Picture* bar =
        display::newImageRect(layer, QStringLiteral("images/ui/windows/trash.png"), 979, 107,
                              {.x = 512, .y = area.bottom - EditorConfig::yAdjust - 89});
    bar->setObjectName(QStringLiteral("trashOptionsBar"));
    bar->addTouchListener([](TouchEvent&) { return true; });
    struct Entry {
        // Twice the distance from the middle of a 1024-wide layout: -800 gives x = (1024 - 800) /
        // 2 = 112, and 170 gives 597.
        double d;
        const char* name;
        const char* picture;
        QStringList teams;
        What what;
    };
    const QStringList all{QStringLiteral("offense"), QStringLiteral("defense")};
    const Entry entries[] = {
        {-800, "deleteAllPlayers", "playersDelete", all, What::players},
        {-450, "deleteAllRoutes", "routesDelete", all, What::routes},
        {-200, "deleteOffensePlayers", "playersDelete", {QStringLiteral("offense")}, What::players},
        {170, "deleteOffenseRoutes", "routesDelete", {QStringLiteral("offense")}, What::routes},
        {420, "deleteDefensePlayers", "playersDelete", {QStringLiteral("defense")}, What::players},
        {800, "deleteDefenseRoutes", "routesDelete", {QStringLiteral("defense")}, What::routes},
    };
    for (const Entry& entry : entries) {
        const QString base = QStringLiteral("images/ui/buttons/") + QLatin1String(entry.picture);
        // The action runs long after the table is gone, so it captures copies of these values.
        const QStringList teams = entry.teams;
        const What what = entry.what;
        auto* button =
            new Button({.x = (1024 + entry.d) / 2,
                        .y = area.bottom - 133,
                        .width = 82,
                        .height = 42,
                        .defaultFile = base + QStringLiteral(".png"),
                        .overFile = base + QStringLiteral("Over.png"),
                        .onRelease = [this, teams, what](Button&) { deleteFrom(teams, what); },
                        .parent = layer});
        button->setObjectName(QLatin1String(entry.name));
    }
}

// Without the players feature nothing happens and no edit is started; without the routes feature
// only route removal is skipped.
void TrashBar::deleteFrom(const QStringList& teams, What what) {
    Players* players = frame().feature<Players>();
    Routes* routes = frame().feature<Routes>();
    if (players == nullptr) return;
    frame().edits().edit(FieldEdit::remove, [&] {
        for (const QString& team : teams) {
            // A copy of the team's list is walked, last player first, so deleting players cannot
            // disturb the loop.
            std::vector<FieldPlayer*> list = players->team(team);
            std::reverse(list.begin(), list.end());
            for (FieldPlayer* player : list) {
                if (what == What::routes) {
                    if (routes != nullptr && player->routeCount() > 0)
                        routes->removeRoutes(*player);
                    continue;
                }
                // The label is reached through the player, so it has to go before the player is
                // deleted.
                if (player->label) player->label->removeSelf();
                players->deletePlayer(*player);
            }
        }
    });
}
