// Reads exported clips and documents back with the system's own tools: FFmpeg (ffprobe, ffmpeg)
// for animations, poppler-utils (pdfinfo, pdftotext) for PDF files.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "shell/json.h"

// What a system tool printed on standard output; empty and a test failure when it failed.
inline QByteArray toolOutput(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60000);
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return finished ? process.readAllStandardOutput() : QByteArray();
}

struct ClipInfo {
    QString codec;
    int width = 0;
    int height = 0;
    int frames = 0;  // frames decoded
};

// Decodes the whole first video stream and counts its frames.
inline ClipInfo probeClip(const QString& path) {
    const QByteArray out = toolOutput(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
         QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
         QStringLiteral("stream=codec_name,width,height,nb_read_frames"), QStringLiteral("-of"),
         QStringLiteral("json"), path});
    const Json info = Json::parse(out.toStdString(), nullptr, false);
    if (!info.is_object() || info["streams"].empty()) return {};
    const Json& stream = info["streams"][0];
    return {QString::fromStdString(stream.value("codec_name", std::string())),
            stream.value("width", 0), stream.value("height", 0),
            std::stoi(stream.value("nb_read_frames", std::string("0")))};
}

// Frame `index` (from 0) of a clip, decoded to a picture.
inline QImage clipFrame(const QString& path, int index) {
    const QByteArray png =
        toolOutput(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                    QStringLiteral("-vf"), QStringLiteral("select=eq(n\\,%1)").arg(index),
                    QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                    QStringLiteral("image2pipe"), QStringLiteral("-vcodec"), QStringLiteral("png"),
                    QStringLiteral("-")});
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

inline int pdfPageCount(const QString& path) {
    const QString info = QString::fromUtf8(toolOutput(QStringLiteral("pdfinfo"), {path}));
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(info);
    return pages.hasMatch() ? pages.captured(1).toInt() : 0;
}

// The text of one page (from 1), or of every page when `page` is 0, in its layout.
inline QString pdfText(const QString& path, int page = 0) {
    QStringList arguments{QStringLiteral("-layout")};
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                  << QString::number(page);
    arguments << path << QStringLiteral("-");
    return QString::fromUtf8(toolOutput(QStringLiteral("pdftotext"), arguments));
}
