// The swipe-to-delete rule the plays list and the category list share: a swipe to the left
// shows the row's delete button, a swipe to the right or a tap takes it away again, releasing it
// deletes. Holds only whether a swipe is being handled; the list belongs to its feature.
#pragma once

#include <functional>

#include "platform/widgets/table_view.h"

class ListSwipe {
public:
    using Event = platform::widgets::TableRowEvent;

    // Takes the swipe phases, the release and a tap while a swipe is handled; false for a tap the
    // caller handles. `allowed` tells whether the row may show a delete button.
    bool handle(platform::widgets::TableView& list, const Event& event, bool allowed,
                const std::function<void(const Event&)>& onRelease);
    bool active() const { return m_active; }
    void reset() { m_active = false; }

private:
    bool m_active = false;
};
