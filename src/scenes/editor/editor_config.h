// editorConfig: the editor's constants, shared by its features. Holds no state.
#pragma once

#include <QString>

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
};
