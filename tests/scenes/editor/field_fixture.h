// The editor with players on its field: placing them, touching them through the dispatcher in
// virtual time, and reading the field as a scripted dump shows it.
#pragma once

#include "editor_fixture.h"
#include "scenes/editor/players.h"
#include "scenes/editor/routes.h"

struct FieldTest : EditorTest {
    using Point = QPointF;

    Players& players() const { return feature<Players>(); }
    Routes& routes() const { return feature<Routes>(); }

    // A player of the palette's type standing at (x, y).
    FieldPlayer* place(const char* type, const char* team, double x, double y) {
        return players().createPlayer({{"type", type}}, QLatin1String(team),
                                      QPointF(x, y + Players::kPaletteLift));
    }

    // One finger through the points, `stepMs` apart.
    void drag(const std::vector<Point>& points, double stepMs = 20) {
        platform::TouchDispatcher& touches = stage.touches();
        touches.began(1, points.front().x(), points.front().y(), timeline.now());
        for (size_t i = 1; i < points.size(); ++i) {
            timeline.advance(stepMs);
            touches.moved(1, points[i].x(), points[i].y(), timeline.now());
        }
        timeline.advance(stepMs);
        touches.ended(1, points.back().x(), points.back().y(), timeline.now());
        timeline.advance(100);
    }
    void drag(const FieldPlayer* player, const std::vector<Point>& to, double stepMs = 20) {
        std::vector<Point> points{{player->x(), player->y()}};
        points.insert(points.end(), to.begin(), to.end());
        drag(points, stepMs);
    }
    // Chooses a route tool, with "Straight lines" on or off, clear of the tip guard after the
    // last counted field tap.
    void choose(const char* tool, bool straight = false) {
        editor()->resetTool();
        tap(QLatin1String(tool));
        auto* lineMode = switchNamed(QStringLiteral("lineModeSwitch"));
        if (lineMode->isOn() != straight) tap(QStringLiteral("lineModeSwitch"));
        timeline.advance(Routes::kTipGuardMs);
    }
    // One finger from the object's centre, over the trash icon, onto it.
    void dropOnTrash(const platform::DisplayObject* object) {
        const QRectF trash = editor()->trashBounds();
        const QPointF from = object->contentBounds().center();
        drag({from, {trash.center().x(), trash.top() - 40}, trash.center()});
    }
    void tapAt(Point point) {
        tap(point.x(), point.y());
        timeline.advance(20);
    }

    // What a scripted dump shows of the field.
    Json field() const { return editor()->dumpState()["field"]; }
    std::vector<QString> alertTitles() const {
        std::vector<QString> titles;
        for (const ScriptedAlerts::Alert& alert : alerts.shown()) titles.push_back(alert.title);
        return titles;
    }
};
