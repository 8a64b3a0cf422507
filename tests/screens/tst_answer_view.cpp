/*
 * Follows an assistant's answer from text with light markup to a laid-out document. Lines are
 * sorted into headings, items, gaps and paragraphs, and their text is split into plain, bold and
 * citation runs. Citations are matched against numbered messages, and the result becomes HTML,
 * whole or in pieces, that AnswerView shows and fills in over turns of the event loop. The tests
 * check each stage alone, then the view, where long answers, changes of width, bidi controls and
 * tags in the text must not lose or alter what is read.
 */
#include "l10n/Catalog.h"
#include "screens/assistant/AnswerMarkup.h"
#include "screens/assistant/AnswerView.h"
#include "theme/Theme.h"

#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QPointer>
#include <QtTest>

using namespace tw;
using namespace tw::assistant;

namespace {

using Kind = AnswerSpan::Kind;

// A compact form of the runs: plain text as is, bold as *…*, citations as {n}.
QString runs(const std::vector<AnswerSpan>& spans)
{
    QString out;
    for (const AnswerSpan& s : spans)
        out += s.kind == Kind::Plain ? s.text : s.kind == Kind::Bold ? u'*' + s.text + u'*' : QStringLiteral("{%1}").arg(s.text);
    return out;
}

// Builds one message that a citation can point to. An empty datetime makes an undated one.
CitedMessage message(const QString& datetime, const QString& text, const QString& direction = QStringLiteral("reçu"))
{
    return {datetime, text, direction};
}

// Numbers the messages from 1 and puts the number into both date and text, so a mix-up shows. Keep
// count at nine or below: 3 gives the day 03, but 10 would give 010, which is no date.
std::map<int, ExcerptMessage> excerpt(int count)
{
    std::map<int, ExcerptMessage> numbered;
    for (int i = 1; i <= count; ++i)
        numbered[i] = ExcerptMessage{QStringLiteral("2024-03-0%1 10:00:00").arg(i), MessageDirection::Received, {}, {},
                                     QStringLiteral("m%1").arg(i)};
    return numbered;
}

// Makes a citation span with its number both as text and as value. The 64-bit parameter lets a
// test pass numbers beyond the int range.
AnswerSpan cite(qint64 n)
{
    return {Kind::Cite, QString::number(n), n};
}

// Keeps the order in which the messages are held, so a test can compare that order and not just
// the set.
QList<int> numbers(const CitedMessages& cited)
{
    QList<int> out;
    for (const auto& [n, m] : cited)
        out << n;
    return out;
}

// Every fragment's format in the view's document.
QList<QTextCharFormat> formats(const QTextDocument& doc)
{
    QList<QTextCharFormat> out;
    // The inner loop visits the text fragments of one block, so an empty block adds no format.
    for (QTextBlock b = doc.begin(); b != doc.end(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out << it.fragment().charFormat();
    return out;
}

}

class TestAnswerView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The labels checked below hold dates in the English form, such as 3/5/2024, so the
        // language is fixed here and not taken from the machine.
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
        Theme::instance().apply(Brightness::Light);
    }

