#include "network/form.h"

#include <QRegularExpression>

namespace form {

bool isValidEmail(const QString& text) {
    // Not anchored on purpose: the account panel accepts text around the address.
    static const QRegularExpression pattern(
        QStringLiteral("[A-Za-z0-9.%+\\-]+@[A-Za-z0-9.%+\\-]+\\.[A-Za-z0-9]{2,4}"));
    return pattern.match(text).hasMatch();
}

}  // namespace form
