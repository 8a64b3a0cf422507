/*
 * Runs command-line PDF tools as child processes and picks page counts, page texts and image pages
 * out of what they print.
 */
#include "support/PdfProbe.h"

#include <QProcess>
#include <QRegularExpression>

namespace tw::test {

QString runTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(tool, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPageCount(const QString& pdf)
{
    // A failed run yields the bracketed text, which normally has no "Pages:" figure, so the count
    // is then -1.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(runTool("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pdfPageText(const QString& pdf, int page)
{
    // The same number as first and last page limits the output to that page; the final "-" sends
    // it to standard output.
    return runTool("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), "-layout", pdf, "-"});
}

QList<int> pdfImagePages(const QString& pdf)
{
    QList<int> pages;
    const QStringList lines = runTool("pdfimages", {"-list", pdf}).split(QLatin1Char('\n'));
    // Skips the two heading lines. The columns start with page, number and type; the test on the
    // type leaves out soft masks, which have rows of their own.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList cols = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (cols.size() > 2 && cols[2] == QLatin1String("image"))
            pages << cols[0].toInt();
    }
    return pages;
}

}
