// Stored plays drawn for sharing and printing on an editor's field (in practice a hidden one):
// the field's play copied into a document of its own, a stored play put on the field, and the
// printed playbook with a diagram of every play. Owns nothing; documents belong to the callers.
#pragma once

#include <memory>
#include <optional>
#include <QString>

#include "document/playbook.h"
#include "ui/playbook_print.h"

class EditorFrame;

namespace playbook_export {

// The play on the field as the one play of a new document kept in `documentsDirectory` (not
// saved): its players, routes, ball steps, note, name, background and run settings. The field
// keeps its own record links.
struct FieldCopy {
    std::unique_ptr<document::Playbook> playbook;
    qint64 playId = 0;
};
FieldCopy copyField(EditorFrame& frame, const QString& documentsDirectory);

// Puts the stored play on the field; false (the field emptied) when `playbook` has no such play.
bool showPlay(EditorFrame& frame, document::Playbook& playbook, qint64 playId);

// The first play named `name`, in the order of the document.
std::optional<qint64> findPlay(const document::Playbook& playbook, const QString& name);

struct PrintChoice {
    std::optional<QString> category;  // only the plays of this category
    bool wristband = false;
    playbook_print::PrintOptions options;  // the title is the playbook's name when empty
};

// Every play of the playbook, in the order of its plays list, drawn on the field as a shared
// picture shows it (colour or black and white) and laid out as pages or wristband cards. Fails
// with a message for a category the playbook does not have.
playbook_print::PrintResult printPlaybook(EditorFrame& frame, document::Playbook& playbook,
                                          const QString& path, const PrintChoice& choice);

}  // namespace playbook_export
