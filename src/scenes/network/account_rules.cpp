/*
 * Checks what was typed into the log-in and registration forms, and turns the server's reply into
 * an outcome with a title and text to show. Each field rule returns its first complaint or
 * nothing, and check() chains the rules so that a later one runs only if the earlier one passed.
 * read() works on the reply alone, plus whether the user is already signed in. Neither keeps any
 * state between calls.
 */
#include "scenes/network/account_rules.h"

#include "network/form.h"
#include "network/vantrel_network.h"

namespace account_rules {

namespace {

const QString kSorry = QStringLiteral("Sorry, but ");
const QString kCantConnect = QStringLiteral("Can't connect to Network");

// Plain ASCII ranges, so an accented letter such as é is refused.
bool isNameCharacter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'-';
}

// Characters are checked before length, so "a!" is reported for its character and "ab" for being
// too short. In the log-in form an entry that did not pass as an e-mail address ends up here too.
// Its "@" is no name character, hence the wording that speaks of both.
std::optional<FormAlert> usernameRule(const QString& name, Form wording) {
    for (const QChar c : name) {
        if (isNameCharacter(c)) continue;
        if (wording == Form::login)
            return FormAlert{QStringLiteral("Bad username or email"),
                             kSorry + QStringLiteral("only a valid email address or a username "
                                                     "with letters, numbers, underscore and "
                                                     "minus sign are allowed in the "
                                                     "username/email field."),
                             Field::username};
        return FormAlert{QStringLiteral("Bad username"),
                         kSorry + QStringLiteral("only letters, numbers, underscore and minus "
                                                 "sign are allowed in the username."),
                         Field::username};
    }
    if (name.size() < 3)
        return FormAlert{QStringLiteral("Bad username"),
                         QStringLiteral("Sorry, but the username can't have less than 3 "
                                        "characters."),
                         Field::username};
    return std::nullopt;
}

// size() counts UTF-16 units, so a character outside the basic plane, such as an emoji, counts as
// two towards the 8.
std::optional<FormAlert> passwordRule(const QString& password) {
    if (password.size() >= 8) return std::nullopt;
    return FormAlert{QStringLiteral("Bad password used!"),
                     QStringLiteral("Sorry, but the password can't have less than 8 characters "
                                    "for security reasons."),
                     Field::password};
}

std::optional<FormAlert> fullnameRule(const QString& name) {
    // The full name is optional: an empty one passes, a single character does not.
    if (name.isEmpty()) return std::nullopt;
    const QString title = QStringLiteral("Bad full name used!");
    if (name.size() < 2)
        return FormAlert{title,
                         QStringLiteral("Sorry, but the full name can't be a one letter word."),
                         Field::fullname};
    // The test works by exclusion: whatever is not listed here, a digit or a control character
    // passes. "O'Neil" is accepted, "Ann 2" is refused for its digit.
    static const QString forbidden = QStringLiteral("\\()%$_~^/+*?!;:=#@<>");
    for (const QChar c : name) {
        if (c.isDigit() || c.category() == QChar::Other_Control || forbidden.contains(c))
            return FormAlert{title,
                             QStringLiteral("Sorry, but only letters, spaces, dots and the minus "
                                            "sign are allowed in the full name."),
                             Field::fullname};
    }
    return std::nullopt;
}

// `focus` is none in the log-in form, which has no e-mail field: the keyboard closes.
std::optional<FormAlert> emailRule(const QString& email, Field focus) {
    const QString title = QStringLiteral("Bad email used!");
    if (email.toUtf8().size() < 6)
        return FormAlert{
            title,
            QStringLiteral("Sorry, but the email provided is too short to be a valid email."),
            focus};
    if (!form::isValidEmail(email))
        return FormAlert{
            title, QStringLiteral("Sorry, but the email entered doesn't seem to be valid."), focus};
    return std::nullopt;
}

}  // namespace

