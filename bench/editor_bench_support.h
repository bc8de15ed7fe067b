// What the editor benchmarks share: an editor over a playbook in a temporary documents
// directory, built as the app builds it, with a full field of players and routes, and the paint
// of the stage into a 1024 x 768 picture.
#pragma once

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include "app/editor_features.h"
#include "gui_bench.h"
#include "scenes/editor/editor_scene.h"
#include "scenes/editor/players.h"
#include "scenes/editor/routes.h"
#include "scenes/scene_services.h"

namespace editor_bench {

// An editor over a playbook in a temporary documents directory, as the app builds it.
struct Editor : SceneServices {
    Editor() {
        // A synchronisation would ask a closed port on this machine.
        config.api.endPoint = QStringLiteral("http://127.0.0.1:9/");
        prepare();
        SceneContext& shared = *context;
        scenes.registerScene(QStringLiteral("editor"), [&shared] {
            return std::make_unique<EditorScene>(shared, editor_features::all());
        });
        storage->playbooks.init();
        scenes.gotoScene(QStringLiteral("editor"));
        timeline.advance(20);
    }
    EditorScene& editor() {
        return *static_cast<EditorScene*>(scenes.getScene(QStringLiteral("editor")));
    }
    Players& players() { return *editor().feature<Players>(); }
    Routes& routes() { return *editor().feature<Routes>(); }
    void chooseTool(const char* tool) {
        editor().resetTool();
        editor().toolState() = {.currentTool = QLatin1String(tool), .drawing = true};
    }

    // Eleven a side in their rows; every player runs a route of three legs and a second one.
    // The player numbered `motionPlayer` (if any) goes in motion with its first route.
    void buildField(int motionPlayer = -1) {
        chooseTool("normalLine");
        for (int i = 0; i < 22; ++i) {
            const bool offense = i < 11;
            const double x = 0.1 + 0.08 * (i % 11);
            const Json record = {{"type", offense ? "WR" : "LB"},
                                 {"x", x},
                                 {"y", offense ? 0.52 : 0.44},
                                 {"color", offense ? "255,255,255" : "255,160,0"}};
            FieldPlayer* player = players().createPlayer(
                record, offense ? QStringLiteral("offense") : QStringLiteral("defense"));
            const double dy = offense ? -40 : 40;
            Route& first = routes().newRoute(*player, 1);
            if (i == motionPlayer) first.type = QStringLiteral("motion");
            for (int leg = 1; leg <= 3; ++leg)
                routes().addRoutePoint(first, {player->x() + 15 * leg, player->y() + dy * leg});
            routes().finishRoute(first);
            Route& second = routes().newRoute(*player, 2, first.points.back());
            routes().addRoutePoint(second, {first.points.back().x + 40, first.points.back().y});
            routes().addRoutePoint(second,
                                   {first.points.back().x + 60, first.points.back().y + dy});
            routes().finishRoute(second);
        }
        editor().resetTool();
    }
    // Only the routes and players show.
    void showFieldOnly() {
        for (int i = 0; i < kEditorLayerCount; ++i) {
            const auto layer = static_cast<EditorLayer>(i);
            const bool field =
                layer == EditorLayer::defensiveRoutes || layer == EditorLayer::dPlayersGroup ||
                layer == EditorLayer::offensiveRoutes || layer == EditorLayer::oPlayersGroup;
            editor().layer(layer)->setVisible(field);
        }
    }
};

inline Editor& editor() {
    static Editor* shared = new Editor;  // one editor for the whole run, as in the app
    return *shared;
}

inline QImage paint(QGraphicsScene& scene) {
    QImage image(1024, 768, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    scene.render(&painter, QRectF(image.rect()), QRectF(0, 0, 1024, 768));
    return image;
}

}  // namespace editor_bench
