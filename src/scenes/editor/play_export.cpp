/*
 * Shares the play as clips and prints the playbook, both by way of a second, hidden editor. For
 * clips, the play is copied there and one frame is encoded at each frame event of the timeline;
 * after the last one the encoder is waited for and the files are delivered. Printing runs from
 * start to end in one call and uses the same delivery. A set m_export means that clips are under
 * way and turns new requests away. Once encoding has begun, finishAnimation and cancel are its two
 * ways out, and both drop the listener, hide the progress and enable touches again.
 */
#include "scenes/editor/play_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include "scenes/editor/animation_export.h"
#include "scenes/editor/editor_scene.h"
#include "scenes/editor/offscreen_editor.h"
#include "scenes/editor/playbook_export.h"
#include "scenes/editor/settings_values.h"
#include "scenes/editor/share_play.h"
#include "scenes/editor/side_menus.h"
#include "scenes/scene_context.h"
#include "ui/message_box.h"

using platform::widgets::Button;

namespace {

// Where the shared files go: the mail window, or else the Pictures folder (clips) and the
// desktop's viewer (the printed playbook).
bool byMail(EditorFrame& frame) {
    // Without the settings feature this is false, and the files take the way that needs no mail
    // window.
    const SettingsValues* settings = frame.feature<SettingsValues>();
    return settings != nullptr && settings->values().sharingValue == QLatin1String("email");
}

bool greyscale(EditorFrame& frame) {
    const SettingsValues* settings = frame.feature<SettingsValues>();
    return settings != nullptr && settings->values().exportGreyscale;
}

}  // namespace

PlayExport::PlayExport(EditorFrame& frame) : EditorFeature(frame) {}

PlayExport::~PlayExport() {
    // The frame listener holds `this`, so it must be gone before the object is. With no export
    // under way this does nothing.
    cancel();
}

void PlayExport::create() {
    const SideMenus* menus = frame().feature<SideMenus>();
    // Without the side menus the two menu buttons are not made and their pointers stay null, which
    // is why later uses check them.
    platform::Group* panel = menus != nullptr ? menus->optionsPanel() : nullptr;
    const VisibleArea& area = frame().area();
    const auto button = [this](const char* name, const QString& label, double x, double y,
                               platform::Group* parent, std::function<void()> action) {
        // The parent group holds the button; the QPointer members only watch it and turn null when
        // it is destroyed.
        auto* made = new Button({.x = x,
                                 .y = y,
                                 .width = 200,
                                 .height = kButtonHeight,
                                 .label = label,
                                 .onRelease = [action](Button&) { action(); },
                                 .parent = parent});
        made->setObjectName(QLatin1String(name));
        return made;
    };
    if (panel != nullptr) {
        m_shareB = button("shareAnimationB", kShareLabel, area.left + 95, area.top + kShareY, panel,
                          [this] { shareAnimation(); });
        m_printB = button("printPlaybookB", kPrintLabel, area.left + 95, area.top + kPrintY, panel,
                          [this] { printPlaybook(); });
    }
    // Above the message box, which shows the progress of the clips.
    m_cancelB = button("exportCancelB", QStringLiteral("Cancel"), 512, 384 + 150,
                       frame().layer(EditorLayer::settingsList), [this] { cancel(); });
    m_cancelB->setVisible(false);
}

OffscreenEditor& PlayExport::hidden() {
    // Built at the first share or print and kept for the next one, until hide drops it.
    if (!m_hidden)
        m_hidden =
            std::make_unique<OffscreenEditor>(frame().context().config, frame().featureFactories());
    return *m_hidden;
}

void PlayExport::showProgress(bool shown) {
    if (MessageBox* box = frame().messageBox()) {
        if (shown) {
            box->setText(QStringLiteral("Encoding the animation…"));
            // The box is used again for each export, so the bar would otherwise open at the last
            // one's value.
            if (box->progressBar()) box->progressBar()->setValue(0);
        }
        box->show(shown);
    }
    if (m_cancelB) m_cancelB->setVisible(shown);
    if (m_cancelB && shown) m_cancelB->toFront();
}

void PlayExport::failed(const QString& text) {
    m_state = QStringLiteral("failed");
    frame().context().alerts.showAlert(kFailedTitle, text, {QStringLiteral("Ok")});
}

void PlayExport::shareAnimation() {
    if (isExporting()) return;
    if (frame().isReadOnly()) {
        frame().alertUser(editor_alerts::Alert::readOnly);
        return;
    }
    frame().closePanels();
    frame().context().alerts.showAlert(kShareLabel, kSizeText,
                                       {kFullSize, kHalfSize, QStringLiteral("Cancel")},
                                       [this](int pressed) {
                                           // Choices count from 1 in the order listed: 1 is full
                                           // size, 2 is half size, and 3, Cancel, starts nothing.
                                           if (pressed == 1 || pressed == 2)
                                               shareAnimation(pressed == 2);
                                       });
}

