// The editor's alert texts and the two ways of showing them. Holds no state.
#pragma once

#include <QString>
#include <QStringList>

#include "shell/alerts.h"

namespace editor_alerts {

struct AlertMessage {
    QString title;
    QString message;
    QStringList buttons;  // empty: one "Ok"
};

enum class Alert {
    defOnly,
    photoAdded,
    cantRun,
    cantDraw,
    cantDrawPlaying,
    duplicatePlay,
    namePlay,
    readOnly,
    categoryExists,
    blackAndWhiteEnabled,
    longPlayerLabel,
    noBlankCategory,
    cantOpenEmail,
    cantSavePicture,
};

// alertMessages: the entry of one key.
const AlertMessage& alertMessages(Alert key);

// Shows the entry in a native alert box and passes the listener on.
void alertUser(AlertService& alerts, Alert key, AlertCallback listener = {});
// "Bad character used!" naming the refused characters and where they were typed.
void alertBadCharacters(AlertService& alerts,
                        const QString& context = QStringLiteral("the players' name"));
QString badCharactersMessage(const QString& context);

}  // namespace editor_alerts
