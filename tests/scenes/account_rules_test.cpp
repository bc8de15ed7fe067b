// The account forms' checks and the reading of the service's answers, as tables of cases.
#include <gtest/gtest.h>

#include "scenes/network/account_rules.h"

using namespace account_rules;

namespace {

// One submission of a form together with the complete answer check() has to give. The lists alerts
// and focus run in parallel: entry i of focus is the field that alert i names, or Field::none.
struct FormCase {
    // Streamed into the expectations below, because a failing row of the table is otherwise
    // reported without saying which one it is.
    const char* what;
    // The form decides which rules apply. The password 1234567 passes at log-in but is refused at
    // registration, where the minimum is 8 characters.
    Form form;
    // Fields that a row leaves out keep their defaults. The rows about blank entries rely on this,
    // and so do the rows without a full name, which expect no alert about it.
    Entries entries;
    // In the order in which check() must report them; an empty list means the entries pass.
    std::vector<std::pair<const char*, const char*>> alerts;  // title, text
    // Needs one entry for each alert, Field::none included, since it is compared as a whole with
    // what focuses() collects.
    std::vector<Field> focus;
};

// Collects the focus of each alert into one list, so that a single comparison covers number, order
// and values.
std::vector<Field> focuses(const Checked& checked) {
    std::vector<Field> out;
    for (const FormAlert& alert : checked.alerts) out.push_back(alert.focus);
    return out;
}

}  // namespace

// Runs a table of submissions through check(). One submission can raise several alerts: a blank
// name and a blank e-mail give two, the name's first. A blank entry leaves the focus at
// Field::none, while an entry that is filled in but malformed names its own field.
TEST(AccountRules, EveryCheckInOrder) {
    // Nine characters, so it also meets the registration minimum of 8. Rows about other fields use
    // it to keep the password from adding an alert of its own.
    const QString ok = QStringLiteral("secret-pw");
    // Several rows sit next to a limit: ab has 2 characters where 3 are needed, and 1234567 has 7
    // where registration wants 8. A tab in the full name is refused although spaces pass. The full
    // name that passes holds a dot, a hyphen, a comma, an apostrophe and a letter outside ASCII,
    // so tightening the accepted set shows up here.
    const FormCase cases[] = {
        {"blank log-in name",
         Form::login,
         {.password = ok},
         {{"Bad login details", "The username/email field can't be left blank"}},
         {Field::none}},
        {"blank log-in password",
         Form::login,
         {.username = QStringLiteral("coach")},
         {{"Bad login details", "The password field can't be left blank"}},
         {Field::none}},
        {"a blank in the name",
         Form::login,
         {.username = QStringLiteral("co ach"), .password = ok},
         {{"Bad username or email",
           "Sorry, but only a valid email address or a username with letters, numbers, "
           "underscore and minus sign are allowed in the username/email field."}},
         {Field::username}},
        {"two letters",
         Form::login,
         {.username = QStringLiteral("ab"), .password = ok},
         {{"Bad username", "Sorry, but the username can't have less than 3 characters."}},
         {Field::username}},
        {"seven characters log in",
         Form::login,
         {.username = QStringLiteral("coach"), .password = QStringLiteral("1234567")},
         {},
         {}},
        {"a short address at log-in",
         Form::login,
         {.username = QStringLiteral("a@b.co"), .password = ok},
         {},
         {}},
        {"seven characters register",
         Form::registration,
         {.username = QStringLiteral("coach"),
          .password = QStringLiteral("1234567"),
          .email = QStringLiteral("coach@club.example")},
         {{"Bad password used!",
           "Sorry, but the password can't have less than 8 characters for security reasons."}},
         {Field::password}},
        {"name and e-mail blank",
         Form::registration,
         {.password = ok},
         {{"Bad register details", "The username field can't be left blank"},
          {"Bad register details", "The email field can't be left blank"}},
         {Field::none, Field::none}},
        {"bad name and one-letter full name",
         Form::registration,
         {.username = QStringLiteral("co.ach"),
          .password = ok,
          .fullname = QStringLiteral("J"),
          .email = QStringLiteral("coach@club.example")},
         {{"Bad username",
           "Sorry, but only letters, numbers, underscore and minus sign are allowed in the "
           "username."},
          {"Bad full name used!", "Sorry, but the full name can't be a one letter word."}},
         {Field::username, Field::fullname}},
        {"a digit in the full name",
         Form::registration,
         {.username = QStringLiteral("coach"),
          .password = ok,
          .fullname = QStringLiteral("John2"),
          .email = QStringLiteral("coach@club.example")},
         {{"Bad full name used!",
           "Sorry, but only letters, spaces, dots and the minus sign are allowed in the full "
           "name."}},
         {Field::fullname}},
        {"a tab in the full name",
         Form::registration,
         {.username = QStringLiteral("coach"),
          .password = ok,
          .fullname = QStringLiteral("John\tSmith"),
          .email = QStringLiteral("coach@club.example")},
         {{"Bad full name used!",
           "Sorry, but only letters, spaces, dots and the minus sign are allowed in the full "
           "name."}},
         {Field::fullname}},
        {"a full name that passes",
         Form::registration,
         {.username = QStringLiteral("coach"),
          .password = ok,
          .fullname = QStringLiteral("J. Smith-Jones, O'Neil Müller"),
          .email = QStringLiteral("coach@club.example")},
         {},
         {}},
        {"a short e-mail",
         Form::registration,
         {.username = QStringLiteral("coach"), .password = ok, .email = QStringLiteral("a@b.c")},
         {{"Bad email used!", "Sorry, but the email provided is too short to be a valid email."}},
         {Field::email}},
        {"no e-mail shape",
         Form::registration,
         {.username = QStringLiteral("coach"),
          .password = ok,
          .email = QStringLiteral("coach.club")},
         {{"Bad email used!", "Sorry, but the email entered doesn't seem to be valid."}},
         {Field::email}},
    };
    for (const FormCase& c : cases) {
        const Checked checked = check(c.form, c.entries);
        // The loop below indexes checked.alerts by the expected count, so a shorter list must stop
        // the test here. ASSERT leaves the whole test, which means that the rows after a wrong
        // count are not run.
        ASSERT_EQ(checked.alerts.size(), c.alerts.size()) << c.what;
        for (size_t i = 0; i < c.alerts.size(); ++i) {
            EXPECT_EQ(checked.alerts[i].title, QString::fromUtf8(c.alerts[i].first)) << c.what;
            EXPECT_EQ(checked.alerts[i].text, QString::fromUtf8(c.alerts[i].second)) << c.what;
        }
        EXPECT_EQ(focuses(checked), c.focus) << c.what;
    }
}

