#pragma once

#include <QString>
#include <QStringList>

namespace tw::test {

// Poppler's command-line tools over a PDF file; a text in angle brackets when a tool fails.
QString runTool(const QString& tool, const QStringList& args);
int pdfPageCount(const QString& pdf);
QString pdfPageText(const QString& pdf, int page);
// The pages that hold an image, one entry per image (pdfimages -list).
QList<int> pdfImagePages(const QString& pdf);

}
