/*
 * Maps a table row's touch phases to showing, hiding or using its delete button. Only a tap that
 * comes while no swipe is handled returns false, which leaves it to the caller.
 */
#include "scenes/editor/list_swipe.h"

bool ListSwipe::handle(platform::widgets::TableView& list, const Event& event, bool allowed,
                       const std::function<void(const Event&)>& onRelease) {
    switch (event.phase) {
        case Event::Phase::tap:
            if (!m_active) return false;
            list.hideDeleteButton();
            m_active = false;
            return true;
        case Event::Phase::swipeLeft:
            // While a button already shows, another swipe to the left is consumed but moves
            // nothing.
            if (allowed && list.deleteButton() == nullptr) {
                m_active = true;
                list.showDeleteButton(event.index);
            }
            return true;
        case Event::Phase::swipeRight:
            if (list.deleteButtonRow() == event.row) {
                list.hideDeleteButton();
                m_active = false;
            }
            return true;
        case Event::Phase::release:
            // Cleared before the callback, which thus finds the swipe already over.
            m_active = false;
            onRelease(event);
            return true;
        case Event::Phase::press:
        case Event::Phase::unpress:
            return true;
    }
    return true;
}
