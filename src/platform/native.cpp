#include "platform/native.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrlQuery>

#include "shell/debug.h"

namespace platform {

bool XdgMail::showMail(const MailRequest& mail) {
    QStringList arguments;
    arguments << QStringLiteral("--utf8") << QStringLiteral("--subject") << mail.subject
              << QStringLiteral("--body") << mail.body;
    for (const MailAttachment& attachment : mail.attachments)
        arguments << QStringLiteral("--attach") << attachment.path;
    arguments << mail.to;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (!program.isEmpty() && QProcess::startDetached(program, arguments)) return true;

    // Without xdg-email the attachments cannot travel; the mail itself still opens.
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(mail.to.join(QLatin1Char(',')));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), mail.subject);
    query.addQueryItem(QStringLiteral("body"), mail.body);
    url.setQuery(query);
    return QDesktopServices::openUrl(url);
}

bool DesktopBrowser::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

PicturesFolder::PicturesFolder(QString directory) : m_directory(std::move(directory)) {
    if (m_directory.isEmpty())
        m_directory = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

bool PicturesFolder::savePicture(const QImage& picture, const QString& name) {
    if (!QDir().mkpath(m_directory)) return false;
    // Only the file name part: a name can never leave the folder.
    QString fileName = name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    if (fileName.isEmpty() || fileName == QLatin1String("..")) fileName = QStringLiteral("picture");
    const bool saved =
        picture.save(QDir(m_directory).filePath(fileName + QStringLiteral(".png")), "PNG");
    if (!saved) debug::consolePrint(QStringLiteral("(E) Could not save the picture ") + fileName);
    return saved;
}

QString SystemDeviceInfo::platformName() const {
    const QString type = QSysInfo::productType();
    if (type == QLatin1String("android")) return QStringLiteral("Android");
    if (type == QLatin1String("ios")) return QStringLiteral("iPhone OS");
    return QSysInfo::kernelType() == QLatin1String("linux") ? QStringLiteral("Linux")
                                                            : QSysInfo::prettyProductName();
}

QString SystemDeviceInfo::model() const {
    return QSysInfo::prettyProductName();
}

bool SystemDeviceInfo::isDevice() const {
    const QString type = QSysInfo::productType();
    return type == QLatin1String("android") || type == QLatin1String("ios");
}

}  // namespace platform
