// Compares a converted document with a checked-in "-expected.json" and explains differences.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include "shell/json.h"

namespace golden {

inline QString path(const QString& name) {
    return QStringLiteral(VANTREL_TEST_DATA "/migration/") + name;
}

// The first differing line with a few lines around it, and both line counts, so that a
// missing tail (a shorter output) shows as clearly as a changed value.
inline std::string lineDiff(const QString& expected, const QString& actual) {
    const QStringList want = expected.split(QLatin1Char('\n'));
    const QStringList got = actual.split(QLatin1Char('\n'));
    qsizetype first = 0;
    while (first < want.size() && first < got.size() && want[first] == got[first]) ++first;
    QString out = QStringLiteral("expected %1 lines, got %2; first difference at line %3\n")
                      .arg(want.size())
                      .arg(got.size())
                      .arg(first + 1);
    for (qsizetype i = std::max<qsizetype>(0, first - 3); i < first + 4; ++i) {
        if (i < want.size()) out += QStringLiteral("- %1\n").arg(want[i]);
        if (i < got.size()) out += QStringLiteral("+ %1\n").arg(got[i]);
    }
    return out.toStdString();
}

// The document, written with two-space indentation, must equal the golden file's text.
// On a difference the actual text is left beside the build for review.
inline void expectMatches(const Json& actual, const QString& goldenName) {
    const QString actualText = QString::fromStdString(actual.dump(2)) + QLatin1Char('\n');
    QFile file(path(goldenName));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing golden file " << path(goldenName).toStdString();
    }
    const QString expectedText = QString::fromUtf8(file.readAll());
    if (expectedText != actualText) {
        const QString review = QStringLiteral(VANTREL_BINARY_DIR "/") + goldenName;
        QFile out(review);
        if (out.open(QIODevice::WriteOnly)) out.write(actualText.toUtf8());
        ADD_FAILURE() << goldenName.toStdString() << " differs (actual in " << review.toStdString()
                      << ")\n"
                      << lineDiff(expectedText, actualText);
    }
}

}  // namespace golden
