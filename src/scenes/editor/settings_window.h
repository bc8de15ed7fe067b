// The editor's settings window: "Settings" with Done and a scrolling list of five sections
// (sharing target, colour of shared pictures, routes during a run, the animation speed slider
// and the field backgrounds), a check mark on each section's choice. Owns the window and its
// list while open; the values belong to the settings values feature, the background to the field.
#pragma once

#include <QPointer>
#include <QString>

#include "platform/widgets/slider.h"
#include "platform/widgets/table_view.h"
#include "scenes/editor/editor_feature.h"

class SettingsWindow : public EditorFeature {
public:
    static constexpr double kWindowWidth = 326;
    static constexpr double kWindowHeight = 500;
    static constexpr double kListWidth = 300;
    static constexpr double kListHeight = 400;
    static constexpr double kRowHeight = 46;
    static constexpr double kHeaderHeight = 36;
    static constexpr double kSliderRowHeight = 64;
    static constexpr double kFadeOutMs = 250;

    using EditorFeature::EditorFeature;

    void create() override;
    void dump(Json& state) const override;

    // The Options menu's settings button: refused in a read-only playbook.
    void openSettings();
    // Done: the title, the list and the button go and the window fades out.
    void closeSettings();
    bool isOpen() const { return !m_list.isNull(); }

    // The id of the row that carries the check mark of a section ("sharing", "colour",
    // "routes", "background").
    QString checkedRow(const QString& section) const;
    platform::widgets::TableView* list() const { return m_list; }

private:
    void buildList();
    void renderRow(platform::widgets::TableRow& row);
    void rowTouched(platform::widgets::TableRowEvent& event);
    void choose(const QString& id);
    bool isChecked(const QString& id) const;

    QPointer<platform::Group> m_window;
    QPointer<platform::Group> m_content;  // the title and Done, made when opened
    QPointer<platform::widgets::TableView> m_list;
    QPointer<platform::widgets::Slider> m_speedSlider;
};
