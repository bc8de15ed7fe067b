#include "ui/activity_spinner.h"

namespace {
// The platform's stock dark look tinted with the app's orange.
const QColor kTint = platform::rgba(1, 0.62, 0);
}  // namespace

ActivitySpinner::ActivitySpinner(platform::Stage& stage, const ActivitySpinnerOptions& options)
    : m_stage(stage) {
    platform::Group* parent = options.parent != nullptr ? options.parent : stage.root();
    m_spinner = new platform::widgets::Spinner(parent, 18, kTint);
    m_spinner->setPosition(options.x.value_or(stage.contentCenterX()),
                           options.y.value_or(stage.contentCenterY()));
    m_spinner->setVisible(false);
}

void ActivitySpinner::show(bool flag) {
    if (m_spinner.isNull()) return;
    m_spinner->setVisible(flag);
    if (flag) {
        m_spinner->start();
        return;
    }
    m_spinner->stop();
    // So that it survives the removal of the screen that made it.
    m_stage.root()->insert(m_spinner);
}

bool ActivitySpinner::isShown() const {
    return !m_spinner.isNull() && m_spinner->isVisible();
}
