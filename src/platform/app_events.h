// The app's device events: the back key, shake, suspend / resume / exit and the end request.
// Holds the key listeners; the app and the scenes add and remove them.
#pragma once

#include <functional>
#include <QObject>
#include <QString>
#include <vector>

namespace platform {

struct KeyEvent {
    QString keyName;  // "back", "return", …
    QString phase;    // "down" or "up"
};

enum class SystemEvent { applicationSuspend, applicationResume, applicationExit };

class AppEvents : public QObject {
    Q_OBJECT
public:
    using KeyListener = std::function<bool(const KeyEvent&)>;

    quint64 addKeyListener(KeyListener listener);
    void removeKeyListener(quint64 id);
    // Offers the key to the listeners, the latest first; true when one handled it.
    bool dispatchKey(const KeyEvent& event);

    void suspend() { emit systemEvent(SystemEvent::applicationSuspend); }
    void resume() { emit systemEvent(SystemEvent::applicationResume); }
    // The app is ending: listeners save what they must.
    void exit() { emit systemEvent(SystemEvent::applicationExit); }
    void deviceShake() { emit shake(); }
    // Asks the platform to end the app (it answers with exit() and quits).
    void requestQuit() { emit quitRequested(); }

signals:
    void systemEvent(platform::SystemEvent event);
    void shake();
    void quitRequested();

private:
    quint64 m_nextId = 1;
    std::vector<std::pair<quint64, KeyListener>> m_keyListeners;
};

}  // namespace platform
