/*
 * Carries out one administration command on the service's database and returns an exit code: 0
 * when done, 1 when the database or the command's subject stops it, 2 when the words form no
 * command. The form is checked first, then the store is opened, and a UserStore over it does the
 * work. Results and failures alike are printed as lines on standard output.
 */
#include "admin.h"

#include <cstdio>

#include "auth.h"
#include "store.h"
#include "user_store.h"

namespace service::admin {
namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toLocal8Bit().constData());
}

// The command forms, checked before any database is opened or created.
bool isCommand(const QStringList& words) {
    // value() gives an empty string past the end, so a short list needs no length check: "users"
    // alone becomes "users " and matches no form.
    const QString form = words.value(0) + QLatin1Char(' ') + words.value(1);
    if (form == QLatin1String("users list")) return words.size() == 2;
    if (form == QLatin1String("users confirm") || form == QLatin1String("users disable") ||
        form == QLatin1String("teams add"))
        return words.size() == 3;
    // The words after the form are team, user and role, in that order.
    if (form == QLatin1String("teams member")) return words.size() == 5;
    return false;
}

}  // namespace

int run(const QStringList& words, const ServiceConfig& given) {
    if (!isCommand(words)) return 2;
    ServiceConfig config = given;
    if (config.database.isEmpty()) config.database = defaultDatabasePath();
    Store store(config.database);
    QString error;
    if (!store.open(&error)) {
        say(QStringLiteral("cannot open the database: ") + error);
        return 1;
    }
    PasswordHasher hasher("minimal");  // administration hashes no passwords
    UserStore users(store, hasher, config);
    const QString group = words.value(0);
    const QString verb = words.value(1);
    try {
        if (group == QLatin1String("users") && verb == QLatin1String("list") && words.size() == 2) {
            for (const Json& user : users.listUsers())
                say(QStringLiteral("%1\t%2\t%3\t%4%5\t%6")
                        .arg(user["id"].get<qint64>())
                        .arg(jsonutil::text(user, "username"), jsonutil::text(user, "email"),
                             user["confirmed"].get<bool>() ? QStringLiteral("confirmed")
                                                           : QStringLiteral("unconfirmed"),
                             user["disabled"].get<bool>() ? QStringLiteral(" disabled") : QString(),
                             jsonutil::text(user, "team").isEmpty()
                                 ? QStringLiteral("-")
                                 : jsonutil::text(user, "team") + QLatin1Char('/') +
                                       jsonutil::text(user, "role")));
            return 0;
        }
        if (group == QLatin1String("users") && words.size() == 3 &&
            (verb == QLatin1String("confirm") || verb == QLatin1String("disable"))) {
            const bool done = verb == QLatin1String("confirm") ? users.setConfirmed(words[2])
                                                               : users.setDisabled(words[2]);
            const QString outcome = verb == QLatin1String("confirm") ? QStringLiteral("confirmed")
                                                                     : QStringLiteral("disabled");
            say(done ? words[2] + QStringLiteral(": ") + outcome
                     : QStringLiteral("no such user: ") + words[2]);
            return done ? 0 : 1;
        }
        if (group == QLatin1String("teams") && verb == QLatin1String("add") && words.size() == 3) {
            if (users.teamId(words[2])) {
                say(QStringLiteral("the team exists already: ") + words[2]);
                return 1;
            }
            say(QStringLiteral("team %1: id %2").arg(words[2]).arg(users.addTeam(words[2])));
            return 0;
        }
        if (group == QLatin1String("teams") && verb == QLatin1String("member") &&
            words.size() == 5) {
            // "teams member Hawks ann coach" prints "ann is coach of Hawks": the message reorders
            // the words.
            const bool done = users.setMember(words[2], words[3], words[4]);
            say(done ? QStringLiteral("%1 is %2 of %3").arg(words[3], words[4], words[2])
                     : QStringLiteral("no such team or user"));
            return done ? 0 : 1;
        }
    } catch (const StoreError& e) {
        say(QStringLiteral("the database refused: ") + QString::fromUtf8(e.what()));
        return 1;
    }
    // Reached only by a form that isCommand accepts and no branch above handles, so a new command
    // needs both.
    return 2;
}

}  // namespace service::admin
