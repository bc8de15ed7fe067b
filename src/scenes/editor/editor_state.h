// The editor's state record, its constants and view options, the identity of the play on the
// field, and the seams through which the editor's later units plug into the frame.
// Plain data owned by the editor scene; nothing here owns display objects.
#pragma once

#include <functional>
#include <optional>
#include <QString>
#include <QtGlobal>

#include "shell/json.h"

// editorState: the scene's state, created anew with each scene instance.
struct EditorState {
    Json routes = {{"preSnap", Json::array()}, {"postSnap", Json::array()}};
    Json players = {{"inMotion", Json::array()}, {"running", Json::array()}};
    bool pause = true;
    bool playRunning = false;
    bool playersRunning = false;
    bool preSnapPhase = false;
    bool animationEnd = false;
    bool passMode = false;
    bool drawing = false;
    std::optional<QString> currentTool;  // identifier of the selected tool switch
    double lastTouchTime = 0;
    bool sessionPlaybook = false;  // the session document has been opened
    std::optional<QString> notes;
    bool notesCleared = false;
    bool editingPlay = false;
    bool editingCategory = false;
    bool changingScenes = false;
    bool screenIsBlackAndWhite = false;
    bool drawingChalk = false;  // the chalk bar is open
    bool loadingPlay = false;
};

// currentPlay: the play on the field. No id for an unsaved play and for the session play.
struct CurrentPlay {
    std::optional<qint64> id;
    QString name;
    QString category;
};

// editorConfig: constants and view options of one editor instance.
struct EditorConfig {
    static constexpr double playerWidth = 38;
    static constexpr double playerHeight = 38;
    static constexpr double minDistanceBetweenPoints = 10;
    static constexpr double doubleTapTime = 350;
    static constexpr double wavelength = 11;
    static constexpr double amplitude = 10;
    static constexpr double phase = 0;
    static constexpr double yAdjust = 43;
    static inline const QString playersDir = QStringLiteral("images/players/");
    static inline const QString routesDir = QStringLiteral("images/routes/");
    static inline const QString backgroundsDir = QStringLiteral("images/backgrounds/");
    static inline const QString badChars = QStringLiteral("'`\u00B4\\");
    // The session play is stored under this name; it never shows in the title.
    static inline const QString sessionPlayName = QStringLiteral("savedSessionPlay");

    // The visible area's edges.
    double left = 0;
    double top = 0;
    double right = 1024;
    double bottom = 768;

    QString layoutValue = QStringLiteral("default");
    bool blackAndWhite = false;
    bool showRoutes = true;
    double animationSpeed = 0.5;
    bool exportGreyscale = false;
    QString sharingValue;
    int chalkColor = 1;
    double chalkSize = 5;
    bool straightLineMode = false;
    bool touchPlayers = true;
    bool iPrinting = false;
    bool chalkMode = false;
    bool playerLabelTouch = false;
    bool resetCategoryList = false;
    QString savedPlayName;
};

// Operations that the units built after the frame (players, routes, animation, passes, plays,
// chalk and notes, sharing, the playbook list, synchronisation) give the frame. A hook left
// empty means its unit is not part of this build; the frame then skips that step.
struct EditorHooks {
    std::function<void()> rewindPlay;
    std::function<void()> toggleRun;
    std::function<void()> finishActiveRoute;
    std::function<void(bool)> togglePassingMode;
    std::function<void(bool)> setTouchPasses;
    std::function<void(const QString&)> fillPalette;
    std::function<void()> removePaletteEntries;
    std::function<void()> closePlayerSettings;  // also drops its list and label field
    std::function<void()> closeChalkBar;
    std::function<void()> saveSessionPlay;
    std::function<void()> clearField;
    std::function<void()> removeNoteBox;  // the note text box and the keyboard
    std::function<void()> deleteSharingFiles;
    std::function<void()> cleanDisplay;   // the playbook list panels
    std::function<void()> discardPasses;  // the pass manager's state
    std::function<void(const QString&)> syncPlaybooks;
    // Opens the playbook list panel; the callback gets each progress record.
    std::function<void(std::function<void(const Json&)>)> displayPbList;
    std::function<void()> loadSessionPlay;   // play 0 of the session document onto the field
    std::function<void(bool)> paintPlayers;  // black and white on or off
    std::function<void()> closePbListWindow;
    std::function<void(bool)> togglePlaysList;     // the plays switch turned on or off
    std::function<void(bool)> toggleSaveWindow;    // the Save switch turned on or off
    std::function<void(const QString&)> flipPlay;  // "horizontal" or "vertical"
    std::function<void()> openSettings;
    std::function<void()> sharePlay;
    std::function<void()> openNotes;
    std::function<void()> openChalkBar;
};

template <typename Hook, typename... Args>
void runHook(const Hook& hook, Args&&... args) {
    if (hook) hook(std::forward<Args>(args)...);
}
