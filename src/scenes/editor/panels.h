// The panels that open over the field, each with its close step, so that closing every panel
// at once keeps one fixed order whichever units registered them. Holds only the hooks.
#pragma once

#include <functional>
#include <map>
#include <QString>
#include <QStringList>

// The position of each close step; lower slots close first.
enum class PanelSlot {
    playerBars = 10,       // the player bar and the trash options bar
    playbookWindows = 20,  // the playbook list and its edit window
    playsList = 30,
    playerSettings = 31,
    sidePanels = 32,
    chalkSettings = 33,
    categoryEdit = 34,
    saveWindow = 35,
    playRename = 36,
    palette = 40,
    playbooksSwitch = 41,
    settingsWindow = 50,
    notesWindow = 51,
};

class PanelRegistry {
public:
    struct Panel {
        QString name;
        std::function<bool()> isOpen;
        std::function<void()> close;
    };

    // A later registration in the same slot closes after the earlier ones.
    void add(PanelSlot slot, Panel panel);
    // Runs every close step in slot order.
    void closeAll() const;
    // Closes the panels of one slot only.
    void close(PanelSlot slot) const;
    // Names of the panels shown now, in slot order.
    QStringList openPanels() const;

private:
    std::multimap<PanelSlot, Panel> m_panels;
};
