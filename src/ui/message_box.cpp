/*
 * Draws a modal box and its progress bar, and moves the box about the display tree so that it
 * outlives the screen it was made for. The constructor builds the parts hidden; show(true) makes
 * the backdrop take touches and brings the box to the front, while show(false) resets the bar and
 * hands the box to the stage's top level. The spinner moves itself there when hidden, so show()
 * takes it back into the box.
 */
#include "ui/message_box.h"

#include <algorithm>

ProgressBar::ProgressBar(platform::Group* parent, double x, double y) {
    const double left = x - kTrackWidth / 2;
    auto* track = platform::display::newRect(parent, x, y, kTrackWidth, kHeight);
    track->setFillColor(Qt::black);
    // Anchored at its left edge, so a new width grows the fill to the right.
    m_fill = platform::display::newRect(parent, left, y, kStartWidth, kHeight, {.anchorX = 0.0});
    m_fill->setFillColor(platform::paletteColor("orange"));
}

void ProgressBar::setValue(double fraction) {
    const double width = kTrackWidth * fraction;
    // A fraction of 0.5 gives 150, and 1.2 is capped from 360 to 300. With 0.01 the result is 3,
    // not above 5, so the bar keeps the width it had.
    if (width > kStartWidth) m_fill->setWidth(std::min(width, kTrackWidth));
}

void ProgressBar::reset() {
    m_fill->setWidth(kStartWidth);
}

double ProgressBar::fillWidth() const {
    return m_fill->width();
}

MessageBox::MessageBox(platform::Stage& stage, const MessageBoxOptions& options)
    : Group(options.parent != nullptr ? options.parent : stage.root()),
      m_stage(stage),
      m_x(options.x.value_or(stage.contentCenterX())),
      m_y(options.y.value_or(stage.contentCenterY())) {
    using namespace platform;
    // Swallows every touch, but only while the box is shown.
    m_backdrop =
        display::newRect(this, stage.contentCenterX(), stage.contentCenterY(), stage.contentWidth(),
                         stage.contentHeight(), {.isVisible = false, .isHitTestable = false});
    m_backdrop->addTouchListener([](TouchEvent&) { return true; });
    m_backdrop->addTapListener([](TapEvent&) { return true; });
    display::newImageRect(this, QStringLiteral("images/ui/windows/message.png"), kWidth, kHeight,
                          {.x = m_x, .y = m_y});
    // Long messages wrap inside the box's picture rather than run across the screen.
    m_title = display::newText(this, {.text = options.title,
                                      .width = kWidth - 2 * kTextMargin,
                                      .fontSize = 16,
                                      .align = Qt::AlignHCenter});
    // Also places the title, which was made without a position: 52 units above the box's centre.
    setText(options.title);
    if (options.hasActivityIndicator)
        m_spinner = std::make_unique<ActivitySpinner>(
            stage, ActivitySpinnerOptions{.parent = this, .x = m_x, .y = m_y + 12});
    if (options.hasProgressIndicator)
        m_progress = std::make_unique<ProgressBar>(this, m_x, m_y + 62);
    setVisible(false);
}

void MessageBox::setText(const QString& text) {
    m_title->setText(text);
    m_title->setPosition(m_x, m_y - kHeight / 4);
}

void MessageBox::show(bool flag) {
    setVisible(flag);
    m_backdrop->setHitTestable(flag);
    if (m_spinner != nullptr) {
        if (auto* view = m_spinner->view(); view != nullptr && view->parent() != this) {
            insert(view);
            view->setPosition(m_x, m_y + 12);
        }
        m_spinner->show(flag);
        // Comes after the spinner's show(), which on hiding puts it at the stage's top level; the
        // other order would leave it outside the box.
        if (!flag && m_spinner->view() != nullptr) insert(m_spinner->view());
    }
    if (flag) {
        // Over whatever its screen added after it (a page's fields and buttons).
        toFront();
        return;
    }
    if (m_progress != nullptr) m_progress->reset();
    // So that the box survives the removal of the screen that made it.
    m_stage.root()->insert(this);
}
