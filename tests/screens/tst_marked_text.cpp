/*
 * Paints each sample twice, once with drawMarkedText() and once with QTextLayout::draw(), and
 * demands that the two images are equal pixel for pixel. The marks come from searchMarks() with
 * the folded query, as ranges of start and length, and both calls get the same laid-out text,
 * origin and ranges. Each sample is compared at a pixel ratio of 1 and of 2.
 */
#include "report/SearchFold.h"
#include "screens/report/BubbleLayout.h"
#include "screens/report/MarkedText.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace tw;
using namespace tw::report;

// A marked text draws exactly as QTextLayout draws it with the marks as its selections.
class TestMarkedText : public QObject {
    Q_OBJECT
private slots:
    void drawsAsTheLayoutWithSelections_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("width");
        QTest::newRow("one mark") << QStringLiteral("Départ dimanche soir") << QStringLiteral("soir") << 300;
        QTest::newRow("a mark on every e") << QStringLiteral("C'est fait, une heure de sommeil en plus")
                                           << QStringLiteral("e") << 300;
        QTest::newRow("marks side by side") << QStringLiteral("eeee eee ee e") << QStringLiteral("e") << 300;
        QTest::newRow("wrapped, marks on each line")
            << QStringLiteral("Pense à reculer ta montre cette nuit, et pense à la reculer encore demain soir")
            << QStringLiteral("re") << 140;
        // The query is 40 letters in a text that wraps at 120, so a single mark has to be split
        // over lines.
        QTest::newRow("a mark across line breaks") << QString(60, QLatin1Char('a')) << QString(40, QLatin1Char('a')) << 120;
        QTest::newRow("lines of their own") << QStringLiteral("merci\nmerci beaucoup\n\nà demain merci")
                                            << QStringLiteral("merci") << 300;
        QTest::newRow("emoji and a mark") << QStringLiteral("une heure de sommeil en plus 😴 ⏰ plus")
                                          << QStringLiteral("plus") << 300;
        QTest::newRow("letter case folded") << QStringLiteral("Café crème au CAFÉ") << QStringLiteral("café") << 300;
        QTest::newRow("right to left in part") << QStringLiteral("مرحبا soir مرحبا soir") << QStringLiteral("soir")
                                               << 300;
        QTest::newRow("the whole text") << QStringLiteral("soir") << QStringLiteral("soir") << 300;
    }

    void drawsAsTheLayoutWithSelections()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(int, width);
        QTextLayout layout(text);
        // The text needs its lines before either call can draw it.
        layoutText(layout, width);
        QList<QTextLayout::FormatRange> marks;
        for (const auto& [start, length] : searchMarks(text, searchFold(query))) {
            QTextLayout::FormatRange mark;
            mark.start = int(start);
            mark.length = int(length);
            mark.format.setBackground(QColor(255, 214, 10));
            mark.format.setForeground(QColor(20, 20, 20));
            marks.append(mark);
        }
        // Without a mark both calls would draw plain text and the comparison would say nothing
        // about marks.
        QVERIFY(!marks.isEmpty());
        auto draw = [&](bool ours, qreal ratio) {
            // The image is made in device pixels: a width of 300 at ratio 2 gives 680 by 400,
            // while the drawing below keeps its layout coordinates.
            QImage image(QSize(width + 40, 200) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setPen(QColor(0, 90, 200));
            // A fractional origin brings out differences in rounding that whole coordinates would
            // hide.
            const QPointF at(10.5, 7.25);
            if (ours)
                drawMarkedText(p, layout, at, marks);
            else
                layout.draw(&p, at, marks);
            return image;
        };
        for (qreal ratio : {1.0, 2.0}) {
            const QImage expected = draw(false, ratio);
            bool marked = false;
            // Looks for one pixel in the exact mark colour, to be sure the reference itself holds
            // a painted mark; the loops end at the first.
            for (int y = 0; y < expected.height() && !marked; ++y)
                for (int x = 0; x < expected.width() && !marked; ++x)
                    marked = expected.pixel(x, y) == qRgb(255, 214, 10);
            QVERIFY(marked);
            QVERIFY2(draw(true, ratio) == expected, qPrintable(QStringLiteral("at pixel ratio %1").arg(ratio)));
        }
    }
};

QTEST_MAIN(TestMarkedText)
#include "tst_marked_text.moc"