    void inlineRuns_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // One pair of brackets can hold several numbers. Each becomes its own citation, and the
        // brackets and comma disappear.
        QTest::newRow("two citations") << "Voir [#12, #15]" << "Voir {12}{15}";
        // A citation needs the opening bracket, the hash and the closing bracket. With one of them
        // missing, in this row and the next two, the text stays as written.
        QTest::newRow("no closing bracket") << "[#12" << "[#12";
        QTest::newRow("number alone") << "#12 alone" << "#12 alone";
        QTest::newRow("no hash") << "[12]" << "[12]";
        QTest::newRow("bold") << "a **gras** b" << "a *gras* b";
        // Bold text is not searched for citations, so the brackets remain inside the bold run.
        QTest::newRow("citation inside bold stays text") << "**vu [#3]**" << "*vu [#3]*";
        QTest::newRow("spaces in a group") << "[#1 ,#2,  #3]" << "{1}{2}{3}";
        // The second number is one past the largest 32-bit int. runs() prints the span's text, so
        // here and in the next two rows the digits must survive as written, even where they fit no
        // integer type or begin with zeros.
        QTest::newRow("past the int range") << "[#2147483647, #2147483648]" << "{2147483647}{2147483648}";
        QTest::newRow("past 64 bits") << "[#99999999999999999999]" << "{99999999999999999999}";
        QTest::newRow("leading zeros") << "[#007]" << "{007}";
    }

    void inlineRuns()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(runs(answerSpans(line)), expected);
    }

    void lineKinds_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<bool>("indented");
        QTest::addColumn<QString>("rest");
        using L = AnswerLine::Kind;
        // The leading blanks set the indented flag and are dropped from the text, and a dash or
        // star is replaced by a bullet. A numbered item keeps its own marker, as 3. does in the
        // next row.
        QTest::newRow("indented dash") << "  - mot" << int(L::Item) << "•" << true << "mot";
        QTest::newRow("numbered") << "3. point" << int(L::Item) << "3." << false << "point";
        QTest::newRow("star") << "* x" << int(L::Item) << "•" << false << "x";
        // A heading needs no blank after the hash, whereas a dash without one, as in the last row,
        // leaves the line a paragraph.
        QTest::newRow("heading without blank") << "#Titre" << int(L::Heading) << "" << false << "Titre";
        QTest::newRow("heading") << "## Titre  " << int(L::Heading) << "" << false << "Titre";
        QTest::newRow("blank line") << "   " << int(L::Gap) << "" << false << "";
        // Only a paragraph keeps its leading blanks; the heading above loses those around its
        // title.
        QTest::newRow("paragraph keeps leading blanks") << "  texte" << int(L::Paragraph) << "" << false << "  texte";
        QTest::newRow("dash without blank") << "-x" << int(L::Paragraph) << "" << false << "-x";
    }

    void lineKinds()
    {
        QFETCH(QString, line);
        QFETCH(int, kind);
        QFETCH(QString, marker);
        QFETCH(bool, indented);
        QFETCH(QString, rest);
        const std::vector<AnswerLine> lines = answerLines(line);
        // One line of input gives exactly one entry, even a blank one, which comes back as a gap.
        QCOMPARE(lines.size(), std::size_t(1));
        QCOMPARE(int(lines[0].kind), kind);
        QCOMPARE(lines[0].marker, marker);
        QCOMPARE(lines[0].indented, indented);
        QCOMPARE(runs(lines[0].spans), rest);
    }

    void citedMessagesTakeTheNeighbours_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QList<int>>("expected");
        // A citation brings up to two messages from either side, cut at the ends of the excerpt:
        // number 1 of three gives 1, 2 and 3.
        QTest::newRow("first of three") << 3 << "vu [#1]" << QList<int>{1, 2, 3};
        QTest::newRow("second and third once") << 3 << "[#2, #3]" << QList<int>{1, 2, 3};
        // Number 8 of nine covers 6 to 9, as there is no 10, and number 2 covers 1 to 4, as there
        // is no 0. The group of the citation that comes first in the answer stays first.
        QTest::newRow("order of first citation") << 9 << "[#8] puis [#2]" << QList<int>{6, 7, 8, 9, 1, 2, 3, 4};
        // Citations are taken from the parsed runs, so one that stayed text inside bold selects no
        // message.
        QTest::newRow("bold citation gives nothing") << 3 << "**[#2]**" << QList<int>{};
        QTest::newRow("unknown number") << 3 << "[#40]" << QList<int>{};
    }

    void citedMessagesTakeTheNeighbours()
    {
        QFETCH(int, size);
        QFETCH(QString, answer);
        QFETCH(QList<int>, expected);
        const CitedMessages cited = citedOf(answer, excerpt(size));
        QCOMPARE(numbers(cited), expected);
        // Each number must still carry its own message: the excerpt gave number 7 the text m7.
        for (const auto& [n, m] : cited)
            QCOMPARE(m.text.value_or(QString()), QStringLiteral("m%1").arg(n));
    }

    void labelsShowTheDateOrAStruckNumber()
    {
        // Three cases follow from this table: 12 is known and dated, 13 is known but undated, and
        // 15 is not there at all.
        const CitedMessages cited = {{12, message(QStringLiteral("2024-03-05 14:22:00"), QStringLiteral("x"))},
                                     {13, message(QString(), QStringLiteral("undated"))}};
        const QString dated = citationLabel(cite(12), cited);
        QVERIFY2(dated.startsWith(u' ') && dated.endsWith(u' '), qPrintable(dated));
        QVERIFY2(dated.contains(QStringLiteral("14:22")) && dated.contains(QStringLiteral("3/5/2024")), qPrintable(dated));
        // A known message without a date falls back to its number, so its label looks the same as
        // that of an unknown one.
        QCOMPARE(citationLabel(cite(13), cited), QStringLiteral(" #13 "));
        QCOMPARE(citationLabel(cite(15), cited), QStringLiteral(" #15 "));
        QCOMPARE(citationLabel(cite(2147483648), cited), QStringLiteral(" #2147483648 "));

        int clicked = 0;
        // The third number is 4294967296 + 12. Cut to 32 bits it would become 12 and link to a
        // message the answer never cited, so it has to stay unknown.
        AnswerView view(QStringLiteral("Voir [#12, #15, #4294967308, #99999999999999999999]"), cited, [&](int n) { clicked = n; });
        QVERIFY(view.document()->toPlainText().startsWith(QStringLiteral("Voir ")));
        QStringList anchors;
        QStringList struck;
        for (QTextBlock b = view.document()->begin(); b != view.document()->end(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                if (it.fragment().charFormat().isAnchor())
                    anchors << it.fragment().charFormat().anchorHref();
                if (it.fragment().charFormat().fontStrikeOut())
                    struck << it.fragment().text();
            }
        }
        // One label may be spread over several fragments with the same link, so repeats are
        // dropped before comparing.
        anchors.removeDuplicates();
        QCOMPARE(anchors, QStringList{QStringLiteral("cite:12")});
        // Unknown numbers are struck through as written, however long.
        QCOMPARE(struck.join(QString()), QStringLiteral(" #15  #4294967308  #99999999999999999999 "));
        // A click on a number outside the cited messages must not reach the callback, so clicked
        // keeps its 0.
        view.clickCitation(15);
        QCOMPARE(clicked, 0);
        view.clickCitation(12);
        QCOMPARE(clicked, 12);
    }

    // An answer shows no more labels than an excerpt has messages; the groups past them stay their
    // text, one plain run with what surrounds them, bold runs still bold.
    void citationLabelsAreBounded()
    {
        const qsizetype labels = kMaxCitationLabels;
        // The heading uses one label and the item labels - 2, which leaves exactly one for the
        // last line. Its first [#1] takes that one, and the groups after it stay text.
        const QString answer = QStringLiteral("# Vu [#1]\n- ") + QStringLiteral("[#1]").repeated(labels - 2)
            + QStringLiteral("\n[#1] [#1, #2] puis **[#3]** et [#4]");
        const std::vector<AnswerLine> lines = answerLines(answer);
        QCOMPARE(lines.size(), std::size_t(3));
        qsizetype cites = 0;
        for (const AnswerLine& line : lines)
            for (const AnswerSpan& span : line.spans)
                cites += span.kind == Kind::Cite;
        QCOMPARE(cites, labels);
        // The limit counts over the whole answer and not per line. The bold run keeps its format
        // after the limit is reached.
        QCOMPARE(runs(lines[2].spans), QStringLiteral("{1} [#1, #2] puis *[#3]* et [#4]"));

        const std::vector<AnswerSpan> one = answerSpans(QStringLiteral("[#1]").repeated(labels + 3) + u'.');
        // Of labels + 3 citations the last three stay text and join the full stop in a single
        // plain span, which gives labels + 1 spans in all.
        QCOMPARE(one.size(), std::size_t(labels + 1));
        QCOMPARE(runs({one.back()}), QStringLiteral("[#1][#1][#1]."));

        const CitedMessages cited = {{1, message(QStringLiteral("2024-03-05 14:22:00"), QStringLiteral("x"))}};
        const QString html = answerHtml(answer, cited, {});
        // Message 1 is dated and cited throughout, so each label becomes a link and counting links
        // counts labels.
        QCOMPARE(html.count(QStringLiteral("href=\"cite:")), labels);
        QVERIFY(html.contains(QStringLiteral("[#1, #2] puis ")));
    }

    // Bidi controls in the server's text stay in their run: an override or isolate left open neither
    // reverses a label's date nor moves the labels; each label reads left to right in its place.
    void labelsStayInOrderPastBidiControls_data()
    {
        QTest::addColumn<QString>("answer");
        // U+202E is the right-to-left override, U+2067 the right-to-left isolate and U+202B the
        // right-to-left embedding. No row holds the character that would close them.
        QTest::newRow("override") << QStringLiteral("Il a dit \u202Equ'il vient [#1] puis [#2] enfin");
        QTest::newRow("isolate") << QStringLiteral("Il a dit \u2067qu'il vient [#1] puis [#2]");
        QTest::newRow("embedding") << QStringLiteral("**Vu \u202B12 fois** [#1] et [#2]");
        // Two overrides are open here, so ending just one of them would still leave the labels
        // reversed.
        QTest::newRow("item") << QStringLiteral("- \u202E\u202Edeux [#1], [#2]");
    }
    void labelsStayInOrderPastBidiControls()
    {
        QFETCH(QString, answer);
        const CitedMessages cited = {{1, message(QStringLiteral("2024-08-20 17:01:00"), QStringLiteral("x"))},
                                     {2, message(QStringLiteral("2024-08-21 09:30:00"), QStringLiteral("y"))}};
        AnswerView view(answer, cited, {}, 600);
        view.resize(600, 200);
        // The blanks around a label are trimmed, since the checks below measure only its visible
        // characters.
        QStringList labels{citationLabel(cite(1), cited).trimmed(), citationLabel(cite(2), cited).trimmed()};
        QCOMPARE(labels[0], QStringLiteral("8/20/2024 17:01"));
        QList<qreal> starts;
        for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
            const QTextLayout* layout = b.layout();
            for (const QString& label : labels) {
                const int at = int(b.text().indexOf(label));
                if (at < 0)
                    continue;
                // Gives the horizontal position of the cursor before character k. Within a label
                // it must grow with every step; a reversed date would make it shrink.
                auto x = [&](int k) { return layout->lineForTextPosition(k).cursorToX(k); };
                for (int k = at; k < at + int(label.size()); ++k)
                    QVERIFY2(x(k) < x(k + 1), qPrintable(QStringLiteral("%1 at %2: %3 >= %4").arg(label).arg(k - at).arg(x(k)).arg(x(k + 1))));
                starts << x(at);
            }
        }
        // Both labels must have been found. Otherwise the loop above could pass without measuring
        // anything.
        QCOMPARE(starts.size(), 2);
        // Positions are compared across the line only, so both labels have to sit on one line. A
        // view narrow enough to wrap between them would break this check.
        QVERIFY2(starts[0] < starts[1], qPrintable(QStringLiteral("%1 %2").arg(starts[0]).arg(starts[1])));
    }

    // A run without a blank wraps anywhere, in paragraphs of bounded length, and reads back whole.
    void longRunsReadBackWhole()
    {
        const QString run = QStringLiteral("ab\U0001F600c").repeated(3000);  // surrogate pairs throughout
        const QString text = QStringLiteral("Début ") + run + QStringLiteral("\nfin **") + run.left(500) + QStringLiteral("**");
        AnswerView view(text, {}, {});
        // The answer has only two lines, so more than four blocks show that the long run was
        // split.
        QVERIFY(view.document()->blockCount() > 4);
        // The breaks put into long runs are taken out again, so what remains must equal the answer
        // without its bold marks.
        const QString shown = withoutRunBreaks(view.document()->toPlainText());
        QCOMPARE(shown, QStringLiteral("Début ") + run + QStringLiteral("\nfin ") + run.left(500));
        // The run is 15000 UTF-16 units long, five for each repeat because the emoji takes two, so
        // it needs at least four blocks to stay under this bound.
        for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next())
            QVERIFY(b.length() < 4500);
    }

    // Pieces appended one after another give the document of the whole answer: every line kind
    // beside a cut, a long heading and paragraph cut inside, a run without blanks and a surrogate
    // pair at the cut, citation labels counted over all the pieces.
    void piecesMakeTheWholeDocument_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("chars");
        // Says that a piece may end in the middle of a line. Such a cut adds a block, so for those
        // rows only the text and the links are compared, not block count or height.
        QTest::addColumn<bool>("cutInsideLines");
        const QString lines = QStringLiteral("# Titre [#1]\nUne ligne **grasse** [#2, #3].\n\n- un\n- deux [#1]\n  3. trois\nFin.\n");
        QTest::newRow("lines, small pieces") << lines.repeated(20) << 40 << false;
        // Three characters are fewer than the four of [#1], so cutting by length alone would tear
        // citations apart.
        QTest::newRow("lines, a few characters a piece") << lines.repeated(5) << 3 << true;
        QTest::newRow("items between lines") << QStringLiteral("Avant\n") + QStringLiteral("- point\nTexte\nEncore\n").repeated(30) << 20 << false;
        QTest::newRow("long paragraph") << QStringLiteral("mot **gras** ").repeated(400) + QStringLiteral("\nsuite") << 300 << true;
        QTest::newRow("long heading") << QStringLiteral("# ") + QStringLiteral("titre ").repeated(300) << 250 << true;
        QTest::newRow("run without blanks") << QStringLiteral("x\U0001F600").repeated(5000) << 999 << true;
    }

    void piecesMakeTheWholeDocument()
    {
        QFETCH(QString, text);
        QFETCH(int, chars);
        QFETCH(bool, cutInsideLines);
        const CitedMessages cited = {{1, message(QStringLiteral("2024-03-05 14:22:00"), QStringLiteral("x"))},
                                     {2, message(QStringLiteral("2024-03-06 09:00:00"), QStringLiteral("y"))}};
        const AnswerColors colors{Qt::black, Qt::blue, Qt::cyan, Qt::gray};
        QTextDocument whole;
        whole.setDocumentMargin(0);
        // With the largest int as piece size the first piece is the whole answer. The reference is
        // thus built by the same code as the pieces.
        whole.setHtml(AnswerPieces(text, cited, colors, std::numeric_limits<int>::max()).next());
        QTextDocument pieced;
        pieced.setDocumentMargin(0);
        AnswerPieces pieces(text, cited, colors, chars);
        // The first piece sets the document directly. Adding it like the others would leave an
        // empty block at the top.
        pieced.setHtml(pieces.next());
        int count = 1;
        while (!pieces.atEnd()) {
            QTextDocument piece;
            piece.setDocumentMargin(0);
            piece.setHtml(pieces.next());
            QTextCursor cursor(&pieced);
            cursor.movePosition(QTextCursor::End);
            // insertFragment continues in the block where the cursor stands. Without a new block,
            // carrying the format of the piece's first one, that first line would run on from the
            // last line already there.
            cursor.insertBlock(piece.begin().blockFormat(), piece.begin().charFormat());
            cursor.insertFragment(QTextDocumentFragment(&piece));
            // Ends the test if the pieces never reach their end.
            QVERIFY(++count < 100000);
        }
        // A row that came out in one or two pieces would hardly test the joining.
        QVERIFY2(count > 2, qPrintable(QString::number(count)));
        QCOMPARE(withoutRunBreaks(pieced.toPlainText()), withoutRunBreaks(whole.toPlainText()));
        // Lists the link of each fragment in document order, repeats included, so a lost, added or
        // moved label shows up.
        auto anchors = [](const QTextDocument& doc) {
            QStringList out;
            for (const QTextCharFormat& f : formats(doc))
                if (f.isAnchor())
                    out << f.anchorHref();
            return out;
        };
        QCOMPARE(anchors(pieced), anchors(whole));
        if (!cutInsideLines) {
            QCOMPARE(pieced.blockCount(), whole.blockCount());
            // Heights can be compared only at the same width. Equal heights also show that margins
            // and fonts survived the joining, which the text alone would not tell.
            whole.setTextWidth(300);
            pieced.setTextWidth(300);
            QCOMPARE(pieced.size().height(), whole.size().height());
        }
    }

    // A long answer comes into its view a piece at a time, each on a turn of the event loop, and
    // then reads back whole, as high as its text laid out at once.
    void aLongAnswerComesInPieces()
    {
        // One round is 63 characters, so 4000 of them make 252000.
        const QString text = QStringLiteral("# Partie\nMarie viendra **samedi** avec les enfants.\n- un point\n").repeated(4000);
        QVERIFY(text.size() > 200000);
        AnswerView view(text, {}, {}, 500);
        // No turn of the event loop has run since the constructor, so the view holds just its
        // first piece, well under the full length.
        QVERIFY(!view.isFilled());
        QVERIFY(view.document()->characterCount() < 70000);
        // Connecting after construction is early enough, because the remaining pieces arrive only
        // once the event loop runs.
        QSignalSpy filled(&view, &AnswerView::filled);
        QTRY_VERIFY_WITH_TIMEOUT(view.isFilled(), 60000);
        QCOMPARE(filled.count(), 1);
        const AppColors& c = Theme::instance().colors();
        QTextDocument whole;
        whole.setDocumentMargin(0);
        // Font and style sheet have to be set before setHtml: a default style sheet applies only
        // to HTML set after it. The heights compared at the end depend on both.
        whole.setDefaultFont(view.document()->defaultFont());
        whole.setDefaultStyleSheet(view.document()->defaultStyleSheet());
        whole.setHtml(AnswerPieces(text, {}, {c.textPrimary, c.accent, c.accentSoft, c.textTertiary},
                                   std::numeric_limits<int>::max())
                          .next());
        QCOMPARE(withoutRunBreaks(view.document()->toPlainText()), withoutRunBreaks(whole.toPlainText()));
        // The pieces must join as blocks directly under the root, with no frame left around any of
        // them.
        QCOMPARE(view.document()->rootFrame()->childFrames().size(), 0);
        whole.setTextWidth(view.document()->textWidth());
        // The view asks for the document's height rounded up, plus two pixels: a height of 100.2
        // would give 101 + 2 = 103.
        QCOMPARE(view.heightForWidth(int(view.document()->textWidth())), int(std::ceil(whole.size().height())) + 2);
    }

    // A long answer given another width comes again in pieces at that width, rather than being
    // laid out again whole at once, and reads back whole as before.
    void aLongAnswerComesAgainInPiecesAtANewWidth()
    {
        const QString text = QStringLiteral("# Partie\nMarie viendra **samedi** avec les enfants.\n- un point\n").repeated(4000);
        AnswerView view(text, {}, {}, 500);
        view.resize(500, 400);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(view.isFilled(), 60000);
        const QString whole = view.document()->toPlainText();
        // The laid-out document is freed a piece per turn, not at once, and not kept.
        const QPointer<QTextDocument> old = view.document();
        // The QPointer above turns null once the document is deleted, so the test can follow it
        // without owning it.
        const int oldChars = old->characterCount();
        // A visible widget handles its resize at once, so the checks that follow see the state
        // before any turn of the event loop.
        view.resize(420, 400);
        QVERIFY(view.document() != old);
        QVERIFY(old);
        // One piece of the old document is gone already, yet more than half is left, so the
        // freeing has begun but was not done in one go.
        QVERIFY(old->characterCount() < oldChars);
        QVERIFY(old->characterCount() > oldChars / 2);
        QVERIFY(!view.isFilled());
        QVERIFY(view.document()->characterCount() < 70000);
        // The text is laid out to the viewport, which can be narrower than the widget itself.
        QCOMPARE(int(view.document()->textWidth()), view.viewport()->width());
        QTRY_VERIFY_WITH_TIMEOUT(view.isFilled(), 60000);
        QCOMPARE(view.document()->toPlainText(), whole);
        QTRY_VERIFY_WITH_TIMEOUT(!old, 60000);
        // A short one is laid out again at once.
        AnswerView shortView(QStringLiteral("Marie viendra samedi."), {}, {}, 500);
        shortView.resize(500, 100);
        shortView.show();
        shortView.resize(420, 100);
        // No event loop turn was given since the resize, so being filled here means the text was
        // laid out within the call.
        QVERIFY(shortView.isFilled());
    }

    // The server's text never becomes markup: tags show as text, nothing loads, no other link exists.
    void hostileMarkupShowsAsText()
    {
        // Puts tags into each kind of line: heading, item, paragraph and bold. The %1 would be
        // replaced if the text were ever used as a pattern for QString::arg.
        const QString hostile = QStringLiteral(
            "# <img src=file:///etc/passwd>\n"
            "- <a href=\"https://evil.example/\">click</a>\n"
            "<script>alert(1)</script> & <b>bold?</b>\n"
            "**<i>x</i>** 100%1 [#1]");
        const CitedMessages cited = {{1, message(QStringLiteral("2024-03-05 14:22:00"), QStringLiteral("x"))}};
        AnswerView view(hostile, cited, {});
        const QString shown = view.document()->toPlainText();
        for (const char* literal : {"<img src=file:///etc/passwd>", "<a href=\"https://evil.example/\">click</a>",
                                    "<script>alert(1)</script> & <b>bold?</b>", "<i>x</i>", "100%1"})
            QVERIFY2(shown.contains(QString::fromUtf8(literal)), literal);
        // A tag that was read as markup would leave a trace in the formats: an image, a foreign
        // link or italics. The one link allowed is the citation's own.
        for (const QTextCharFormat& f : formats(*view.document())) {
            QVERIFY(!f.isImageFormat());
            if (f.isAnchor())
                QCOMPARE(f.anchorHref(), QStringLiteral("cite:1"));
            QVERIFY(!f.fontItalic());
        }
        // The HTML is checked as well as the document made from it, so the tag must already be
        // escaped before Qt parses the text.
        QVERIFY(!answerHtml(hostile, cited, {}).contains(QStringLiteral("<script")));
    }
};

QTEST_MAIN(TestAnswerView)
#include "tst_answer_view.moc"