// The choice between address and username is made from what was typed in the name field. The
// password is a single character just to keep that entry from being blank; the alerts are not
// looked at here.
TEST(AccountRules, ALogInWithAnAddressGoesByEmail) {
    EXPECT_TRUE(check(Form::login, {.username = QStringLiteral("coach@club.example"),
                                    .password = QStringLiteral("x")})
                    .loginByEmail);
    // The counterpart is needed because a flag that was set for every log-in would pass the first
    // expectation.
    EXPECT_FALSE(
        check(Form::login, {.username = QStringLiteral("coach"), .password = QStringLiteral("x")})
            .loginByEmail);
}

// Feeds service answers to read() and compares the outcome with the words shown to the user. The
// error member comes as a string, as true or as a number, and each of these forms has a row.
TEST(AccountRules, TheAnswerTable) {
    struct Case {
        // Also serves as the row's label: its dump is printed when an expectation fails.
        Json result;
        // Changes the result for the same answer: error true with status 113 gives noConnection
        // when signed out and offlineSignedIn when signed in. A 401 is rejected even when signed
        // in.
        bool signedIn;
        Outcome outcome;
        // Title and text are both empty for a successful answer, as there is nothing to tell.
        const char* title;
        const char* text;
    };
    const char* cantConnect = "Can't connect to Network";
    // Goes with the conflict rows; the other failures in the table use the title above.
    const char* cantRegister = "Can't register a new account";
    // The four conflict rows differ in their message alone. One that names both username and email
    // must get the text about both, not the text for either one, and one that names neither gets a
    // general text. In the two unknown rows the code appears in the text without JSON quotes, as
    // 'TeapotError' and '500'.
    const Case cases[] = {
        {{{"success", true}, {"data", Json::object()}}, false, Outcome::signedIn, "", ""},
        {{{"error", "UnauthorizedError"}, {"status", 401}},
         true,
         Outcome::rejected,
         cantConnect,
         "The login details you entered don't seem to be valid."},
        {{{"error", "NotFoundError"}, {"status", 404}},
         false,
         Outcome::rejected,
         cantConnect,
         "The login details you entered don't seem to be valid."},
        {{{"error", "ForbiddenError"}, {"status", 403}},
         false,
         Outcome::notConfirmed,
         cantConnect,
         "That account is not confirmed yet.\nIf you registered it recently you'll have to click "
         "on the confirmation link that you should have received at the email address you used "
         "to sign up."},
        {{{"error", "ConflictError"}, {"message", "username and email taken"}},
         false,
         Outcome::conflict,
         cantRegister,
         "The username and email you chose are already being used.\nPlease choose different "
         "ones."},
        {{{"error", "ConflictError"}, {"message", "username taken"}},
         false,
         Outcome::conflict,
         cantRegister,
         "The login username you chose is already being used.\nPlease choose a different one."},
        {{{"error", "ConflictError"}, {"message", "email taken"}},
         false,
         Outcome::conflict,
         cantRegister,
         "The email address you entered is already being used.\nPlease choose a different one."},
        {{{"error", "ConflictError"}, {"message", "taken"}},
         false,
         Outcome::conflict,
         cantRegister,
         "That account can't be registered. Please choose a different username or email."},
        {{{"error", true}, {"status", 113}},
         false,
         Outcome::noConnection,
         cantConnect,
         "It's not possible to register a new account or login to Vantrel® Network without an "
         "internet connection."},
        {{{"error", true}, {"status", 113}},
         true,
         Outcome::offlineSignedIn,
         cantConnect,
         "It seems there is no internet connection. Some online features will not work."},
        {{{"error", "TeapotError"}, {"status", 418}},
         false,
         Outcome::unknown,
         cantConnect,
         "There was an unknown error. The server returned the error code 'TeapotError'.\nPlease "
         "contact support about this issue."},
        {{{"error", 500}, {"status", 500}},
         false,
         Outcome::unknown,
         cantConnect,
         "There was an unknown error. The server returned the error code '500'.\nPlease contact "
         "support about this issue."},
    };
    for (const Case& c : cases) {
        const Answer answer = read(c.result, c.signedIn);
        // These are EXPECTs, as nothing is indexed here: a wrong row is reported and the remaining
        // rows still run.
        EXPECT_EQ(answer.outcome, c.outcome) << c.result.dump();
        EXPECT_EQ(answer.title, QString::fromUtf8(c.title)) << c.result.dump();
        // The expected texts are UTF-8 bytes, and one of them contains a registered sign, so they
        // have to be decoded as UTF-8 to compare equal.
        EXPECT_EQ(answer.text, QString::fromUtf8(c.text)) << c.result.dump();
    }
}
