// The assistant's and the evidence builder's dialogs at small window sizes and with long texts:
// nothing they must show is cut off or pushed out sideways.
#include "assistant/AiHistory.h"
#include "assistant/AssistantService.h"
#include "l10n/Catalog.h"
#include "services/ProcessServices.h"
#include "screens/assistant/AssistantDialog.h"
#include "screens/assistant/HistoryDialog.h"
#include "screens/evidence/EvidenceBuilder.h"
#include "screens/evidence/EvidenceReviewPage.h"
#include "screens/evidence/EvidenceSetupPage.h"
#include "widgets/ProgressRing.h"
#include "support/EvidenceFixtures.h"
#include "support/HttpDouble.h"
#include "theme/Theme.h"
#include "widgets/OverlayHost.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStyleOptionFrame>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace tw;

namespace {

// A path of its own, so clearing it in cleanup leaves the entries of other backups alone.
const QString kBackup = QStringLiteral("/backups/layout");

// Whether the widget lies whole inside `area` (both in their window's coordinates).
bool inside(const QWidget* widget, const QWidget* area)
{
    // Both rectangles are moved into window coordinates first, because widgets with different
    // parents cannot be compared directly. Both have to be in the same window. A hidden widget
    // counts as not inside, whatever its place.
    const QRect r(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    const QRect a(area->mapTo(area->window(), QPoint(0, 0)), area->size());
    return widget->isVisible() && a.contains(r);
}

}

class TestAssistantLayout : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;
    std::unique_ptr<test::HttpDouble> _server;
    std::unique_ptr<QWidget> _surface;
    OverlayHost* _host = nullptr;
    test::EvidenceRows _rows;

    // Makes a new window for each test, since the sizes differ, and waits until it is on screen,
    // so that the layouts measured are real ones. A check that fails here leaves only this helper:
    // the calling test still goes on.
    void open(QSize size)
    {
        _surface = std::make_unique<QWidget>();
        _surface->resize(size);
        _host = new OverlayHost(_surface.get());
        _surface->show();
        QVERIFY(QTest::qWaitForWindowExposed(_surface.get()));
    }

    // The capture callback reports an empty result at once, so a run does not wait for pictures.
    // The key "sms|c1" is the kind and id of the source the tests build; notesHintIsWhole passes
    // no source at all.
    EvidenceBuilder* builder(std::vector<evidence::EvidenceSource> sources)
    {
        auto* b = new EvidenceBuilder(
            std::move(sources), {"sms|c1"}, [](const auto&, const auto*, EvidenceBuilder::CaptureDone done) { done({}); },
            [](const QString&) {});
        b->setOverlay(_host->open(b, EvidenceBuilder::overlayOptions()));
        return b;
    }

