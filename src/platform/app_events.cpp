/*
 * Keeps key listeners in the order they were added and offers a key to the newest first, ending at
 * the first that returns true.
 */
#include "platform/app_events.h"

#include <algorithm>

namespace platform {

quint64 AppEvents::addKeyListener(KeyListener listener) {
    // Ids are not reused, so a stale one removes nothing.
    const quint64 id = m_nextId++;
    m_keyListeners.emplace_back(id, std::move(listener));
    return id;
}

void AppEvents::removeKeyListener(quint64 id) {
    std::erase_if(m_keyListeners, [id](const auto& entry) { return entry.first == id; });
}

bool AppEvents::dispatchKey(const KeyEvent& event) {
    const auto listeners = m_keyListeners;  // a listener may remove itself
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
        if (it->second(event)) return true;
    }
    return false;
}

}  // namespace platform
