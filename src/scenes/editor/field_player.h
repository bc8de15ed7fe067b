// A player on the field and its routes: the display group in its team's layer with its pictures,
// label, colours, record and run bookkeeping, and the routes it owns (at most two, by order).
// A route owns its line group (in a routes layer) and the tip inside it.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <QPointer>
#include <vector>

#include "platform/display.h"
#include "shell/color.h"
#include "shell/helpers.h"
#include "shell/json.h"

class FieldPlayer;

struct Route {
    using Point = helpers::Point;

    FieldPlayer* owner = nullptr;
    int order = 1;  // 1 starts at the player, 2 at the end of route 1
    QString type;   // normal, t, zone, motion or shoot
    color::Rgb color{};
    std::vector<Point> points;  // screen coordinates, the first is the start
    // The ids of the stored points the first points were read from or written to.
    std::vector<std::optional<qint64>> pointIds;
    QPointer<platform::Group> lineGroup;
    QPointer<platform::Picture> tip;
    std::optional<qint64> id;  // the stored record's, once saved or loaded
    Json data;
    std::optional<int> tipPassStep;  // the pass step that targets the tip
    int currentPointNumber = 0;

    Route() = default;
    Route(const Route&) = delete;
    Route& operator=(const Route&) = delete;
    ~Route() {
        if (lineGroup) lineGroup->removeSelf();
    }
    bool finished() const { return !tip.isNull(); }
};

class FieldPlayer : public platform::Group {
    Q_OBJECT
public:
    using Group::Group;

    Json data;  // its record, or the template until the play is saved
    QString type;
    QString team;
    std::optional<qint64> recordId;
    color::Rgb color{};
    color::Rgb routeColor{};
    QString name;  // the label's text
    QPointer<platform::Picture> circle;
    QPointer<platform::Picture> image;
    QPointer<platform::Text> letters;
    QPointer<platform::Text> label;
    double xS = 0;
    double yS = 0;
    std::optional<int> passStep;  // the pass step that targets the player
    bool hasBall = false;
    bool running = false;
    bool inMotion = false;
    bool removing = false;

    bool isOffense() const { return team == QLatin1String("offense"); }
    // routes[order - 1]
    Route* route(int order) const {
        return order >= 1 && order <= 2 ? m_routes[static_cast<size_t>(order - 1)].get() : nullptr;
    }
    int routeCount() const { return (m_routes[0] ? 1 : 0) + (m_routes[1] ? 1 : 0); }
    // The route of the highest order.
    Route* lastRoute() const { return m_routes[1] ? m_routes[1].get() : m_routes[0].get(); }
    Route& setRoute(int order, std::unique_ptr<Route> route) {
        auto& slot = m_routes[static_cast<size_t>(order - 1)];
        slot = std::move(route);
        return *slot;
    }
    // Takes the route off the list; its group goes with it.
    void dropRoute(int order) { m_routes[static_cast<size_t>(order - 1)].reset(); }

private:
    std::array<std::unique_ptr<Route>, 2> m_routes;
};
