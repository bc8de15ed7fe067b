#include "scenes/editor/field_edits.h"

#include <QMetaEnum>
#include <QScopeGuard>

void FieldEdits::edit(Kind kind, const std::function<void()>& change) {
    const bool outer = m_depth == 0;
    if (outer) emit aboutToEdit(kind);
    ++m_depth;
    {
        // A change that throws still ends its edit, so that later edits are heard again.
        const auto leave = qScopeGuard([this] { --m_depth; });
        change();
    }
    if (outer) emit edited(kind);
}

QString FieldEdits::name(Kind kind) {
    return QString::fromLatin1(QMetaEnum::fromType<Kind>().valueToKey(static_cast<int>(kind)));
}
