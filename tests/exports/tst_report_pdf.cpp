/*
 * Writes reports to PDF files and reads them back with the command line tools pdfinfo, pdftotext,
 * pdffonts, pdftohtml and pdftoppm, so that the checks see what a reader of the file gets. Most
 * tests build a table, load a font theme, write the file through one helper into a shared
 * temporary directory and search the output of the tools. Emoji layout, column widths and the
 * outline entry are also tested directly, without a report. The tests need those tools and the
 * named fonts on the machine, and they share the process-wide message catalogue, which is English
 * except while the right-to-left test builds its texts.
 */
#include "exports/PdfFontTheme.h"
#include "exports/PdfOutline.h"
#include "exports/ReportPdf.h"
#include "exports/TableRenderer.h"
#include "formats/BidiText.h"
#include "l10n/Catalog.h"
#include "support/ExportFixtures.h"

#include <QBuffer>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace tw;
using namespace tw::exports;

namespace {

// Returns what the tool prints, or a text with its error output when it doesn't start, runs longer
// than 60 seconds or exits with an error. That text then turns up in the message of the check that
// searches the output.
QString run(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(tool, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Lists every index of the category in order. The chain of conditions ends with photos, so a new
// category needs its own condition here or it would be counted by the photos.
ExportSelection allOf(const BackupResult& r, Category c)
{
    ExportSelection s{c, {}};
    const size_t n = c == Category::Sms ? r.sms.size() : c == Category::Whatsapp ? r.whatsapp.size()
                   : c == Category::Calls ? r.calls.size() : c == Category::Contacts ? r.contacts.size()
                   : c == Category::Notes ? r.notes.size() : c == Category::Calendar ? r.calendar.size()
                   : c == Category::Safari ? r.safari.size() : r.photos.size();
    for (size_t i = 0; i < n; ++i)
        s.records.push_back(qint32(i));
    return s;
}

// Takes the number from the "Pages:" line of pdfinfo. It is -1 when there is no such line, as
// after a failed run, so checks for a least number of pages fail too.
int pageCount(const QString& pdf)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Pages count from 1. With -layout the columns stay side by side, padded with blanks, and the
// final "-" sends the text to standard output.
QString pageText(const QString& pdf, int page)
{
    return run("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), "-layout", pdf, "-"});
}

// The text a reader copies out, in its base letters: pdftotext names Arabic glyphs by their
// presentation forms and marks its right-to-left lines with embeddings.
QString copied(QString text)
{
    // Compatibility normalization replaces each presentation form by its letter, for example
    // U+FE8D by the alef U+0627.
    text = text.normalized(QString::NormalizationForm_KC);
    // Embeddings, overrides and isolates are invisible but would break a plain comparison with the
    // expected text.
    text.remove(QRegularExpression(QStringLiteral("[\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]")));
    return text;
}

// A word with the left and top edge of its box, in points from the top left corner of the page: a
// greater x is further right, a greater y further down.
struct Word {
    QString text;
    qreal x = 0, y = 0;
};

// The words of a page where they are drawn, as pdftotext finds them.
QList<Word> pageWords(const QString& pdf, int page)
{
    const QString xml = run("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), "-bbox", pdf, "-"});
    // Only the left and top edges are captured; the other two are skipped up to the closing
    // bracket. The text is taken as it stands in the XML, so entities are not decoded.
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
    QList<Word> words;
    for (auto it = word.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.push_back({copied(m.captured(3)), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

// Makes each run of white space, line breaks included, one blank, so that column padding doesn't
// matter to a search: "a   b" and "a b" become equal.
QString flat(QString text)
{
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

}

class TestReportPdf : public QObject {
    Q_OBJECT
private:
    // Lives as long as the test object and is deleted with its contents. All tests write here, so
    // each needs file names of its own.
    QTemporaryDir _dir;

    // Returns the path even when writing fails, after logging the error; the caller learns of it
    // from the tools that read the file. The theme may be null, which gives a report in the
    // default font.
    QString write(const QString& name, const QString& heading, const ExportTable& table, const PdfFontTheme* theme)
    {
        const QString path = _dir.filePath(name);
        QString error;
        if (!writeReportPdfFile(path, heading, table, theme, &error))
            qWarning() << error;
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
    }

    void everyCategory_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("sms") << int(Category::Sms) << QStringList{"Élise Martin (+33612345678)", "Café à 10 € ?", "★ top", "Voice message"};
        QTest::newRow("whatsapp") << int(Category::Whatsapp) << QStringList{"Team / Plans: Summer", "line one", "line two"};
        QTest::newRow("calls") << int(Category::Calls) << QStringList{"missed", "outgoing", "+4915112345678"};
        QTest::newRow("contacts") << int(Category::Contacts) << QStringList{"(no name)", "elise@example.org"};
        QTest::newRow("notes") << int(Category::Notes) << QStringList{"(untitled)", "@ home: list, of, things"};
        QTest::newRow("calendar") << int(Category::Calendar) << QStringList{"Défilé", "Champs-Élysées, Paris"};
        QTest::newRow("safari") << int(Category::Safari) << QStringList{"https://example.org/?q=a,b"};
        QTest::newRow("photos") << int(Category::Photos) << QStringList{"IMG_0002.MOV", "Video", "48.85, 2.35"};
    }
    void everyCategory()
    {
        QFETCH(int, category);
        QFETCH(QStringList, expected);
        const BackupResult r = test::exportSample();
        const ExportTable table = exportTable(r, allOf(r, Category(category)));
        const QString name = exportName(Category(category), QStringLiteral("Élise's iPhone"));
        // The same heading is searched for twice below, in the text of the page and in the
        // outline, so both must carry it in full.
        const QString heading = l10n::tr().reportPdfTitle(name, qint64(table.rows.size()));
        const auto theme = PdfFontTheme::load();
        QVERIFY(theme);
        const QString pdf = write(QString::fromLatin1(QTest::currentDataTag()) + ".pdf", heading, table, theme.get());

        const QString info = run("pdfinfo", {pdf});
        // A4 is 595 by 842 points, so the width coming first means landscape.
        QVERIFY2(info.contains(QStringLiteral("842 x 595 pts (A4)")), qPrintable(info));
        // The expected cells are searched on the first page only, so the sample must stay small
        // enough to fit there.
        const QString text = flat(pageText(pdf, 1));
        QVERIFY2(text.contains(flat(heading)), qPrintable(text));
        for (const QString& label : table.labels)
            QVERIFY2(text.contains(label), qPrintable(label));
        for (const QString& cell : expected)
            QVERIFY2(text.contains(cell), qPrintable(cell + " in " + text));

        const QString fonts = run("pdffonts", {pdf});
        // pdffonts pads its name column with blanks. The blank after the name lets the plain font
        // match without "LiberationSans-Bold" matching as well.
        QVERIFY2(fonts.contains(QStringLiteral("LiberationSans ")) || fonts.contains(QStringLiteral("LiberationSans-Regular")), qPrintable(fonts));
        QVERIFY2(fonts.contains(QStringLiteral("LiberationSans-Bold")), qPrintable(fonts));
        // The first two lines of pdffonts are the column titles and a rule, so the fonts start at
        // the third.
        for (const QString& line : fonts.split('\n').mid(2, -1))
            if (!line.trimmed().isEmpty())
                QVERIFY2(line.contains(QStringLiteral(" yes ")), qPrintable(line));  // embedded

        const QString outline = run("pdftohtml", {"-xml", "-i", "-stdout", "-q", pdf});
        QVERIFY2(outline.contains(QStringLiteral("<outline>")), qPrintable(outline.left(2000)));
        // The tool writes the outline as XML, so the heading is escaped before it is compared. The
        // entry must lead to page 1.
        QVERIFY2(outline.contains(QStringLiteral("<item page=\"1\">") + heading.toHtmlEscaped()), qPrintable(outline.left(2000)));
    }

    void symbolsFallBackAndUncoveredCharactersLeaveAMark()
    {
        ExportTable table{{"Message"}, {{QString::fromUtf8("é € ★ ✓ party \xF0\x9F\x8E\x89 end")}, {QStringLiteral("x") + QString::fromUcs4(U"\U0010FFFD") + QStringLiteral("y")}}};
        const auto theme = PdfFontTheme::load();
        QVERIFY(theme);
        // U+10FFFD is a private use character that no font here draws. It takes two UTF-16 units,
        // but the pair must become a single U+FFFD: the text goes from four units to three.
        QCOMPARE(theme->covered(table.rows[1][0]), QStringLiteral("x\uFFFDy"));
        // Text whose characters all have a font must come back unchanged.
        QCOMPARE(theme->covered(table.rows[0][0]), table.rows[0][0]);
        const QString pdf = write("symbols.pdf", "Symbols", table, theme.get());
        const QString text = pageText(pdf, 1);
        QVERIFY2(text.contains(QString::fromUtf8("é € ★ ✓ party \xF0\x9F\x8E\x89 end")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("x\uFFFDy")), qPrintable(text));
        const QString fonts = run("pdffonts", {pdf});
        QVERIFY2(fonts.contains(QStringLiteral("DejaVuSans")), qPrintable(fonts));
        QVERIFY2(fonts.contains(QStringLiteral("NotoColorEmoji")), qPrintable(fonts));
    }

    // Characters beyond the Basic Multilingual Plane, drawn from the fallback font, are copied and
    // found like the others: on every page, mixed with symbols of the plane, in bold labels too.
    void charactersBeyondThePlaneCanBeCopied()
    {
        const QStringList emoji = QString::fromUtf8("🌙 😴 🙏 🎉 👍 🎆 ⏰ 🏔 🎂 🎈 😊 😂").split(u' ');
        ExportTable table{{QString::fromUtf8("Message 🙏"), "Other"}, {}};
        // The two emoji of a row differ: for i = 1 they are entries 1 and 10 of the twelve. As 7
        // and 12 have no common factor, both positions run through the whole list, which puts each
        // emoji beside different neighbours.
        for (int i = 0; i < 150; ++i)
            table.rows.push_back({QStringLiteral("row %1 ★ %2%3 end").arg(i).arg(emoji[i % emoji.size()], emoji[(i * 7 + 3) % emoji.size()]),
                                  QStringLiteral("✓ %1").arg(i)});
        table.rows.push_back({QString::fromUtf8("Tu dors ? 🌙"), QString::fromUtf8("une heure de sommeil en plus 😴")});
        const auto theme = PdfFontTheme::load();
        QVERIFY(theme);
        const QString pdf = write("beyond.pdf", QString::fromUtf8("Beyond 🎉"), table, theme.get());
        const int pages = pageCount(pdf);
        // With a single page the test would say nothing about characters on later pages.
        QVERIFY(pages > 1);
        QString all;
        for (int p = 1; p <= pages; ++p)
            all += pageText(pdf, p);
        const QString text = flat(all);
        QVERIFY2(text.contains(QString::fromUtf8("Beyond 🎉")), qPrintable(text.left(300)));
        QVERIFY2(text.contains(QString::fromUtf8("Message 🙏")), qPrintable(text.left(300)));
        // (The layout of the text tool may drop a blank beside a symbol; the characters are what counts.)
        const auto bare = [](QString t) { return t.remove(u' '); };
        for (const QStringList& row : table.rows)
            QVERIFY2(bare(text).contains(bare(row[0])) && bare(text).contains(bare(row[1])), qPrintable(row.join(u'|')));
        // Still one document with its outline entry.
        QVERIFY(run("pdftohtml", {"-xml", "-i", "-stdout", "-q", pdf}).contains(QString::fromUtf8("<item page=\"1\">Beyond 🎉")));
    }

    // Texts in the scripts people write in are drawn from their own fonts and can be copied.
    void scriptsAreDrawnAndCopied()
    {
        // The order matters: the second text, in Devanagari, is left out by its position in the
        // comparison at the end.
        const QStringList texts{QStringLiteral("สวัสดีครับ"), QStringLiteral("नमस्ते दोस्त"), QStringLiteral("안녕하세요"),
                                QStringLiteral("你好朋友"), QStringLiteral("こんにちは")};
        ExportTable table{{"Message"}, {}};
        for (const QString& t : texts)
            table.rows.push_back({t});
        const auto theme = PdfFontTheme::load();
        QVERIFY(theme);
        // If covered put a U+FFFD in place of a letter, the page would be drawn without error but
        // with the wrong text, so this is checked before writing.
        for (const QString& t : texts)
            QCOMPARE(theme->covered(t), t);
        const QString pdf = write("scripts.pdf", QStringLiteral("Scripts"), table, theme.get());
        const QString fonts = run("pdffonts", {pdf});
        // Parts of names are enough, since pdffonts may show a subset prefix before the name and a
        // style after it.
        for (const char* face : {"NotoSansThai", "NotoSansDevanagari", "NotoSansCJK"})
            QVERIFY2(fonts.contains(QLatin1String(face)), qPrintable(fonts));
        // Devanagari aside: the writer names no characters for the glyph of a conjunct.
        const QString text = flat(pageText(pdf, 1)).remove(QLatin1Char(' '));
        // Blanks are removed on both sides, because the text tool may set some between the glyphs
        // of a word.
        for (const QString& t : texts)
            if (t != texts[1])
                QVERIFY2(text.contains(QString(t).remove(QLatin1Char(' '))), qPrintable(t + QStringLiteral(" in ") + text));
    }

    void emojiSequencesAreDrawnInOneFont_data()
    {
        QTest::addColumn<QString>("text");
        // The emoji itself names the row, so a failure shows which sequence it was. The list mixes
        // joined sequences, flags, a keycap, a skin tone, a variation selector and one plain
        // emoji.
        for (const char* e : {"👩‍❤️‍💋‍👨", "🏳️‍🌈", "🏴‍☠️", "1️⃣", "👍🏽", "❤️", "😴"})
            QTest::newRow(e) << QString::fromUtf8(e);
    }
    // A sequence is drawn from the colour emoji font of the PDF alone (the window's), every glyph a
    // real one: no part from another font, no empty box, no shaded square for a skin tone.
    void emojiSequencesAreDrawnInOneFont()
    {
        QFETCH(QString, text);
        const auto theme = PdfFontTheme::load();
        QVERIFY(theme);
        // The frame "a " and " b" puts the sequence at index 2 with a length of size - 4. A plain
        // emoji of two UTF-16 units gives a size of 6 and a length of 2. Offsets are taken from
        // the text covered returns, as it may differ in length from the input.
        const QString shown = theme->covered(QStringLiteral("a ") + text + QStringLiteral(" b"));
        const QFont font = theme->font(10);
        // Nothing is painted on this image; it only gives the layout a device to take its font
        // metrics from.
        QImage device(10, 10, QImage::Format_RGB32);
        QTextLayout layout(shown, font, &device);
        // The formats assign the emoji font to ranges of the text, so they must be set before the
        // layout is made.
        layout.setFormats(theme->emojiFormats(shown, font));
        layout.beginLayout();
        // The width is far more than the text needs, so everything stays on one line and the x
        // positions can be compared.
        layout.createLine().setLineWidth(10000);
        layout.endLayout();
        QStringList fonts;
        int missing = 0;
        // Each run has one font, so a sequence put together from two fonts gives two entries in
        // the list and fails the comparison below.
        for (const QGlyphRun& run : layout.glyphRuns(2, int(shown.size()) - 4)) {
            fonts << run.rawFont().familyName();
            // Glyph 0 is the one a font draws for a character it lacks, usually an empty box.
            for (quint32 g : run.glyphIndexes())
                missing += g == 0;
        }
        QCOMPARE(fonts, QStringList{QStringLiteral("Noto Color Emoji")});
        QCOMPARE(missing, 0);
        QVERIFY(!shown.contains(QChar(0xFFFD)));
        // Its ink keeps off the letters beside it: the blanks around it stay blanks.
        auto ink = [&](int from, int length) {
            QRectF box;
            // A glyph's bounds are relative to its own origin, so each box is moved to the glyph's
            // position before they are united.
            for (const QGlyphRun& run : layout.glyphRuns(from, length))
                for (int g = 0; g < run.glyphIndexes().size(); ++g)
                    box |= run.rawFont().boundingRect(run.glyphIndexes()[g]).translated(run.positions()[g]);
            return box;
        };
        const QRectF sequence = ink(2, int(shown.size()) - 4);
        // Half the width of a blank has to stay free on each side; a wide emoji may reach a little
        // into the blank, but not up to the letter.
        const qreal blank = QFontMetricsF(font).horizontalAdvance(u' ') / 2;
        // The first and last characters are the letters a and b, so these are the gaps between
        // their ink and that of the sequence.
        const qreal before = sequence.left() - ink(0, 1).right(), after = ink(int(shown.size()) - 1, 1).left() - sequence.right();
        QVERIFY2(before >= blank && after >= blank, qPrintable(QStringLiteral("%1 %2 < %3").arg(before).arg(after).arg(blank)));
    }

    // A cell runs in the direction of its first strong character, and a number set into a name or a
    // name into the heading is an isolate: what a reader copies out is what was written, and the
    // words stand where a reader of the script looks for them.
    void rightToLeftCellsKeepTheirOrder()
    {
        // German applies only while the table, name and heading are built. They are finished
        // strings after that, so English can return before the first check, and a failing check
        // leaves the catalogue as other tests expect it.
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("de"))));
        const BackupResult r = test::rightToLeftSample();
        const ExportTable table = exportTable(r, allOf(r, Category::Sms), CellBidi::Isolated);
        const QString arabic = QString::fromUtf8(test::kArabicName), number = QString::fromUtf8(test::kArabicNumber);
        const QString name = exportName(Category::Sms, arabic);
        const QString heading = l10n::tr().reportPdfTitle(isolatedIn(name), qint64(table.rows.size()));
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
        // U+2068 and U+2069 enclose the number as an isolate. Without them the plus sign, which
        // has no strong direction, could move to the other end of the digits beside Arabic text.
        QCOMPARE(table.rows[0][2], arabic + QStringLiteral(" (\u2068") + number + QStringLiteral("\u2069)"));
        const auto theme = PdfFontTheme::load();
        QVERIFY(theme);
        const QString pdf = write("rtl.pdf", heading, table, theme.get());

        const QStringList lines = copied(run("pdftotext", {pdf, "-"})).split(u'\n');
        // The number keeps its sign before its digits (the text tool mirrors the brackets it draws).
        QVERIFY2(lines.filter(arabic).join(u'|').contains(QStringLiteral("(") + number), qPrintable(lines.join(u'|')));

        // Right to left on the page: the sentence's first word at the right, its last at the left;
        // the name of the contact right of its number.
        const QList<Word> words = pageWords(pdf, 1);
        auto at = [&](const QString& text) {
            // Takes the first word with exactly this text. When there is none, the x of -1 lies
            // off the page, which the checks for x >= 0 detect.
            for (const Word& w : words)
                if (w.text == text)
                    return w;
            return Word{{}, -1, -1};
        };
        const QRegularExpression arabicLetter(QStringLiteral("\\p{Arabic}"));
        const Word sara = at(QStringLiteral("Sara")), ahmed = at(QStringLiteral("Ahmed")), twelve = at(QStringLiteral("12"));
        QVERIFY(sara.x >= 0 && ahmed.x >= 0 && twelve.x >= 0);
        // In a right-to-left sentence a word read later has a smaller x, so "12" is read first,
        // then "Ahmed", then "Sara".
        QVERIFY2(sara.x < ahmed.x && ahmed.x < twelve.x, qPrintable(QStringLiteral("%1 %2 %3").arg(sara.x).arg(ahmed.x).arg(twelve.x)));
        Word digits;
        // The number may stand in several rows. Tops less than 2 points apart count as one line,
        // which picks the number in the row of "Sara".
        for (const Word& w : words)
            if (w.text == number && qAbs(w.y - sara.y) < 2)
                digits = w;
        QVERIFY(!digits.text.isEmpty());
        // The contact column lies left of the message, so Arabic words left of "Sara" on this line
        // belong to the contact's name. Each must be right of the number. Counting them makes the
        // test fail if none was found and nothing was compared.
        int letters = 0;
        for (const Word& w : words)
            if (qAbs(w.y - sara.y) < 2 && w.x < sara.x && w.text.contains(arabicLetter)) {
                ++letters;
                QVERIFY2(w.x > digits.x, qPrintable(QStringLiteral("%1 left of the number at %2").arg(w.x).arg(digits.x)));
            }
        QVERIFY(letters > 0);
        // "מוכן!" ends at the left.
        const QRegularExpression hebrewLetter(QStringLiteral("\\p{Hebrew}"));
        // Any Hebrew word will do, as it only gives the height of the line on which the
        // exclamation mark is looked for.
        const auto hebrew = std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text.contains(hebrewLetter); });
        QVERIFY(hebrew != words.end());
        Word bang{{}, -1, -1};
        for (const Word& w : words)
            if (w.text == u"!" && qAbs(w.y - hebrew->y) < 2)
                bang = w;
        QVERIFY(bang.x >= 0);
        letters = 0;
        for (const Word& w : words)
            if (qAbs(w.y - bang.y) < 2 && w.text.contains(hebrewLetter)) {
                ++letters;
                QVERIFY2(w.x > bang.x, qPrintable(QStringLiteral("%1 left of the ! at %2").arg(w.x).arg(bang.x)));
            }
        // The text tool returns each letter of this word as a word of its own, so four matches
        // mean that the whole word was found right of the mark.
        QCOMPARE(letters, 4);

        // The heading left to right: the name whole (its letters right to left), then the count.
        const Word dash = at(QStringLiteral("–")), count = at(QStringLiteral("3")), entries = at(QStringLiteral("Einträge"));
        QVERIFY(dash.x >= 0 && count.x >= 0 && entries.x >= 0);
        // The greatest x of the Arabic words on the line of the dash, which is where the name
        // starts when read from right to left. If even this one is left of the dash, the whole
        // name is.
        qreal nameEnd = -1;
        for (const Word& w : words)
            if (qAbs(w.y - dash.y) < 2 && w.text.contains(arabicLetter))
                nameEnd = std::max(nameEnd, w.x);
        QVERIFY(nameEnd > at(QStringLiteral("Nachrichten_")).x);
        QVERIFY2(nameEnd < dash.x && dash.x < count.x && count.x < entries.x,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(nameEnd).arg(dash.x).arg(count.x).arg(entries.x)));
    }

    // Emoji of any Unicode version the window draws are drawn on the page, in colour, where their
    // characters stand in the text a reader copies out; a sequence copies out whole.
    void recentEmojiAreDrawnAndCopied()
    {
        const QStringList emoji = QString::fromUtf8("🥰 🥺 🫶 🥲 🫠 🧳 🪩 🏳️‍🌈 👍🏽").split(u' ');
        ExportTable table{{"Message"}, {}};
        for (const QString& e : emoji)
            table.rows.push_back({QStringLiteral("avant ") + e + QStringLiteral(" après")});
        const auto theme = PdfFontTheme::load();
        QVERIFY(theme);
        // A replacement character here would mean that no font of the theme has the emoji.
        for (const QString& e : emoji)
            QVERIFY(!theme->covered(e).contains(QChar(0xFFFD)));
        const QString pdf = write("recent.pdf", QString::fromUtf8("Emoji 🥰"), table, theme.get());
        const QString text = flat(pageText(pdf, 1));
        QVERIFY2(text.contains(QString::fromUtf8("Emoji 🥰")), qPrintable(text));
        for (const QString& e : emoji)
            QVERIFY2(text.contains(QStringLiteral("avant ") + e + QStringLiteral(" après")), qPrintable(e + QStringLiteral(" in ") + text));
        QVERIFY(!text.contains(QChar(0xFFFD)));

        // The page at 4 pixels a point: in each emoji's box, coloured ink.
        const QString png = _dir.filePath(QStringLiteral("recent"));
        // A point is 1/72 inch, so 288 dots per inch give 4 pixels a point. With -singlefile the
        // tool adds just ".png" to the given name. A failed run leaves no image, which the check
        // for a null image reports.
        run("pdftoppm", {"-r", "288", "-f", "1", "-l", "1", "-png", "-singlefile", pdf, png});
        const QImage page(png + QStringLiteral(".png"));
        QVERIFY(!page.isNull());
        const QList<Word> words = pageWords(pdf, 1);
        for (const QString& e : emoji + QStringList{QString::fromUtf8("🥰")}) {
            const auto w = std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == e; });
            QVERIFY2(w != words.end(), qPrintable(e));
            // Nine points from the word's top left corner make a square of 36 pixels a side. It is
            // cut to the page because pixelColor needs coordinates inside the image.
            const QRect box = QRectF(w->x * 4, w->y * 4, 9 * 4, 9 * 4).toRect().intersected(page.rect());
            int coloured = 0;
            // QRect's bottom and right are the last pixels inside the box, hence the <= in both
            // loops.
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) {
                    const QColor c = page.pixelColor(x, y);
                    // Black, grey and white have no saturation, so an emoji drawn in plain ink
                    // counts nothing. The lower limit on the value leaves out nearly black pixels.
                    // More than 40 of about 1296 must be coloured.
                    coloured += c.hsvSaturation() > 80 && c.value() > 60;
                }
            QVERIFY2(coloured > 40, qPrintable(e + QStringLiteral(": %1").arg(coloured)));
        }
    }

    void longTableRepeatsItsHeaderAndSplitsATallRow()
    {
        ExportTable table{{"Date", "Direction", "Contact", "Message"}, {}};
        // The minutes are padded to two digits: row 65 has 65 % 60 = 5 and reads 10:05:00. This
        // keeps all the dates equally long and lets one pattern find them.
        for (int i = 0; i < 400; ++i)
            table.rows.push_back({QStringLiteral("2024-01-01 10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')), "sent",
                                  "+33612345678", QStringLiteral("message number %1").arg(i)});
        QStringList words;
        for (int w = 0; w < 3000; ++w)
            words << QStringLiteral("w%1").arg(w);
        // The tall row goes in between messages 199 and 200, so the table must carry on properly
        // after it. Its date has no time and its contact no number, which keeps it out of the
        // counts made on each page.
        table.rows.insert(table.rows.begin() + 200, QStringList{"2024-01-01", "received", "Long", words.join(' ') + " LASTWORD"});
        const auto theme = PdfFontTheme::load();
        const QString pdf = write("long.pdf", "Long — 401 entries", table, theme.get());
        const int pages = pageCount(pdf);
        QVERIFY2(pages > 8, qPrintable(QString::number(pages)));
        QString all;
        for (int p = 1; p <= pages; ++p) {
            const QString text = pageText(pdf, p);
            // This holds for pages that only continue the tall row too: the header is drawn again
            // on each page.
            for (const QString& label : table.labels)
                QVERIFY2(text.contains(label), qPrintable(QStringLiteral("page %1 lacks %2").arg(p).arg(label)));
            // Cells narrower than their column stay on one line.
            QCOMPARE(text.count(QStringLiteral("+33612345678")), text.count(QStringLiteral("message number")));
            // A date broken over two lines would no longer match the pattern, and the count would
            // fall below that of the messages.
            QCOMPARE(text.count(QRegularExpression(QStringLiteral("2024-01-01 10:\\d\\d:00"))), text.count(QStringLiteral("message number")));
            all += text;
        }
        // Every row and every word of the tall one is there, in order.
        const QString text = flat(all);
        qsizetype at = 0;
        for (int i = 0; i < 400; ++i) {
            // Each search starts where the last match was, so a row out of order is not found. The
            // blank after the number keeps "message number 4" from matching "message number 40".
            at = text.indexOf(QStringLiteral("message number %1 ").arg(i), at);
            QVERIFY2(at >= 0, qPrintable(QString::number(i)));
        }
        at = 0;
        for (const QString& w : words + QStringList{"LASTWORD"}) {
            // The word boundaries keep "w1" from matching inside "w10". The position moves on with
            // every match, which checks the order across page breaks as well.
            at = text.indexOf(QRegularExpression(QStringLiteral("\\b%1\\b").arg(w)), at);
            QVERIFY2(at >= 0, qPrintable(w));
        }
    }

    void withoutTheRegularFontThereIsNoTheme()
    {
        PdfFontFiles files = systemPdfFontFiles();
        files.regular = _dir.filePath(QStringLiteral("missing.ttf"));
        QVERIFY(!PdfFontTheme::load(files));
        QFile junk(_dir.filePath(QStringLiteral("junk.ttf")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a font");
        junk.close();
        // The file is closed first, so its contents are on disk when the theme tries to load it. A
        // file that exists but is no font must be refused just like a missing one.
        files.regular = junk.fileName();
        QVERIFY(!PdfFontTheme::load(files));
        // The report is still written, with the default font.
        const QString pdf = write("default.pdf", "Default", ExportTable{{"A"}, {{"é € x"}}}, nullptr);
        // The default font is whatever the system supplies, so blanks between the glyphs are
        // ignored and only the characters are compared.
        QVERIFY(flat(pageText(pdf, 1)).remove(QLatin1Char(' ')).contains(QStringLiteral("é€x")));
        QVERIFY(!run("pdffonts", {pdf}).contains(QStringLiteral("LiberationSans-Bold")));
    }

    // Only the regular font is required. With no path for the bold one, the theme still loads and
    // bold text starts its family list with the regular family.
    void missingBoldFallsBackToRegular()
    {
        PdfFontFiles files = systemPdfFontFiles();
        files.bold.clear();
        const auto theme = PdfFontTheme::load(files);
        QVERIFY(theme);
        QCOMPARE(theme->families(true).first(), theme->families(false).first());
    }

    void columnWidths_data()
    {
        QTest::addColumn<QList<qreal>>("natural");
        QTest::addColumn<QList<qreal>>("minimum");
        QTest::addColumn<qreal>("available");
        QTest::addColumn<QList<qreal>>("widths");
        // The natural widths add up to 200 and 400 are available, so each column is doubled.
        QTest::newRow("fit: spread in proportion") << QList<qreal>{100, 50, 50} << QList<qreal>{10, 10, 10} << qreal(400)
                                                   << QList<qreal>{200, 100, 100};
        // The two narrow columns take 100 + 80 = 180 as they are, and the wide one gets the
        // remaining 700 - 180 = 520.
        QTest::newRow("narrow ones keep their width") << QList<qreal>{100, 80, 2000} << QList<qreal>{10, 10, 10} << qreal(700)
                                                      << QList<qreal>{100, 80, 520};
        // After the first column 850 - 50 = 800 remain, shared 1000 to 3000, that is one quarter
        // and three quarters: 200 and 600.
        QTest::newRow("wide ones share in proportion") << QList<qreal>{50, 1000, 3000} << QList<qreal>{10, 10, 10} << qreal(850)
                                                       << QList<qreal>{50, 200, 600};
        // The remaining 250 are halved between two equally wide columns, far above the minimum of
        // 10.
        QTest::newRow("minimum is kept") << QList<qreal>{50, 10000, 10000} << QList<qreal>{10, 10, 10} << qreal(300)
                                         << QList<qreal>{50, 125, 125};
        // The minimums alone need 120 but only 100 are available, so they give way and each column
        // gets 50. Staying within the available width comes before the minimum.
        QTest::newRow("raised to the minimum") << QList<qreal>{100, 100000} << QList<qreal>{60, 60} << qreal(100)
                                               << QList<qreal>{50, 50};
    }
    void columnWidths()
    {
        QFETCH(QList<qreal>, natural);
        QFETCH(QList<qreal>, minimum);
        QFETCH(qreal, available);
        QFETCH(QList<qreal>, widths);
        const std::vector<qreal> got = shareColumnWidths({natural.begin(), natural.end()}, {minimum.begin(), minimum.end()}, available);
        QCOMPARE(got.size(), size_t(widths.size()));
        qreal sum = 0;
        for (size_t j = 0; j < got.size(); ++j) {
            QVERIFY2(qAbs(got[j] - widths[qsizetype(j)]) < 0.01, qPrintable(QStringLiteral("%1: %2").arg(j).arg(got[j])));
            sum += got[j];
        }
        // Columns wider in sum than the space would run off the page. The small allowance is for
        // floating point rounding.
        QVERIFY(sum <= available + 0.01);
    }

    void outlineOfAnyQtPdf()
    {
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadWrite);
            {
                // The inner block ends the painter and then the writer, which completes the PDF in
                // the buffer. The outline entry can only be added to a finished document.
                QPdfWriter writer(&buffer);
                QPainter p(&writer);
                p.drawText(100, 100, QStringLiteral("one"));
                writer.newPage();
                p.drawText(100, 100, QStringLiteral("two"));
            }
            // The buffer is open for reading and writing, as the entry is added to the document in
            // place. The title has characters outside Latin-1, so it also checks how the text is
            // encoded.
            QVERIFY(addOutlineEntry(buffer, QStringLiteral("Überschrift — ★")));
        }
        const QString path = _dir.filePath(QStringLiteral("outline.pdf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // Adding the entry must leave both pages in place. The blanks match the column in which
        // pdfinfo aligns its values.
        QVERIFY(run("pdfinfo", {path}).contains(QStringLiteral("Pages:           2")));
        const QString xml = run("pdftohtml", {"-xml", "-i", "-stdout", "-q", path});
        QVERIFY2(xml.contains(QStringLiteral("<item page=\"1\">Überschrift — ★</item>")), qPrintable(xml));
        QBuffer garbage;
        // The data is set before opening, because QBuffer refuses setData while it is open.
        garbage.setData("not a pdf at all");
        garbage.open(QIODevice::ReadWrite);
        QString error;
        // Input that is no PDF must be reported by the return value and by a message. The error
        // pointer is optional; the call above leaves it out.
        QVERIFY(!addOutlineEntry(garbage, QStringLiteral("x"), &error));
        QVERIFY(!error.isEmpty());
    }
};

// Fonts, text layout and painting need a GUI application object, which this main creates before
// the tests run.
QTEST_MAIN(TestReportPdf)
#include "tst_report_pdf.moc"
