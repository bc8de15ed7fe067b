// The app's one back-key handler: closes an overlay, returns to the editor, or ends the app.
#pragma once

#include <functional>

#include "platform/app_events.h"
#include "platform/scene_manager.h"

namespace back_key {

// Acts on the release of the back key and reports it handled; other keys and the press
// are left to others. `isBusy` is the playbook manager's busy flag.
bool handle(const platform::KeyEvent& event, platform::SceneManager& scenes,
            platform::AppEvents& appEvents, const std::function<bool()>& isBusy);

}  // namespace back_key
