// The player palette in the player bar: the entries of one list (offense, defense or presets) on
// the swipeable strip, and what a tap on an entry places on the field. Owns the strip; the
// entries belong to it, the placed players to the players feature.
#pragma once

#include <QPointer>

#include "platform/widgets/swipe_strip.h"
#include "scenes/editor/editor_feature.h"

namespace platform {
struct TapEvent;
}

class PlayerPalette : public EditorFeature {
public:
    static constexpr double kPopScale = 1.5;
    static constexpr double kPopMs = 50;

    using EditorFeature::EditorFeature;

    void create() override;
    void dump(Json& state) const override;

    // fillPalette: the strip back at its start, then one entry per template of the list.
    void fillPalette(const QString& list);
    // The palette's entries go (removeSlide).
    void removeEntries();
    // A palette entry as the palette shows it: the template's picture or its letters.
    platform::DisplayObject* createEntry(const Json& templ, const QString& team);

private:
    void entryTapped(platform::DisplayObject* entry, const Json& templ, const QString& team,
                     const platform::TapEvent& event);
    void place(const Json& templ, const QString& team, QPointF tap);

    QPointer<platform::widgets::SwipeStrip> m_strip;
};
