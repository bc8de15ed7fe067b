/*
 * Holds the editor's alert texts in one table and passes them to the alert service. alertUser()
 * looks up the entry for a key, fills in a button where the entry names none, and hands over the
 * caller's listener. The bad-character alert goes round the table, because its text is put
 * together at run time from the editor's list of refused characters and the place where they were
 * typed.
 */
#include "scenes/editor/alerts.h"

#include <map>

#include "scenes/editor/editor_config.h"

namespace editor_alerts {

// The table is built on the first call and then lives as long as the program, so the returned
// reference stays valid and alertUser() can use it without copying the entry.
const AlertMessage& alertMessages(Alert key) {
    static const std::map<Alert, AlertMessage> table = {
        {Alert::defOnly,
         {QStringLiteral("Zone Drawing Tool"),
          QStringLiteral("Zone coverage is only on defensive players."),
          {}}},
        {Alert::photoAdded,
         {QStringLiteral("Vantrel® Pro"),
          QStringLiteral("Your play was added to your photo gallery."),
          {}}},
        {Alert::cantRun,
         {QStringLiteral("Run Button Touched"),
          QStringLiteral("You must have at least one player and their route in order to run."),
          {}}},
        {Alert::cantDraw,
         {QStringLiteral("Can't add players while drawing routes or passes"),
          QStringLiteral("You must disable the route, pass or player's settings button to add a "
                         "new player."),
          {}}},
        {Alert::cantDrawPlaying,
         {QStringLiteral("Can't add players while play is running"),
          QStringLiteral("You must rewind the running play to the beggining or let it finish."),
          {}}},
        {Alert::duplicatePlay,
         {QStringLiteral("Duplicate play"),
          QStringLiteral("There's already a play with that name in that category. Do you want "
                         "to overwrite it?"),
          {QStringLiteral("Yes"), QStringLiteral("No")}}},
        {Alert::namePlay,
         {QStringLiteral("Are you sure?"),
          QStringLiteral("The play wasn't named. It will be given a default name."),
          {QStringLiteral("OK"), QStringLiteral("Cancel")}}},
        {Alert::cantOpenEmail,
         {QStringLiteral("Can't Open Email"),
          QStringLiteral("You need to configure your email on the device before you can share "
                         "by email."),
          {}}},
        {Alert::cantSavePicture,
         {QStringLiteral("Can't save picture"),
          QStringLiteral("The picture could not be saved to your Pictures folder."),
          {}}},
        {Alert::readOnly,
         {QStringLiteral("Read-Only PlayBook"), QStringLiteral("Plays cannot be modified."), {}}},
        {Alert::categoryExists,
         {QStringLiteral("Can't add Category"),
          QStringLiteral("That Category name already exists. Please choose a different name."),
          {QStringLiteral("OK")}}},
        {Alert::blackAndWhiteEnabled,
         {QStringLiteral("Player Settings"),
          QStringLiteral(
              "Player Settings is disabled when the 'Black & White' setting is enabled."),
          {}}},
        {Alert::longPlayerLabel,
         {QStringLiteral("Player Settings"),
          QStringLiteral("The player label cannot be longer than 16 characters."),
          {}}},
        {Alert::noBlankCategory,
         {QStringLiteral("Can't add Category"),
          QStringLiteral("You can't have a blank category name"),
          {QStringLiteral("OK")}}},
    };
    // Throws std::out_of_range for a key without an entry. Adding a value to Alert therefore means
    // adding its texts above as well; the compiler does not report a missing one.
    return table.at(key);
}

void alertUser(AlertService& alerts, Alert key, AlertCallback listener) {
    const AlertMessage& entry = alertMessages(key);
    // Entries with their own buttons keep the table's order, so duplicatePlay offers "Yes" before
    // "No". A message with an empty list still gets one button to close it.
    const QStringList buttons =
        entry.buttons.isEmpty() ? QStringList{QStringLiteral("Ok")} : entry.buttons;
    alerts.showAlert(entry.title, entry.message, buttons, std::move(listener));
}

// Each character is followed by a space, which is why the next piece starts directly with "in". If
// the refused characters were # and %, the context "the title" would give "Sorry, but you cannot
// use the characters # % in the title."
QString badCharactersMessage(const QString& context) {
    QString message = QStringLiteral("Sorry, but you cannot use the characters ");
    for (const QChar c : EditorConfig::badChars) message += c + QLatin1Char(' ');
    return message + QStringLiteral("in ") + context + QLatin1Char('.');
}

// Takes no listener, so a caller is not told when the box is closed and has to refuse the input
// itself.
void alertBadCharacters(AlertService& alerts, const QString& context) {
    alerts.showAlert(QStringLiteral("Bad character used!"), badCharactersMessage(context),
                     {QStringLiteral("OK")});
}

}  // namespace editor_alerts
