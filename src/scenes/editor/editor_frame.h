// What every editor feature sees of the editor scene: its layers, the panel registry, the
// externalEvent table, the shared tool state and read-only flag, the field's editing entry
// points and the operations the whole editor shares. The scene implements it and owns all of it;
// features hold only a reference.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <QRectF>
#include <QString>
#include <QtGlobal>
#include <vector>

#include "scenes/editor/alerts.h"
#include "shell/json.h"

namespace platform {
class Group;
class Picture;
}  // namespace platform
class ActivitySpinner;
class EditorFeature;
class ExternalEvents;
class FieldEdits;
class MessageBox;
class PanelRegistry;
struct SceneContext;

// Every object of the editor lives in one of these layers, bottom to top.
enum class EditorLayer {
    baseBackground,
    fieldBackground,
    greyscaleSheet,
    defensiveRoutes,
    dPlayersGroup,
    offensiveRoutes,
    oPlayersGroup,
    chalkDrawings,
    passLines,
    ball,
    playsListWindow,
    savePlayWindow,
    trashOptionsBar,
    optionsPanel,
    mainMenuPanel,
    notesWindow,
    pictureHeader,
    settingsWindow,
    playerSettingsPanel,
    chalkSettingsPanel,
    playerBar,
    toolbar,
    chalkBar,
    settingsList,
};
inline constexpr int kEditorLayerCount = 24;

// The edges of the visible part of the content area.
struct VisibleArea {
    double left = 0;
    double top = 0;
    double right = 1024;
    double bottom = 768;
};

// The selected tool: together these three say which tool a touch on a player uses.
struct ToolState {
    std::optional<QString> currentTool;  // identifier of the selected tool switch
    bool drawing = false;                // a route tool or the player-settings tool
    bool passMode = false;
};

// What resetTool left: the tool that was selected, and the switch that stays as it is.
struct ToolReset {
    std::optional<QString> previousTool;
    std::optional<QString> keep;
};

// The play on the field. No id for an unsaved play and for the session play.
struct CurrentPlay {
    std::optional<qint64> id;
    QString name;
    QString category;
};

// Which rewind a request asks for: always, or only while a run is active or has ended.
enum class Rewind { always, ifRunActive };

class EditorFrame {
public:
    using Layer = EditorLayer;

    virtual ~EditorFrame() = default;

    virtual platform::Group* layer(Layer which) const = 0;
    virtual const VisibleArea& area() const = 0;
    virtual SceneContext& context() const = 0;
    virtual PanelRegistry& panels() = 0;
    virtual ExternalEvents& externalEvents() = 0;
    virtual FieldEdits& edits() = 0;
    virtual ToolState& toolState() = 0;
    virtual CurrentPlay& currentPlay() = 0;
    // The message box with its progress bar, and the spinner, both made with the editor.
    virtual MessageBox* messageBox() const = 0;
    virtual ActivitySpinner* spinner() const = 0;

    // Whether the editor has been shown. One built ahead, hidden while the splash fades in,
    // has not: it must leave the screen on show alone.
    virtual bool hasAppeared() const = 0;
    // The active playbook may not be changed.
    virtual bool isReadOnly() const = 0;
    // Players react to touches (and pass markers do with them).
    virtual bool touchPlayers() const = 0;
    // Players and pass markers react to touches again, unless read-only or chalking.
    virtual void enableTouches() = 0;
    virtual void disableTouches() = 0;
    // While the chalk bar is open, touches on players stay off.
    virtual void setDrawingChalk(bool open) = 0;

    // Leaves the current tool; every grouped switch but the one named is switched off.
    virtual void resetTool(const std::optional<QString>& keep = std::nullopt) = 0;
    // Closes every registered panel in its order, then enables touches unless read-only.
    virtual void closePanels() = 0;
    // Greys (or restores) the editing controls and records the read-only state.
    virtual void setEditable(bool editable) = 0;
    // Asks the play animation to rewind the run.
    virtual void rewindPlay(Rewind when = Rewind::always) = 0;

    // Leaves the editor for another screen once; waits while a signed-in sync runs.
    virtual void changeScene(const QString& scene, const QString& effect) = 0;
    virtual void showVantrelNetworkOverlay(const Json& params = Json::object()) = 0;
    // The active playbook's name and the saved play's name, cut to fit the top bar.
    virtual void updateTitle(bool clear = false) = 0;

    virtual void alertUser(editor_alerts::Alert key, AlertCallback listener = {}) = 0;
    virtual void alertBadCharacters(
        const QString& context = QStringLiteral("the players' name")) = 0;

    // The trash icon's screen bounds, where pass markers are dropped to delete them; the
    // feature that builds the icon registers it.
    virtual QRectF trashBounds() const = 0;
    virtual void setTrashIcon(platform::Picture* icon) = 0;

    // What this editor was made of, so that a hidden twin of it can be made (for exports).
    virtual const std::vector<std::function<std::unique_ptr<EditorFeature>(EditorFrame&)>>&
    featureFactories() const = 0;

    // The feature of that class, or null when the editor was built without it.
    template <typename T>
    T* feature() const {
        for (const std::unique_ptr<EditorFeature>& candidate : features())
            if (auto* found = dynamic_cast<T*>(candidate.get())) return found;
        return nullptr;
    }

protected:
    virtual const std::vector<std::unique_ptr<EditorFeature>>& features() const = 0;
};
