// The small stored playbook the merge targets merge into: every list of records, a pass step
// on each of two players, ids with gaps; as the service stores it (no service fields).
#pragma once

#include "shell/json.h"

namespace fuzz {

inline const Json& storedPlaybook() {
    static const Json document = Json::parse(R"({"version":2,
      "backgrounds":[{"id":1,"name":"default"},{"id":2,"name":"field_run"}],
      "categories":[{"id":1,"name":"Pass"},{"id":3,"name":"Run"}],
      "plays":[{"id":1,"name":"Slant","categoryId":1,"backgroundId":2,"animationSpeed":0.5,
        "showRoutes":true,"players":[
          {"id":1,"type":"QB","team":"offense","x":0.5,"y":0.6,"playPasses":[
            {"id":1,"PassOrd":1,"PlayerID":1,"moveType":0,"ballOrigin":1}]},
          {"id":4,"type":"WR","team":"offense","x":0.2,"y":0.5,"color":"255,255,255",
           "routes":[{"id":1,"playerId":4,"order":1,"type":"normal","routePoints":[
             {"id":1,"order":1,"routeId":1,"x":0.2,"y":0.4},
             {"id":2,"order":2,"routeId":1,"x":0.3,"y":0.3}]}],
           "playPasses":[{"id":1,"PassOrd":2,"PlayerID":4,"moveType":4,"ballOrigin":3,
             "TargetX":0.3,"TargetY":0.3}]}],
        "notes":[{"id":1,"text":"watch the safety"}]},
        {"id":5,"name":"Dive","players":[],"notes":[]}]})");
    return document;
}

}  // namespace fuzz
