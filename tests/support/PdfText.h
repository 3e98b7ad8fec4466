#pragma once
// The text of a PDF file as `pdftotext -layout` gives it (poppler-utils), to check a report by
// what a reader sees.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <gtest/gtest.h>

namespace lx::testing {

inline bool havePdfToText() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

#define LX_SKIP_WITHOUT_PDFTOTEXT()                                                   \
    do {                                                                              \
        if (!lx::testing::havePdfToText())                                            \
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";            \
    } while (false)

// The text, pages apart by form feeds; empty, with a failed expectation, when it cannot be read.
inline QString PdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                          QStringLiteral("-")});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace lx::testing