    bool settle()
    {
        // Layouts are redone by posted events, so sizes read right after a change may be the old
        // ones. It returns true just so that it can stand in a QVERIFY.
        QTest::qWait(30);
        return true;
    }

private slots:
    void initTestCase()
    {
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("fr"))));
        Theme::instance().apply(Brightness::Light);
        // Code that looks up APPDATA in this process finds the temporary folder instead of the
        // user's own.
        qputenv("APPDATA", _dir.path().toUtf8());
    }

    void init()
    {
        _server = std::make_unique<test::HttpDouble>();
        ProcessServices::reset({.preferenceFile = _dir.filePath(QStringLiteral("prefs.json")), .serverBase = _server->baseUrl()});
    }

    void cleanup()
    {
        // Some tests switch the language, and the others count on French, so it is set again after
        // each one.
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("fr"))));
        // The window goes first and takes its dialogs with it, so they are gone before the server
        // and the services they work with.
        _surface.reset();
        _server.reset();
        ProcessServices::reset();
        assistant::AiHistory::clear(kBackup);
    }

    void historyDetailFitsSmallWindows_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("900x600") << QSize(900, 600);
        QTest::newRow("800x600") << QSize(800, 600);
    }

    void historyDetailFitsSmallWindows()
    {
        QFETCH(QSize, size);
        // The long hyphenated name, the long question and the scope in French are there to push
        // the detail wider than its column.
        assistant::AiHistoryEntry entry = assistant::AiHistoryEntry::stampedNow();
        entry.convoKey = QStringLiteral("k");
        entry.convoTitle = QStringLiteral("Marie-Hélène Dupont-Lefèvre");
        entry.question = QStringLiteral("Quelles dates de rendez-vous a-t-elle proposées pour les vacances, et pourquoi ?");
        entry.answer = QStringLiteral("Elle a proposé le 3 mai puis le 10 mai.");
        entry.scope = QStringLiteral("2 400 messages analysés · Recherche : vacances");
        assistant::AiHistory::add(kBackup, entry);
        open(size);
        auto* dialog = assistant::HistoryDialog::open(_host, kBackup, {});
        QTRY_VERIFY(!dialog->loading());
        QVERIFY(settle());
        auto* detail = qobject_cast<QScrollArea*>(dialog->detail());
        QVERIFY(detail);
        // A content wider than the viewport would make the column scroll sideways and could hide
        // the end of its buttons.
        QVERIFY2(detail->widget()->width() <= detail->viewport()->width(), "the detail is wider than its column");
        QVERIFY(inside(dialog->openButton(), detail->viewport()));
        QVERIFY(inside(dialog->deleteButton(), detail->viewport()));
        // The viewport could itself reach beyond the dialog, so lying inside the viewport is not
        // enough.
        QVERIFY(inside(dialog->openButton(), dialog));
    }

    void evidenceSetupFitsInFrench()
    {
        open(QSize(1280, 800));
        std::vector<evidence::EvidenceSource> sources{{"sms", "c1", "Marie Dupont", {}}};
        sources[0].messages = {_rows.addSms("2024-05-01 09:00:00", "PREUVE")};
        EvidenceBuilder* b = builder(std::move(sources));
        b->setupPage()->goalField()->setPlainText(QStringLiteral("menaces"));
        QVERIFY(settle());
        auto* scroll = b->setupPage()->findChild<QScrollArea*>(QStringLiteral("evidenceWhatScroll"));
        QVERIFY(scroll);
        QVERIFY2(scroll->widget()->width() <= scroll->viewport()->width(), "the right column scrolls sideways");
        auto* counter = b->setupPage()->findChild<QLabel*>(QStringLiteral("evidenceGoalCounter"));
        QVERIFY(counter);
        // The limit may be written with or without a separator between the thousands, so both
        // forms are accepted.
        QVERIFY(counter->text().endsWith(QStringLiteral("1500")) || counter->text().contains(QStringLiteral("1 500")));
        // A label narrower than its size hint would cut its text, even if its rectangle lies
        // wholly in view.
        QVERIFY(counter->width() >= counter->sizeHint().width());
        QVERIFY(inside(counter, scroll->viewport()));
        for (int i = 1; i <= 8; ++i)
            QVERIFY(inside(b->setupPage()->findChild<QPushButton*>(QStringLiteral("evidenceTheme%1").arg(i)), scroll->viewport()));
    }

    void evidenceStatesShowWhole()
    {
        open(QSize(900, 600));
        std::vector<evidence::EvidenceSource> sources{{"sms", "c1", "Marie Dupont", {}}};
        sources[0].messages = {_rows.addSms("2024-05-02 09:00:00", "PREUVE court")};
        // Unbroken texts, enough of them that the list also needs its vertical scroll bar.
        for (int day = 3; day <= 8; ++day)
            sources[0].messages.push_back(
                _rows.addSms(QStringLiteral("2024-05-0%1 09:00:00").arg(day), "PREUVE" + QString(3000, u'x')));
        EvidenceBuilder* b = builder(std::move(sources));
        // The waiting view turns a spinner, not a bar.
        QVERIFY(b->findChild<report::ProgressRing*>(QStringLiteral("evidenceSpinner")));
        QVERIFY(!b->findChild<QProgressBar*>());

        // A long text without a blank wraps inside the review list.
        b->state().setGoal(QStringLiteral("menaces"));
        b->run();
        QVERIFY(QTest::qWaitFor([&] { return b->state().step == evidence::EvidenceStep::Review; }, 10000));
        QVERIFY(settle());
        QListView* list = b->reviewPage()->list();
        // Checked first because a vertical bar takes width from the rows: the check for sideways
        // scrolling means most when that bar is there.
        QVERIFY(list->verticalScrollBar()->maximum() > 0);
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
        for (int row = 0; row < list->model()->rowCount(); ++row)
            QVERIFY(list->visualRect(list->model()->index(row, 0)).right() <= list->viewport()->width());

    }

    void notesHintIsWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("lang");
        // Two sizes by six languages make twelve rows, named like "de 900x600", so a failure tells
        // which text is too long and where.
        for (const QSize size : {QSize(900, 600), QSize(1280, 800)})
            for (const char* lang : {"de", "en", "es", "fr", "it", "pt"})
                QTest::addRow("%s %dx%d", lang, size.width(), size.height()) << size << QString::fromLatin1(lang);
    }

    void notesHintIsWhole()
    {
        QFETCH(QSize, size);
        QFETCH(QString, lang);
        // Set before the builder is made, so that its labels are created in the language of the
        // row.
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(lang)));
        open(size);
        EvidenceBuilder* b = builder({});
        // The last step is set by hand instead of going through a run: no file is written at this
        // path, and refresh() brings up the page for the state.
        b->state().savedPath = _dir.filePath(QStringLiteral("preuves.pdf"));
        b->state().step = evidence::EvidenceStep::Done;
        b->refresh();
        QVERIFY(settle());
        auto* hint = b->findChild<QLabel*>(QStringLiteral("evidenceNotesHint"));
        QVERIFY(hint && hint->isVisible());
        // Measures the text as it wraps in the width the label really has; 10000 is just a height
        // that sets no limit. If it fitted one line, the check on the height would prove nothing,
        // so that is ruled out first.
        const QRect room = hint->contentsRect();
        const QRect text = hint->fontMetrics().boundingRect(QRect(0, 0, room.width(), 10000),
                                                            Qt::TextWordWrap | Qt::AlignHCenter, hint->text());
        QVERIFY2(text.height() > hint->fontMetrics().lineSpacing(), "the hint fits one line: the case is not shown");
        QVERIFY2(room.height() >= text.height(), qPrintable(QStringLiteral("%1 < %2").arg(room.height()).arg(text.height())));
        QVERIFY(room.width() >= text.width());
    }

    void noResultsKeepsItsTextTogether()
    {
        open(QSize(1280, 800));
        // A valid reply without items still leads to the review step, which then has to say that
        // nothing was found.
        _server->enqueue("/api/ai/evidence", test::HttpBehaviour::reply(200, "{\"items\":[]}"));
        std::vector<evidence::EvidenceSource> sources{{"sms", "c1", "Marie Dupont", {}}};
        sources[0].messages = {_rows.addSms("2024-05-01 09:00:00", "rien")};
        EvidenceBuilder* b = builder(std::move(sources));
        b->state().setGoal(QStringLiteral("menaces"));
        b->run();
        QVERIFY(QTest::qWaitFor([&] { return b->state().step == evidence::EvidenceStep::Review; }, 10000));
        QVERIFY(settle());
        QList<QLabel*> labels;
        // Direct children share one parent, so their y values can be compared with each other.
        // Hidden and empty labels would take a place in the list without being seen.
        for (QLabel* label : b->reviewPage()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            if (label->isVisible() && !label->text().isEmpty())
                labels << label;
        QVERIFY(labels.size() >= 2);
        // Sorted by position because findChildren does not promise the order on screen; the first
        // is then the heading and the second its text.
        std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
        QLabel* heading = labels[0];
        QLabel* text = labels[1];
        QCOMPARE(heading->text(), l10n::tr().evidenceResults(0));
        QVERIFY2(text->y() - heading->geometry().bottom() < 30, "the heading and its text are far apart");
        // One block in the middle of the page, above the buttons.
        for (QLabel* label : {heading, text})
            QVERIFY2(label->alignment() & Qt::AlignHCenter, qPrintable(label->text()));
        auto* back = b->reviewPage()->findChild<QPushButton*>(QStringLiteral("evidenceBack"));
        QVERIFY(back);
        const int above = heading->y();
        const int below = back->y() - text->geometry().bottom();
        // Compares the space above the heading with the space between the text and the button: 200
        // above and 230 below pass, 200 and 245 do not.
        QVERIFY2(std::abs(above - below) < 40, qPrintable(QStringLiteral("%1 above, %2 below").arg(above).arg(below)));
    }

    // The theme field of a review row shows its whole text while it is edited, at the smallest window.
    void themeFieldIsWholeWhileEdited_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("fr") << "fr";
        QTest::newRow("de") << "de";
    }

    void themeFieldIsWholeWhileEdited()
    {
        QFETCH(QString, language);
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(language)));
        open(QSize(900, 600));
        // Read after the language is set, because the reply sends this very text back as the theme
        // and the field must show it unchanged.
        const QString theme = l10n::tr().evidenceThemeVisits();
        _server->enqueue("/api/ai/evidence",
                         test::HttpBehaviour::reply(200, QStringLiteral("{\"items\":[{\"id\":1,\"theme\":\"%1\",\"why\":\"x\"}]}")
                                                             .arg(theme)
                                                             .toUtf8()));
        std::vector<evidence::EvidenceSource> sources{{"sms", "c1", "Marie Dupont", {}}};
        sources[0].messages = {_rows.addSms("2024-05-01 09:00:00", "Tu ne verras pas les enfants")};
        EvidenceBuilder* b = builder(std::move(sources));
        b->state().setGoal(QStringLiteral("visites"));
        b->run();
        QVERIFY(QTest::qWaitFor([&] { return b->state().step == evidence::EvidenceStep::Review; }, 10000));
        QVERIFY(settle());
        QListView* list = b->reviewPage()->list();
        // Opens the row's editor as a user's edit would. The field does not exist before this
        // call, so it is looked up afterwards.
        list->edit(list->model()->index(0, 0));
        QVERIFY(settle());
        auto* edit = list->findChild<QLineEdit*>(QStringLiteral("evidenceThemeEdit"));
        QVERIFY(edit && edit->isVisible());
        QCOMPARE(edit->text(), theme);
        // The room the field leaves its text holds a whole line of its font, and the field lies
        // inside its row.
        QStyleOptionFrame option;
        // Describes the frame the way a line edit does to its style, so that the style can tell
        // which part is left for the text once frame and margins are taken off.
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        const QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        const int line = edit->fontMetrics().height();
        QVERIFY2(room.height() >= line, qPrintable(QStringLiteral("%1 < %2").arg(room.height()).arg(line)));
        QVERIFY2(edit->height() >= edit->sizeHint().height(),
                 qPrintable(QStringLiteral("%1 < %2").arg(edit->height()).arg(edit->sizeHint().height())));
        // Both rectangles are in the coordinates of the list's viewport, which is the parent of
        // the editor, so they need no conversion.
        QVERIFY(list->visualRect(list->model()->index(0, 0)).contains(edit->geometry()));
    }

    void questionHintIsWhole()
    {
        open(QSize(800, 600));
        assistant::AssistantInputs in;
        in.backupPath = kBackup;
        in.kind = QStringLiteral("sms");
        in.convoKey = QStringLiteral("k");
        in.convoTitle = QStringLiteral("Marie");
        in.payload = assistant::AssistantService::prepare(
            {{QStringLiteral("2024-05-03 09:00:00"), MessageDirection::Received, in.convoKey, in.convoTitle,
              QStringLiteral("Bonjour")}},
            in.convoKey, in.convoTitle);
        in.total = 1;
        auto* dialog = assistant::AssistantDialog::open(_host, std::move(in));
        QVERIFY(settle());
        QPlainTextEdit* field = dialog->input();
        const QFontMetrics m(field->font());
        // The height the placeholder needs when it wraps at the field's present width. The field
        // must offer at least that, or the last line of the hint is cut; a hint on one line would
        // not test this.
        const int needed = m.boundingRect(QRect(0, 0, field->viewport()->width(), 10000), Qt::TextWordWrap,
                                          field->placeholderText())
                               .height();
        QVERIFY2(needed > m.lineSpacing(), "the hint fits one line: the case is not shown");
        QVERIFY(field->viewport()->height() >= needed);
    }
};

QTEST_MAIN(TestAssistantLayout)
#include "tst_assistant_layout.moc"
