// The native boundaries besides alerts: mail window, browser, photo library, device facts.
// Each is an interface with the desktop implementation and a scripted one for tests.
#pragma once

#include <functional>
#include <optional>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <vector>

namespace platform {

struct MailAttachment {
    QString path;  // full path of the file
    QString type;  // its MIME type: "image/png", "text/plain", …
};

struct MailRequest {
    QStringList to;
    QString subject;
    QString body;
    std::vector<MailAttachment> attachments;
    // Called later, on the loop, when a window that seemed to open could not be shown after
    // all (the desktop's composer gave up).
    std::function<void()> onFailed;
};

class MailComposer {
public:
    virtual ~MailComposer() = default;
    // Opens the mail-writing window; false when no window could be shown.
    virtual bool showMail(const MailRequest& mail) = 0;
};

class Browser {
public:
    virtual ~Browser() = default;
    virtual bool openUrl(const QUrl& url) = 0;
};

class PhotoLibrary {
public:
    virtual ~PhotoLibrary() = default;
    // Stores the picture as a PNG named after `name` (no extension), never replacing an earlier
    // picture; the path it was stored under, or nothing when it could not be stored.
    virtual std::optional<QString> savePicture(const QImage& picture, const QString& name) = 0;
    // Stores a copy of a finished file (a clip) named after `name` with the file's own suffix,
    // never replacing an earlier one; the path, or nothing when it could not be stored.
    virtual std::optional<QString> saveFile(const QString& file, const QString& name) = 0;
};

class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;
    virtual QString platformName() const = 0;  // "Android", "iPhone OS", "Linux", …
    virtual QString model() const = 0;
    // True on a phone or tablet, false on a desktop or simulator.
    virtual bool isDevice() const = 0;
    virtual void hideStatusBar() {}
};

// ---- desktop implementations ----

// xdg-email, started with an argument list (never through a shell); without it, a mailto:
// address for a mail without attachments. A mail with attachments that cannot travel is not
// shown (false), so that the caller can say so; an xdg-email that finds no composer and ends
// with a failure calls the request's onFailed.
class XdgMail : public MailComposer {
public:
    bool showMail(const MailRequest& mail) override;
    // The arguments given to xdg-email for the mail.
    static QStringList arguments(const MailRequest& mail);
};

class DesktopBrowser : public Browser {
public:
    bool openUrl(const QUrl& url) override;
};

// The folder "Vantrel Pro" of the user's Pictures folder (or the directory given). A name that
// is taken gets " 2", " 3", … so that an earlier picture is never replaced.
class PicturesFolder : public PhotoLibrary {
public:
    explicit PicturesFolder(QString directory = {});
    std::optional<QString> savePicture(const QImage& picture, const QString& name) override;
    std::optional<QString> saveFile(const QString& file, const QString& name) override;
    const QString& directory() const { return m_directory; }
    // "…/Pictures/Vantrel Pro" of the user.
    static QString defaultDirectory();

private:
    // A path of the folder for `name` with `suffix` that no file has yet; none without a folder.
    std::optional<QString> freePath(const QString& name, const QString& suffix) const;

    QString m_directory;
};

class SystemDeviceInfo : public DeviceInfo {
public:
    QString platformName() const override;
    QString model() const override;
    bool isDevice() const override;
};

// ---- scripted implementations ----

class ScriptedMail : public MailComposer {
public:
    bool showMail(const MailRequest& mail) override {
        m_sent.push_back(mail);
        return m_canShow;
    }
    void setCanShow(bool canShow) { m_canShow = canShow; }
    const std::vector<MailRequest>& shown() const { return m_sent; }
    // The composer of the last mail gives up after it seemed to open.
    void giveUp() {
        if (!m_sent.empty() && m_sent.back().onFailed) m_sent.back().onFailed();
    }

private:
    bool m_canShow = true;
    std::vector<MailRequest> m_sent;
};

class ScriptedBrowser : public Browser {
public:
    bool openUrl(const QUrl& url) override {
        m_opened.push_back(url);
        return true;
    }
    const std::vector<QUrl>& opened() const { return m_opened; }

private:
    std::vector<QUrl> m_opened;
};

class FixedDeviceInfo : public DeviceInfo {
public:
    explicit FixedDeviceInfo(QString platformName = QStringLiteral("Linux"),
                             QString model = QStringLiteral("Desktop"), bool isDevice = false)
        : m_platformName(std::move(platformName)),
          m_model(std::move(model)),
          m_isDevice(isDevice) {}
    QString platformName() const override { return m_platformName; }
    QString model() const override { return m_model; }
    bool isDevice() const override { return m_isDevice; }

private:
    QString m_platformName;
    QString m_model;
    bool m_isDevice;
};

}  // namespace platform
