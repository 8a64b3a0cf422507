#include "l10n/Catalog.h"
#include "report/PreparedBackup.h"
#include "screens/report/ThreadMedia.h"
#include "screens/report/ThreadView.h"

#include <QtTest>

using namespace tw;
using namespace tw::report;

class TestThreadView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en")))); }
    void aLongConversationLaysOutEachMessageAsAShortOneWould();
};

// A long conversation is laid out in parts; each message still takes its place after the one
// before it (same day, same sender: no day line, no gap), wherever a part begins.
void TestThreadView::aLongConversationLaysOutEachMessageAsAShortOneWould()
{
    BackupResult r;
    const QDateTime start(QDate(2023, 1, 1), QTime(0, 3));
    const int n = 30'000;
    for (int i = 0; i < n; ++i) {
        SmsRecord m;
        m.datetime = start.addSecs(qint64(i) * 600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        m.direction = (i / 5) % 2 ? MessageDirection::Sent : MessageDirection::Received;
        m.contact = m.handle = QStringLiteral("+33611111111");
        m.text = QStringLiteral("Message %1").arg(i);
        r.sms.push_back(std::move(m));
    }
    const std::unique_ptr<PreparedBackup> data = prepareBackup(std::move(r));
    const ConvoBase& convo = data->sms.convos.front();
    QCOMPARE(qsizetype(convo.rows->size()), qsizetype(n));

    ThreadMedia media;
    ThreadView whole(&media), pair(&media);
    for (ThreadView* view : {&whole, &pair}) {
        view->resize(700, 500);
        view->show();
    }
    whole.setContent({&data->sms, convo.rows, false, false, {}});
    QList<qsizetype> probes;
    for (qsizetype cut : {n / 4, n / 3, n / 2, 2 * n / 3, 3 * n / 4})
        probes << cut - 1 << cut << cut + 1;
    probes << 5 << 144 << n - 1;
    for (qsizetype i : probes) {
        whole.centreOn(i);
        const QRectF inWhole = whole.itemRect(i);
        auto two = std::make_shared<std::vector<qint32>>(convo.rows->begin() + i - 1, convo.rows->begin() + i + 1);
        pair.setContent({&data->sms, two, false, false, {}});
        QVERIFY2(inWhole.height() == pair.itemRect(1).height(), qPrintable(QString::number(i)));
        QVERIFY2(whole.bubbleRect(i).translated(0, -inWhole.top()) == pair.bubbleRect(1).translated(0, -pair.itemRect(1).top()),
                 qPrintable(QString::number(i)));
    }
}

QTEST_MAIN(TestThreadView)
#include "tst_thread_view.moc"
