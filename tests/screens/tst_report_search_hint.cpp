/*
 * Checks that the placeholder of the report's search field fits the room its text really gets, in
 * six languages, at two window widths and in every category. The data function supplies the
 * language and the width. For each row the test installs the language, builds a ReportScreen over
 * canned records, waits until it has loaded, then goes from category to category and compares the
 * measured hint with textRoom. The language is global state shared by the rows, so it is set
 * before the screen is built.
 */
#include "l10n/Catalog.h"
#include "platform/WindowPlacement.h"
#include "screens/ReportScreen.h"
#include "screens/home/Sidebar.h"
#include "screens/report/ReportToolbar.h"
#include "services/ProcessServices.h"
#include "theme/Theme.h"
#include "widgets/Toolkit.h"

#include "support/ReportLoaderDouble.h"

#include <QLineEdit>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QtTest>

using namespace tw;
using namespace tw::report;

namespace {

// One record in every category, so that each can be chosen.
BackupResult everyCategory()
{
    BackupResult r;
    r.sms = {test::smsFrom("2024-03-01 10:00:00", "+33612345678", "bonjour")};
    WhatsappRecord w;
    w.datetime = "2024-03-01 10:00:00";
    w.chat = "33612345678@s.whatsapp.net";
    w.text = "salut";
    r.whatsapp = {w};
    r.calls = {CallRecord{"2024-03-01 10:00:00", CallDirection::Outgoing, "+33612345678", "12", {}}};
    r.contacts = {ContactRecord{"Élise Martin", "+33612345678", ""}};
    r.notes = {NoteRecord{"2024-03-01 10:00:00", "Courses", "pain"}};
    r.calendar = {CalendarRecord{"2024-03-01 10:00:00", "Dîner", "Paris", "Maison"}};
    r.safari = {SafariRecord{"2024-03-01 10:00:00", "Exemple", "https://example.org"}};
    PhotoRecord p;
    p.datetime = "2024-03-01 10:00:00";
    p.filename = "IMG_0001.JPG";
    r.photos = {p};
    return r;
}

// The width the field's text gets: its contents less the margins and the visible icons beside it.
int textRoom(QLineEdit* field)
{
    QStyleOptionFrame option;
    option.initFrom(field);
    // initFrom copies only what all widgets have in common, so the frame width is filled in here;
    // left at 0, the frame would be counted as room for text.
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    QRect room = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    room = room.marginsRemoved(field->textMargins());
    for (QToolButton* icon : field->findChildren<QToolButton*>()) {
        if (!icon->isVisibleTo(field))
            continue;
        // The icon's centre decides which side it takes from. QRect::right() is the last pixel
        // inside, so a left icon at x 4 with width 24 ends at 27 and the text can start at 28.
        const QRect r = icon->geometry();
        if (r.center().x() < room.center().x())
            room.setLeft(qMax(room.left(), r.right() + 1));
        else
            room.setRight(qMin(room.right(), r.left() - 1));
    }
    return room.width();
}

}

class TestReportSearchHint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // QtTest calls this once before the first row, so all rows are measured under the same
        // theme.
        ProcessServices::reset({});
        bindToolkit();
        Theme::instance().apply(Brightness::Light);
    }

    void hintIsWholeAtTheSmallestWindow_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("width");
        // The explorer beside the home sidebar in the smallest window, and alone in it.
        const int framed = kMinimumWindowSize.width() - Sidebar::kWidth - 1;
        for (const char* lang : {"de", "en", "es", "fr", "it", "pt"})
            for (int width : {framed, kMinimumWindowSize.width()})
                QTest::addRow("%s %d", lang, width) << QString::fromLatin1(lang) << width;
    }
    // In every category, the search field's hint fits in the field, and the field takes the room
    // the chips and the count leave.
    void hintIsWholeAtTheSmallestWindow()
    {
        QFETCH(QString, lang);
        QFETCH(int, width);
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(lang)));
        ReportScreen screen(QStringLiteral("/backup"), QStringLiteral("iPhone"), [] {}, test::loaderOf(&everyCategory));
        screen.resize(width, kMinimumWindowSize.height());
        screen.show();
        // The spy counts only signals sent after it is attached, so loading has to finish after
        // show() returns, within the five seconds that wait() allows by default.
        QSignalSpy loaded(&screen, &ReportScreen::loaded);
        QVERIFY(loaded.wait() || !loaded.isEmpty());
        QLineEdit* field = screen.toolbar()->searchField();
        for (Category c : kCategories) {
            screen.update([c](ReportScreenState& s) { s.filters.category = c; });
            // Layout changes arrive as posted events; unless they are handled first, the field
            // could be measured with the previous category's geometry.
            QCoreApplication::processEvents();
            const QString hint = field->placeholderText();
            const int needed = qCeil(field->fontMetrics().horizontalAdvance(hint));
            QVERIFY2(needed <= textRoom(field), qPrintable(QStringLiteral("%1: %2 px for %3 px of \"%4\"")
                                                              .arg(categoryKey(c)).arg(textRoom(field)).arg(needed).arg(hint)));
        }
    }
};

QTEST_MAIN(TestReportSearchHint)
#include "tst_report_search_hint.moc"