void PlayExport::shareAnimation(bool halfSize) {
    // Checked again because the answer to the alert comes later, and because this overload can be
    // called directly.
    if (isExporting() || frame().isReadOnly()) return;
    frame().closePanels();
    // Rewound before the copy is made, so that the players stand at their starting places when the
    // field is copied.
    frame().rewindPlay();
    OffscreenEditor& twin = hidden();
    playbook_export::FieldCopy copy =
        playbook_export::copyField(frame(), twin.documentsDirectory());
    playbook_export::showPlay(twin.editor(), *copy.playbook, copy.playId);
    // Named as the clip's header shows the play ("My Play" for a play without a name).
    const QString name =
        SharePlay::fileName(jsonutil::text(*copy.playbook->getPlay(copy.playId), "name"));
    const QDir documents(frame().context().storage.files.documentsDirectory());
    // The GIF comes first and the MP4 second; finishAnimation lists the MIME types in the same
    // order, and deliver pairs them by index.
    m_outputs = {documents.filePath(name + QStringLiteral(".gif")),
                 documents.filePath(name + QStringLiteral(".mp4"))};
    m_files.clear();
    // The export draws on the hidden editor, which therefore has to outlive it. The members are
    // declared in that order, and hide cancels before it drops the editor.
    m_export = std::make_unique<AnimationExport>(
        twin.editor(),
        AnimationExport::Options{
            .outputs = m_outputs, .halfSize = halfSize, .blackAndWhite = greyscale(frame())});
    // Nothing is locked or shown yet at this point, so dropping the export is all the cleanup a
    // refused start needs.
    if (!m_export->start()) {
        m_export.reset();
        frame().alertUser(editor_alerts::Alert::cantRun);
        return;
    }
    m_state = QStringLiteral("encoding");
    // From here on each way out has to enable touches again, or the editor would stay locked.
    frame().disableTouches();
    showProgress(true);
    // One frame of the clip a frame of the app: the screen stays alive and Cancel can be hit.
    m_listener = frame().context().timeline.addFrameListener(
        [this](const runtime::FrameEvent&) { onFrame(); });
}

void PlayExport::onFrame() {
    if (!m_export) return;
    const bool more = m_export->step();
    if (MessageBox* box = frame().messageBox(); box && box->progressBar())
        box->progressBar()->setValue(static_cast<double>(m_export->framesEncoded()) /
                                     std::max(1, m_export->totalFrames()));
    if (more) return;
    // Every frame is handed over: what is left is at most a full queue and the trailer, so the
    // clips are waited for here, and a scripted run sees them done in the next frame.
    finishAnimation();
}

void PlayExport::finishAnimation() {
    // Reached from within the listener's own callback. Removing it here ends the stepping before
    // the export it steps is destroyed.
    if (m_listener) frame().context().timeline.removeFrameListener(*m_listener);
    m_listener.reset();
    // Blocks until the encoder is done. The result is copied out first, as the next line destroys
    // the export.
    const platform::EncodeResult result = m_export->wait();
    m_export.reset();
    // Done before the result is looked at, so a failure also leaves the progress hidden and the
    // touches enabled when its alert opens.
    showProgress(false);
    frame().enableTouches();
    if (!result.ok) {
        failed(QStringLiteral("The animation could not be written: ") + result.message);
        return;
    }
    m_state = QStringLiteral("done");
    deliver(m_outputs, {QStringLiteral("image/gif"), QStringLiteral("video/mp4")});
}

void PlayExport::deliver(const QStringList& files, const QStringList& types) {
    SharePlay* share = frame().feature<SharePlay>();
    // Mail needs both the setting and the share feature; without the feature the files go on to
    // the viewer or the photos below.
    if (byMail(frame()) && share != nullptr) {
        std::vector<SharePlay::Attachment> attachments;
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QFileInfo file(files[i]);
            attachments.push_back({file.absolutePath(), file.fileName(), types[i]});
        }
        m_files = files;
        share->mailAttachments(attachments);
        return;
    }
    // The first type decides for the whole list, and only the first file is opened. The PDF is
    // left on disk, since the viewer reads it after this call.
    if (types.first() == QLatin1String("application/pdf")) {
        m_files = files;
        if (!frame().context().browser.openUrl(QUrl::fromLocalFile(files.first())))
            failed(QStringLiteral("No viewer could open ") + files.first());
        return;
    }
    // One refusal decides the message for all. If the GIF is stored and the MP4 is not, m_files
    // gets one path and the alert is cantSavePicture.
    bool stored = true;
    for (const QString& file : files) {
        const std::optional<QString> path =
            frame().context().photos.saveFile(file, QFileInfo(file).completeBaseName());
        // Appends rather than assigns; shareAnimation emptied the list before the export began.
        if (path) m_files.append(*path);
        stored = stored && path.has_value();
        QFile::remove(file);
    }
    frame().alertUser(stored ? editor_alerts::Alert::photoAdded
                             : editor_alerts::Alert::cantSavePicture);
}

