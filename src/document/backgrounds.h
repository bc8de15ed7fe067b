// The nine field pictures every new playbook offers, in the order that gives them ids 1 to 9.
#pragma once

#include <array>

#include "shell/json.h"

namespace backgrounds {

inline constexpr std::array<const char*, 9> kDefaultNames{
    "default",    "endzone_pass",     "endzone_pass_green", "endzone_run",    "endzone_run_green",
    "field_pass", "field_pass_green", "field_run",          "field_run_green"};

// The background records of a new document: {"id": 1, "name": "default"}, ...
inline Json defaultRecords() {
    Json records = Json::array();
    int id = 1;
    for (const char* name : kDefaultNames) records.push_back(Json{{"id", id++}, {"name", name}});
    return records;
}

}  // namespace backgrounds
