// The player palette: offensive and defensive templates and the defensive formations.
#pragma once

#include <QString>

#include "shell/json.h"

namespace players_list {

// Read once from the data file "data/players_list.json" among the core resources.
// Template records in palette order: `type` and, where they differ from the defaults, `useImage`,
// `noCircle`, `buttonWidth`, `buttonHeight`, `isGroup` and `groupElements` ({type, x, y} in field
// fractions). Presets carry `team` "defense"; the other lists take their name as team when the
// palette is built.
const Json& offense();
const Json& defense();
const Json& presets();

// The list named "offense", "defense" or "presets"; an empty list for any other name.
const Json& list(const QString& name);

// The first template of the team's list with this type, or nullptr.
const Json* findTemplate(const QString& team, const QString& type);

}  // namespace players_list
