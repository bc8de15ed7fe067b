/*
 * Turns the play on the field into a picture, with a note page when there is a note, and stores or
 * mails the result. A press just marks a share as pending and starts a timer; captureAndShare()
 * then reads the settings and the note, and the capture calls back into take() for the play and
 * for its note. take() fills the record of the last share, which stays readable until the next one
 * clears it.
 */
#include "scenes/editor/share_play.h"

#include <QDir>
#include <QFile>

#include "scenes/editor/notes.h"
#include "scenes/editor/settings_values.h"
#include "scenes/editor/side_menus.h"
#include "scenes/scene_context.h"
#include "shell/debug.h"
#include "storage/file_manager.h"
#include "ui/activity_spinner.h"

SharePlay::SharePlay(EditorFrame& frame)
    : EditorFeature(frame), m_capture(frame), m_timeline(frame.context().timeline) {}

SharePlay::~SharePlay() {
    // A share that has not run yet goes with the editor.
    for (const runtime::Id timer : m_timers) m_timeline.cancel(timer);
}

// A slash left in "Trips/Left" would be read as a folder when the name is joined to a directory,
// so it becomes "Trips_Left".
QString SharePlay::fileName(const QString& playName) {
    QString name = playName;
    return name.replace(QLatin1Char('/'), QLatin1Char('_'));
}

void SharePlay::sharePlay() {
    if (frame().isReadOnly()) {
        frame().alertUser(editor_alerts::Alert::readOnly);
        return;
    }
    // A second press before the picture is taken shares once.
    if (m_pending) return;
    m_pending = true;
    // No slide here: the usual one takes 200 ms and the picture is taken after 50, so the panels
    // would still be moving over the field.
    if (auto* menus = frame().feature<SideMenus>()) menus->closeSidePanels(0);
    frame().disableTouches();
    if (ActivitySpinner* spinner = frame().spinner()) spinner->show(true);
    frame().context().stage.setKeyboardFocus(nullptr);
    m_timers.push_back(m_timeline.performWithDelay(kCaptureDelayMs, [this] { captureAndShare(); }));
}

void SharePlay::captureAndShare() {
    m_pending = false;
    // Without a settings feature the picture keeps its colours and goes to the Pictures folder,
    // where a sharing value other than "email" sends it too.
    const SettingsValues* settings = frame().feature<SettingsValues>();
    const bool greyscale = settings != nullptr && settings->values().exportGreyscale;
    const bool email =
        settings != nullptr && settings->values().sharingValue == QLatin1String("email");
    const Notes* notes = frame().feature<Notes>();
    const QString note = notes != nullptr ? notes->notes().value_or(QString()) : QString();
    const QString name = fileName(frame().currentPlay().name);
    m_target = email ? QStringLiteral("email") : QStringLiteral("photo");
    m_attachments.clear();
    m_pictures.clear();
    bool stored = true;
    // The callbacks refer to locals, and the code after this call reads what they stored, so
    // print() must run them before it returns.
    m_capture.print(greyscale, [&] {
        stored = take(email, false, name, note) && stored;
        if (note.isEmpty()) return;
        // take() stands before && so that it runs even after a failure: a lost play picture
        // followed by a stored note page still ends as false.
        m_capture.printNotePage(note, [&] { stored = take(email, true, name, note) && stored; });
    });

    m_timers.push_back(m_timeline.performWithDelay(kSpinnerMs, [this] {
        if (ActivitySpinner* spinner = frame().spinner()) spinner->show(false);
    }));
    if (email) {
        mailAttachments(m_attachments);
        return;
    }
    frame().alertUser(stored ? editor_alerts::Alert::photoAdded
                             : editor_alerts::Alert::cantSavePicture);
}

// For a play "Trips" this gives the pictures "Trips" and "Trips Notes", or the files Trips.png and
// Trips_Notes.txt: a mailed note goes as text. The mail branch returns true whatever happens to
// the files, so the result matters for stored pictures alone.
bool SharePlay::take(bool email, bool notePage, const QString& name, const QString& note) {
    if (!email) {
        const std::optional<QString> path = storePicture(
            m_capture.captureStage(), notePage ? name + QStringLiteral(" Notes") : name);
        if (path) m_pictures.append(*path);
        return path.has_value();
    }
    FileManager& files = frame().context().storage.files;
    const QString directory = files.documentsDirectory();
    if (notePage) {
        const QString file = name + QStringLiteral("_Notes.txt");
        // Written as the setting files are; a note that cannot be written is still attached.
        files.saveValue(file, note, true);
        m_attachments.push_back({directory, file, QStringLiteral("text/plain")});
        return true;
    }
    const QString file = name + QStringLiteral(".png");
    if (!m_capture.captureStage().save(QDir(directory).filePath(file), "PNG"))
        debug::consolePrint(QStringLiteral("(E) Could not write the picture ") + file);
    m_attachments.push_back({directory, file, QStringLiteral("image/png")});
    return true;
}

std::optional<QString> SharePlay::storePicture(const QImage& picture, const QString& name) {
    return frame().context().photos.savePicture(picture, name);
}

bool SharePlay::mailAttachments(const std::vector<Attachment>& attachments) {
    platform::MailRequest mail;
    for (const Attachment& attachment : attachments) {
        // Sharing one play twice gives the same path, which the list of temporary files must hold
        // once.
        const QString path = QDir(attachment.baseDir).filePath(attachment.filename);
        mail.attachments.push_back({path, attachment.type});
        // Listed also when no mail window opens: the files go later all the same.
        if (!m_temporaryFiles.contains(path)) m_temporaryFiles.append(path);
    }
    AlertService& alerts = frame().context().alerts;
    // This can run after the editor is gone, so it captures no this and uses the alert service
    // just while m_alive still exists.
    mail.onFailed = [&alerts, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.expired()) editor_alerts::alertUser(alerts, editor_alerts::Alert::cantOpenEmail);
    };
    const bool shown = frame().context().mail.showMail(mail);
    if (!shown) frame().alertUser(editor_alerts::Alert::cantOpenEmail);
    return shown;
}

void SharePlay::removeTemporaryFiles() {
    // A file that cannot be removed is passed over, and its path is dropped with the rest.
    for (const QString& path : std::as_const(m_temporaryFiles)) QFile::remove(path);
    m_temporaryFiles.clear();
}

void SharePlay::hide() {
    removeTemporaryFiles();
}

void SharePlay::exit() {
    if (frame().context().device.isDevice()) removeTemporaryFiles();
}

void SharePlay::dump(Json& state) const {
    Json attachments = Json::array();
    for (const Attachment& attachment : m_attachments)
        attachments.push_back({{"filename", attachment.filename}, {"type", attachment.type}});
    Json pictures = Json::array();
    for (const QString& path : m_pictures) pictures.push_back(path);
    Json temporary = Json::array();
    for (const QString& path : m_temporaryFiles) temporary.push_back(path);
    state["share"] = {{"target", m_target.isEmpty() ? Json(nullptr) : Json(m_target)},
                      {"attachments", attachments},
                      {"pictures", pictures},
                      {"temporaryFiles", temporary},
                      {"printing", m_capture.isPrinting()}};
}
