// Checks of the account forms; pure functions, no state.
#pragma once

#include <QString>

namespace form {

// True when the text holds, anywhere, something shaped like an e-mail address.
bool isValidEmail(const QString& text);

}  // namespace form
