// The app's modal message box: backdrop, box picture, title, optional spinner and progress bar.
// The box is a group owned by the display tree (its parent, or the stage's top level, where
// it returns whenever it is hidden); it owns its parts.
#pragma once

#include <memory>
#include <QString>

#include "platform/stage.h"
#include "ui/activity_spinner.h"

struct MessageBoxOptions {
    QString title;
    bool hasActivityIndicator = false;
    bool hasProgressIndicator = false;
    std::optional<double> x;  // default: the centre of the content area
    std::optional<double> y;
    platform::Group* parent = nullptr;  // default: the stage's top level
};

// Track and fill of the box's progress bar.
class ProgressBar {
public:
    static constexpr double kTrackWidth = 300;
    static constexpr double kHeight = 20;
    static constexpr double kStartWidth = 5;

    ProgressBar(platform::Group* parent, double x, double y);
    // Fill width 300 × fraction, but only when that exceeds the starting width.
    void setValue(double fraction);
    void reset();
    double fillWidth() const;

private:
    platform::Shape* m_fill;
};

class MessageBox : public platform::Group {
    Q_OBJECT
public:
    static constexpr double kWidth = 328;
    static constexpr double kHeight = 208;
    static constexpr double kTextMargin = 24;  // each side of the wrapped text

    MessageBox(platform::Stage& stage, const MessageBoxOptions& options);

    void setText(const QString& text);
    // Shows the box when the flag is true and hides it otherwise.
    void show(bool flag);
    bool isShown() const { return isVisible(); }

    platform::Text* title() const { return m_title; }
    ProgressBar* progressBar() const { return m_progress.get(); }
    ActivitySpinner* spinner() const { return m_spinner.get(); }
    platform::Shape* backdrop() const { return m_backdrop; }

private:
    platform::Stage& m_stage;
    double m_x;
    double m_y;
    platform::Shape* m_backdrop;
    platform::Text* m_title;
    std::unique_ptr<ActivitySpinner> m_spinner;
    std::unique_ptr<ProgressBar> m_progress;
};
