/*
 * Gives a finished PDF a single bookmark by editing its catalog as text. addOutline works on an
 * update that the caller writes, so it can share one with other changes; addOutlineEntry opens,
 * fills and writes its own and turns a Failure into a returned false.
 */
#include "exports/PdfOutline.h"

#include "exports/PdfUpdate.h"

#include <QRegularExpression>

namespace tw::exports {

namespace {

// The pattern is also the failure's reason, so it has to be a string that outlives the exception.
qint64 reference(const QByteArray& text, const char* pattern)
{
    const QRegularExpressionMatch m = QRegularExpression(QString::fromLatin1(pattern)).match(QString::fromLatin1(text));
    if (!m.hasMatch())
        throw PdfUpdate::Failure{pattern};
    return m.captured(1).toLongLong();
}

}

void addOutline(PdfUpdate& update, const QString& title)
{
    QByteArray catalog = update.object(update.root());
    const qint64 pages = reference(catalog, "/Pages\\s+(\\d+)\\s+0\\s+R");
    const qint64 firstPage = reference(update.object(pages), "/Kids\\s*\\[\\s*(\\d+)\\s+0\\s+R");
    const qsizetype close = catalog.lastIndexOf(">>");
    // Checked before the first add or replace, so a failure here leaves the update as it was.
    if (!catalog.startsWith("<<") || close < 0 || catalog.contains("/Outlines"))
        throw PdfUpdate::Failure{"unexpected catalog"};
    // The two objects name each other, so both numbers are reserved with empty bodies first.
    const qint64 outlines = update.add({});
    const qint64 item = update.add({});
    catalog.insert(close, "/Outlines " + QByteArray::number(outlines) + " 0 R\n");
    update.replace(update.root(), catalog);
    update.replace(outlines, "<<\n/Type /Outlines\n/First " + QByteArray::number(item) + " 0 R\n/Last "
                                 + QByteArray::number(item) + " 0 R\n/Count 1\n>>");
    update.replace(item, "<<\n/Title " + pdfTextString(title) + "\n/Parent " + QByteArray::number(outlines)
                             + " 0 R\n/Dest [" + QByteArray::number(firstPage) + " 0 R /Fit]\n>>");
}

bool addOutlineEntry(QIODevice& pdf, const QString& title, QString* error)
{
    try {
        PdfUpdate update(pdf);
        addOutline(update, title);
        update.write();
        return true;
    } catch (const PdfUpdate::Failure& f) {
        if (error)
            *error = QString::fromLatin1(f.reason);
        return false;
    }
}

}
