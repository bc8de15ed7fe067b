// The checks of the account panel's log-in and registration forms and the reading of the
// service's answers to them: pure functions over texts and result records, no state.
#pragma once

#include <optional>
#include <QString>
#include <vector>

#include "shell/json.h"

namespace account_rules {

enum class Form { login, registration };
enum class Field { none, username, password, fullname, email };

// What the user typed, user name and e-mail already trimmed.
struct Entries {
    QString username;
    QString password;
    QString fullname;
    QString email;
};

// One alert of a failed check; "Ok" sends the keyboard back to `focus`.
struct FormAlert {
    QString title;
    QString text;
    Field focus = Field::none;
};

struct Checked {
    std::vector<FormAlert> alerts;  // in the order they are shown; empty when the form may go
    bool loginByEmail = false;      // a log-in form: the user-name field holds an e-mail address
};

// Every check of the form, in order; a registration can fail twice (name or password, and
// e-mail or full name).
Checked check(Form form, const Entries& entries);

// What the panel does with the final answer to a log-in or a registration.
enum class Outcome {
    signedIn,         // store the account, build the home page
    rejected,         // alert; a stored account being reopened is cleaned up
    notConfirmed,     // alert only
    conflict,         // alert only
    noConnection,     // alert only
    offlineSignedIn,  // alert, then the home page with the offline label
    unknown,          // alert only
};

struct Answer {
    Outcome outcome = Outcome::unknown;
    QString title;  // empty for signedIn
    QString text;
};

// `signedIn`: the network session names a user (a stored account is being reopened).
Answer read(const Json& result, bool signedIn);

}  // namespace account_rules