// Log-in yields at most one alert. Registration yields up to two, one for the username or password
// and one for the e-mail or full name. For example, username "ab", password "short" and no e-mail
// report the short username and the blank e-mail, while the password is not mentioned until the
// username passes.
Checked check(Form form, const Entries& entries) {
    Checked checked;
    const bool login = form == Form::login;
    const QString title =
        login ? QStringLiteral("Bad login details") : QStringLiteral("Bad register details");
    // Tells whether there was an alert to add, so `!add(rule)` in the chains below means that the
    // rule passed and the next may run.
    const auto add = [&checked](std::optional<FormAlert> alert) {
        if (!alert) return false;
        checked.alerts.push_back(std::move(*alert));
        return true;
    };
    if (entries.username.isEmpty()) {
        add(FormAlert{title, QStringLiteral("The %1 field can't be left blank")
                                 .arg(login ? QStringLiteral("username/email")
                                            : QStringLiteral("username"))});
    } else if (entries.password.isEmpty()) {
        add(FormAlert{title, QStringLiteral("The password field can't be left blank")});
    } else if (login) {
        // Decides which rule applies and tells the caller how the entry was understood. It is
        // worked out only when both log-in fields are filled.
        checked.loginByEmail = form::isValidEmail(entries.username);
        if (checked.loginByEmail)
            add(emailRule(entries.username, Field::none));
        else
            add(usernameRule(entries.username, Form::login));
    } else if (!add(usernameRule(entries.username, Form::registration))) {
        // The minimum length is asked of new passwords only; log-in just requires that the
        // password is not blank.
        add(passwordRule(entries.password));
    }
    // Separate from the chain above, so a problem there does not hide one here. A blank e-mail
    // skips the full name check.
    if (!login) {
        if (entries.email.isEmpty())
            add(FormAlert{title, QStringLiteral("The email field can't be left blank")});
        else if (!add(fullnameRule(entries.fullname)))
            add(emailRule(entries.email, Field::email));
    }
    return checked;
}

// The order of the tests matters: success first, then the named errors, then the status, so a
// named error wins over status 113. Whatever is left becomes the unknown outcome.
Answer read(const Json& result, bool signedIn) {
    if (VantrelNetwork::isSuccess(result)) return {Outcome::signedIn, {}, {}};
    // A missing error reads as false. Any value that is not a string leaves `code` empty, which
    // matches none of the names below.
    const Json error = result.value("error", Json(false));
    const QString code = error.is_string() ? error.get<QString>() : QString();
    // An unknown account and a refused password share one text, so the user is not told which it
    // was.
    if (code == QLatin1String("NotFoundError") || code == QLatin1String("UnauthorizedError"))
        return {Outcome::rejected, kCantConnect,
                QStringLiteral("The login details you entered don't seem to be valid.")};
    if (code == QLatin1String("ForbiddenError"))
        return {Outcome::notConfirmed, kCantConnect,
                QStringLiteral("That account is not confirmed yet.\nIf you registered it recently "
                               "you'll have to click on the confirmation link that you should "
                               "have received at the email address you used to sign up.")};
    if (code == QLatin1String("ConflictError")) {
        // The message is searched for the longest phrase first: one with "username and email" also
        // contains "username" and would otherwise blame the username alone.
        const QString message = jsonutil::text(result, "message");
        QString text;
        if (message.contains(QLatin1String("username and email")))
            text = QStringLiteral(
                "The username and email you chose are already being used.\n"
                "Please choose different ones.");
        else if (message.contains(QLatin1String("username")))
            text = QStringLiteral(
                "The login username you chose is already being used.\n"
                "Please choose a different one.");
        else if (message.contains(QLatin1String("email")))
            text = QStringLiteral(
                "The email address you entered is already being used.\n"
                "Please choose a different one.");
        else
            text = QStringLiteral(
                "That account can't be registered. Please choose a different "
                "username or email.");
        return {Outcome::conflict, QStringLiteral("Can't register a new account"), text};
    }
    // The same lack of connection has two outcomes: without a signed-in user nothing can go on,
    // while a signed-in one is only warned that some features will not work.
    if (jsonutil::integer(result, "status") == 113) {
        if (!signedIn)
            return {Outcome::noConnection, kCantConnect,
                    QStringLiteral("It's not possible to register a new account or login to "
                                   "Vantrel® Network without an internet connection.")};
        return {Outcome::offlineSignedIn, kCantConnect,
                QStringLiteral("It seems there is no internet connection. Some online features "
                               "will not work.")};
    }
    // An error that is not a string is shown as its JSON text, so a reply without one shows
    // 'false' and a number 7 shows '7'.
    const QString value = error.is_string() ? code : QString::fromStdString(error.dump());
    return {Outcome::unknown, kCantConnect,
            QStringLiteral("There was an unknown error. The server returned the error code "
                           "'%1'.\nPlease contact support about this issue.")
                .arg(value)};
}

}  // namespace account_rules
