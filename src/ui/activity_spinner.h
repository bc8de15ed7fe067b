// A free-standing activity spinner in the app's orange, hidden until shown.
// Owned by its group on the stage (the parent given, else the stage's top level).
#pragma once

#include <QPointer>

#include "platform/stage.h"
#include "platform/widgets/spinner.h"

struct ActivitySpinnerOptions {
    platform::Group* parent = nullptr;  // default: the stage's top level
    std::optional<double> x;            // default: the centre of the content area
    std::optional<double> y;
};

class ActivitySpinner {
public:
    ActivitySpinner(platform::Stage& stage, const ActivitySpinnerOptions& options = {});

    // Visible and spinning unless the flag is false; hidden, it goes to the top of the stage.
    void show(bool flag = true);
    bool isShown() const;
    // The spinner's display object (null once the display removed it).
    platform::widgets::Spinner* view() const { return m_spinner.data(); }

private:
    platform::Stage& m_stage;
    QPointer<platform::widgets::Spinner> m_spinner;
};
