// Sharing the play on the field: the Options menu's share button turns it into a picture, and
// a note page when it has a note, stored in the Pictures folder or attached to a new mail. Owns
// the capture, the last share's record and the temporary attachment files, which go when the
// editor is left (and when the app exits on a device).
#pragma once

#include <memory>
#include <optional>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

#include "runtime/timeline.h"
#include "scenes/editor/editor_feature.h"
#include "scenes/editor/play_capture.h"

class SharePlay : public EditorFeature {
public:
    static constexpr double kCaptureDelayMs = 50;
    static constexpr double kSpinnerMs = 200;

    // One attachment of a shared mail.
    struct Attachment {
        QString baseDir;  // the documents directory
        QString filename;
        QString type;  // MIME type
    };

    explicit SharePlay(EditorFrame& frame);
    ~SharePlay() override;

    void hide() override;
    void exit() override;
    void dump(Json& state) const override;

    // The share button: refused in a read-only playbook; otherwise the menus close and the
    // picture is taken and shared a moment later.
    void sharePlay();

    // The play's name as one file of the documents directory: every "/" becomes "_".
    static QString fileName(const QString& playName);

    // The targets, for sharing and exporting. Stores a picture in the Pictures folder (false
    // when it could not be stored); opens the mail window with files of the documents
    // directory, which become temporary files, with "Can't Open Email" when it cannot be shown.
    std::optional<QString> storePicture(const QImage& picture, const QString& name);
    bool mailAttachments(const std::vector<Attachment>& attachments);

    PlayCapture& capture() { return m_capture; }
    // The attachments of the last mail share, or the pictures stored by the last photo share.
    const std::vector<Attachment>& lastAttachments() const { return m_attachments; }
    const QStringList& lastPictures() const { return m_pictures; }
    const QStringList& temporaryFiles() const { return m_temporaryFiles; }
    // Deletes the attachment files written during this editor's life.
    void removeTemporaryFiles();

private:
    void captureAndShare();
    // Takes the picture (note: the note page) for the target; false when it was not stored.
    bool take(bool email, bool notePage, const QString& name, const QString& note);

    PlayCapture m_capture;
    // The app's timeline outlives the editor and its context record.
    runtime::Timeline& m_timeline;
    std::vector<runtime::Id> m_timers;
    // Gone with the editor: a mail window that fails later tells no one then.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_pending = false;
    QString m_target;
    std::vector<Attachment> m_attachments;
    QStringList m_pictures;
    QStringList m_temporaryFiles;
};
