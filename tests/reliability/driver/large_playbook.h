// The large playbook the kill tests save over and over: every revision changes every play, so
// a file that is neither one revision nor the next shows anywhere in it.
#pragma once

#include <optional>

#include "shell/json.h"

namespace large_playbook {

inline constexpr int kPlays = 60;
inline constexpr int kPlayers = 22;

// Marks every play with `revision`: its speed and its first player's place change.
inline void stamp(Json& plays, int revision) {
    for (Json& play : plays) {
        play["animationSpeed"] = double(revision % 100) / 100.0;
        play["players"][0]["x"] = double(revision % 1000) / 1000.0;
    }
}

// The plays of `revision`, every record with its id, as a saved document holds them.
inline Json plays(int revision) {
    static const Json base = [] {
        Json out = Json::array();
        for (int p = 1; p <= kPlays; ++p) {
            Json players = Json::array();
            for (int i = 1; i <= kPlayers; ++i) {
                const double x = double((p * 7 + i) % 1000) / 1000.0;
                Json points = Json::array();
                for (int k = 1; k <= 6; ++k)
                    points.push_back(Json{{"id", k},
                                          {"order", k},
                                          {"routeId", 1},
                                          {"x", x},
                                          {"y", double(k) / 10.0}});
                players.push_back(Json{{"id", i},
                                       {"type", i <= 11 ? "WR" : "LB"},
                                       {"team", i <= 11 ? "offense" : "defense"},
                                       {"x", x},
                                       {"y", 0.5},
                                       {"routes", Json::array({Json{{"id", 1},
                                                                    {"playerId", i},
                                                                    {"order", 1},
                                                                    {"type", "normal"},
                                                                    {"routePoints", points}}})}});
            }
            out.push_back(Json{{"id", p},
                               {"name", "Play " + std::to_string(p)},
                               {"animationSpeed", 0.0},
                               {"showRoutes", true},
                               {"createdAt", "2026-01-01 00:00:00+0000"},
                               {"updatedAt", "2026-01-01 00:00:00+0000"},
                               {"players", std::move(players)},
                               {"notes", Json::array()}});
        }
        return out;
    }();
    Json out = base;
    stamp(out, revision);
    return out;
}

// The revision a document holds when it is exactly one, else nothing.
inline std::optional<int> revisionOf(const Json& document) {
    if (!document.is_object() || !document.contains("revision") ||
        !document["revision"].is_number_integer())
        return std::nullopt;
    const int revision = document["revision"].get<int>();
    if (document.value("plays", Json()) != plays(revision)) return std::nullopt;
    return revision;
}

}  // namespace large_playbook
