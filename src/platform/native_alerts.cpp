/*
 * Shows a message box while the loop runs on, and reports the pressed button once by its position,
 * counted from 1.
 */
#include "platform/native_alerts.h"

#include <memory>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

void QtAlerts::showAlert(const QString& title, const QString& text, const QStringList& buttons,
                         AlertCallback onComplete) {
    auto* box = new QMessageBox(m_window.data());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(text);
    const QStringList labels = buttons.isEmpty() ? QStringList{QStringLiteral("Ok")} : buttons;
    // Keeps the buttons in label order, so that the handler can turn the clicked one into a
    // number.
    auto pushed = std::make_shared<std::vector<QAbstractButton*>>();
    for (const QString& label : labels)
        pushed->push_back(box->addButton(label, QMessageBox::AcceptRole));
    auto done = std::make_shared<bool>(false);
    QObject::connect(box, &QMessageBox::finished, box, [box, pushed, done, onComplete] {
        if (*done) return;
        *done = true;
        // Stays 0 when none of these buttons was clicked; a click on the second label gives 2.
        int pressed = 0;
        for (size_t i = 0; i < pushed->size(); ++i) {
            if ((*pushed)[i] == box->clickedButton()) pressed = static_cast<int>(i) + 1;
        }
        if (onComplete) onComplete(pressed);
    });
    box->open();
}

}  // namespace platform