void PlayExport::cancel() {
    // Leaving early keeps the state of a finished export, so closing the editor does not turn
    // "done" into "cancelled".
    if (!m_export) return;
    m_export->cancel();
    // The encoder works on another thread, so it has to have stopped before the export is
    // destroyed.
    m_export->wait();
    m_export.reset();
    if (m_listener) frame().context().timeline.removeFrameListener(*m_listener);
    m_listener.reset();
    m_state = QStringLiteral("cancelled");
    showProgress(false);
    frame().enableTouches();
}

void PlayExport::printPlaybook() {
    if (isExporting()) return;
    frame().closePanels();
    const QString category = frame().currentPlay().category;
    // The inner callback takes `only` by value, because the alert is answered after this function
    // has returned. The category alert below keeps a copy of this lambda for the same reason.
    const auto askLayout = [this](std::optional<QString> only) {
        frame().context().alerts.showAlert(kPrintTitle, kPrintText, kPrintChoices,
                                           [this, only](int pressed) { print(pressed, only); });
    };
    if (category.isEmpty()) {
        askLayout(std::nullopt);
        return;
    }
    // The play on the field has a category: the coach may print only that one.
    frame().context().alerts.showAlert(
        kPrintTitle, kPrintWhichText.arg(category),
        {kWholePlaybook, kOnlyCategory.arg(category), QStringLiteral("Cancel")},
        [askLayout, category](int pressed) {
            if (pressed == 1) askLayout(std::nullopt);
            if (pressed == 2) askLayout(category);
        });
}

void PlayExport::print(int choice, const std::optional<QString>& category) {
    // The list has four entries, so 1 to 3 print; 4 is Cancel, and a number below 1 is dropped as
    // well.
    if (choice < 1 || choice >= kPrintChoices.size()) return;  // Cancel
    document::Playbook* active = frame().context().storage.playbooks.getActivePlaybook();
    if (active == nullptr) return;
    OffscreenEditor& twin = hidden();
    // A copy: loading plays clears deletion marks, which belong to the field on screen.
    document::Playbook copy(active->data(), twin.documentsDirectory());
    playbook_export::PrintChoice print;
    print.category = category;
    // Choice 1 gives one play a page, choice 2 gives four, and choice 3 sets the wristband flag
    // with perPage left at 1.
    print.wristband = choice == 3;
    print.options.perPage = choice == 2 ? 4 : 1;
    print.options.blackAndWhite = greyscale(frame());
    print.options.paper = QLocale::system().measurementSystem() == QLocale::MetricSystem
                              ? playbook_print::Paper::a4
                              : playbook_print::Paper::letter;
    const QString path =
        QDir(frame().context().config.temporaryDirectory)
            .filePath(SharePlay::fileName(active->name()) + QStringLiteral(".pdf"));
    // Creates the folder with its parents if need be, before the PDF is written into it.
    QDir().mkpath(frame().context().config.temporaryDirectory);
    const playbook_print::PrintResult result =
        playbook_export::printPlaybook(twin.editor(), copy, path, print);
    if (!result.ok) {
        failed(QStringLiteral("The playbook could not be printed: ") + result.message);
        return;
    }
    // Set before delivery, because deliver turns it into "failed" when no viewer opens the file.
    m_state = QStringLiteral("done");
    deliver({path}, {QStringLiteral("application/pdf")});
}

void PlayExport::editableChanged(bool editable) {
    // Greyed as the share button is: a read-only playbook shares nothing.
    if (m_shareB) m_shareB->setAlpha(editable ? 1 : SideMenus::kReadOnlyAlpha);
}

void PlayExport::hide() {
    // The order matters: a running export still uses the hidden editor that the next line
    // destroys.
    cancel();
    m_hidden.reset();
}

void PlayExport::dump(Json& state) const {
    Json files = Json::array();
    for (const QString& file : m_files) files.push_back(file.toStdString());
    // Progress is 0 whenever no export is under way, after a finished one too; the state tells the
    // two apart.
    state["export"] = {{"state", m_state.toStdString()},
                       {"progress", m_export ? static_cast<double>(m_export->framesEncoded()) /
                                                   std::max(1, m_export->totalFrames())
                                             : 0.0},
                       {"files", files}};
}
