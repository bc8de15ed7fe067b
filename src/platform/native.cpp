/*
 * Hands mail, links, pictures and clips to the desktop, and reads what system the program runs on.
 * Mail first tries a separate process, whose failure may arrive after the call has returned true,
 * and then an address opened by the desktop. Pictures and clips both ask for an unused path before
 * they write, so the folder is made only when something is stored. Failures come back as false or
 * an empty optional.
 */
#include "platform/native.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrlQuery>

#include "shell/debug.h"

namespace platform {

// Options come first and recipients last. Nothing is quoted, since each entry reaches the program
// as one argument. Subject Hi, attachment /tmp/a.png and recipient x give --utf8 --subject Hi
// --attach /tmp/a.png x.
QStringList XdgMail::arguments(const MailRequest& mail) {
    QStringList arguments{QStringLiteral("--utf8")};
    if (!mail.subject.isEmpty()) arguments << QStringLiteral("--subject") << mail.subject;
    if (!mail.body.isEmpty()) arguments << QStringLiteral("--body") << mail.body;
    for (const MailAttachment& attachment : mail.attachments)
        arguments << QStringLiteral("--attach") << attachment.path;
    arguments << mail.to;
    return arguments;
}

bool XdgMail::showMail(const MailRequest& mail) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (!program.isEmpty()) {
        // Left running when the app ends, so that the mail being written stays open; a failed
        // run deletes itself.
        auto* process = new QProcess;
        // The request is only borrowed for this call, so the handler keeps its own copy of
        // onFailed.
        QObject::connect(
            process, &QProcess::finished, process,
            [process, onFailed = mail.onFailed](int exitCode, QProcess::ExitStatus status) {
                if ((exitCode != 0 || status != QProcess::NormalExit) && onFailed) onFailed();
                process->deleteLater();
            });
        process->start(program, arguments(mail));
        // True means only that the program launched. One that never starts emits no finished
        // signal, so it is deleted here by hand before the address is tried.
        if (process->waitForStarted()) return true;
        delete process;
    }

    // A mailto: address cannot carry attachments: a mail that has some is not shown without
    // them, as if it had been sent complete.
    if (!mail.attachments.empty()) return false;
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
    if (m_directory.isEmpty()) m_directory = defaultDirectory();
}

QString PicturesFolder::defaultDirectory() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
        .filePath(QStringLiteral("Vantrel Pro"));
}

// For the name cat and suffix png this tries cat.png, then cat 2.png, cat 3.png and so on. The
// folder is made first, parents included.
std::optional<QString> PicturesFolder::freePath(const QString& name, const QString& suffix) const {
    if (!QDir().mkpath(m_directory)) {
        debug::consolePrint(QStringLiteral("(E) Could not make the folder ") + m_directory);
        return std::nullopt;
    }
    // Only the file name part: a name can never leave the folder.
    QString fileName = name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    // A name ending in a slash, such as a/b/, has an empty last part and becomes picture.
    if (fileName.isEmpty() || fileName == QLatin1String("..")) fileName = QStringLiteral("picture");
    const QDir folder(m_directory);
    QString path = folder.filePath(fileName + QLatin1Char('.') + suffix);
    for (int number = 2; QFileInfo::exists(path); ++number)
        path = folder.filePath(QStringLiteral("%1 %2.%3").arg(fileName).arg(number).arg(suffix));
    return path;
}

std::optional<QString> PicturesFolder::saveFile(const QString& file, const QString& name) {
    const std::optional<QString> path = freePath(name, QFileInfo(file).suffix());
    if (!path) return std::nullopt;
    if (!QFile::copy(file, *path)) {
        // A copy cut short by a full disk leaves nothing behind.
        QFile::remove(*path);
        debug::consolePrint(QStringLiteral("(E) Could not store the file ") + *path);
        return std::nullopt;
    }
    return path;
}

std::optional<QString> PicturesFolder::savePicture(const QImage& picture, const QString& name) {
    const std::optional<QString> free = freePath(name, QStringLiteral("png"));
    if (!free) return std::nullopt;
    const QString& path = *free;
    // Written whole or not at all: a full disk leaves no broken picture behind.
    QSaveFile file(path);
    // The tests stop at the first failure, so commit, which puts the finished data at the path, is
    // reached only after a complete encode.
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
        debug::consolePrint(QStringLiteral("(E) Could not save the picture ") + path);
        return std::nullopt;
    }
    return path;
}

QString SystemDeviceInfo::platformName() const {
    const QString type = QSysInfo::productType();
    // Android also runs a Linux kernel, so it must be matched before the kernel test. On desktop
    // Linux the product type names the distribution, hence the kernel is asked.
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
