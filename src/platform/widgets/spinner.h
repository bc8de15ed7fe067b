// The stock activity spinner: twelve fading spokes that turn while it runs.
// The spinner is a group that owns its spokes; its frame listener ends with it.
#pragma once

#include <QColor>

#include "platform/display.h"
#include "runtime/timeline.h"

namespace platform::widgets {

class Spinner : public Group {
    Q_OBJECT
public:
    static constexpr int kSpokes = 12;
    static constexpr double kStepMs = 1000.0 / kSpokes;  // one turn a second

    Spinner(Group* parent, double radius = 18, QColor tint = Qt::white);
    ~Spinner() override;

    void start();
    void stop();
    bool isSpinning() const { return m_listener != 0; }
    void setTint(const QColor& tint);

private:
    std::vector<Shape*> m_spokes;
    runtime::Timeline* m_timeline = nullptr;
    runtime::Id m_listener = 0;
    double m_elapsed = 0;
};

}  // namespace platform::widgets
