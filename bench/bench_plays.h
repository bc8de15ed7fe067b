// Plays the service benchmarks store: 11 players, each running one route of 6 points.
#pragma once

#include <string>

#include "shell/json.h"

namespace bench {

// Appending instead of operator+ keeps GCC 12's -Wrestrict false positive away.
inline std::string numbered(const char* prefix, int n) {
    std::string out = prefix;
    out += std::to_string(n);
    return out;
}

inline Json plays(int count) {
    Json out = Json::array();
    for (int p = 1; p <= count; ++p) {
        Json players = Json::array();
        for (int i = 1; i <= 11; ++i) {
            Json points = Json::array();
            for (int k = 1; k <= 6; ++k)
                points.push_back({{"order", k}, {"x", 0.05 * k}, {"y", 0.3 + 0.02 * k}});
            players.push_back(
                {{"type", "WR"},
                 {"x", 0.05 * i},
                 {"y", 0.5},
                 {"name", numbered("P", i)},
                 {"color", "255,255,255"},
                 {"routes", {{{"order", 1}, {"type", "normal"}, {"routePoints", points}}}}});
        }
        out.push_back({{"name", numbered("Play ", p)}, {"categoryId", 1}, {"players", players}});
    }
    return out;
}

// The change set of a saved play: the first player of play 1 + step % count moved.
inline Json movedPlayer(int count, int step) {
    return {
        {"plays",
         {{{"id", 1 + step % count}, {"players", {{{"id", 1}, {"x", 0.001 * (step % 900)}}}}}}}};
}

}  // namespace bench
