#include "support/AppRun.h"
#include "support/HttpDouble.h"
#include "support/SecretScan.h"
#include "support/VariantBackup.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace tw::test;

// The real program in the screenshot mode, on a backup whose conversations write their people the
// way people do: the assistant's question and the evidence run send none of them.
class TestMaskCapture : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _home;
    QString _outDir;

    QStringList common(const HttpDouble& server, const QString& name) const
    {
        return {QStringLiteral("ZQ_PAGE=report"), QStringLiteral("ZQ_SNAPSHOT=") + _home.filePath(name + QStringLiteral(".png")),
                QStringLiteral("ZQ_SIZE=1280x800"), QStringLiteral("ZQ_LANG=fr"), QStringLiteral("ZQ_DIR=") + _outDir,
                QStringLiteral("XDG_DATA_HOME=") + _home.filePath(QStringLiteral("data")),
                QStringLiteral("TALLYWICK_SERVER_BASE=") + server.baseUrl()};
    }

    // Every recorded request leaks nothing; returns how many went to `path`.
    static int checkedRequests(const HttpDouble& server, const QByteArray& path)
    {
        int n = 0;
        for (const HttpRequest& r : server.requests()) {
            n += r.path == path;
            const QStringList found = findSecrets(r.body, variantSecrets());
            if (!found.isEmpty())
                qWarning().noquote() << found.join(u'\n');
            if (!found.isEmpty() || !r.violations.isEmpty())
                return -1;
        }
        return n;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_home.isValid());
        _outDir = _home.filePath(QStringLiteral("Backups"));
        writeVariantBackup(_outDir);
    }

    void askSendsNoVariant_data()
    {
        QTest::addColumn<QString>("convo");
        QTest::addColumn<QString>("question");
        QTest::newRow("named contact") << "Zoé" << "Que veut Zoe LEFEVRE (Zouzou) au (06) 12 34 56 78 ou zoe.lefevre@example.fr ?";
        QTest::newRow("address without a contact") << "maxime" << "Que veut Maxime Durand, maxime.durand@ICLOUD.com ?";
    }
    void askSendsNoVariant()
    {
        QFETCH(QString, convo);
        QFETCH(QString, question);
        HttpDouble server;
        const AppRun run = runApplication(_home, common(server, QStringLiteral("ask")) << QStringLiteral("ZQ_WAIT=4")
                                                     << QStringLiteral("ZQ_CAT=sms") << QStringLiteral("ZQ_CONVO=") + convo
                                                     << QStringLiteral("ZQ_ASK=") + question,
                                          60000);
        QVERIFY2(run.finished && run.exitCode == 0, run.stderrText.constData());
        QCOMPARE(checkedRequests(server, "/api/ai"), 1);
    }

    // Every conversation whose title holds a blank is chosen: Zoé's first, then Hélène's and Kate's,
    // whose partners never write, and Dima's.
    void evidenceSendsNoVariant()
    {
        HttpDouble server;
        const AppRun run = runApplication(
            _home,
            common(server, QStringLiteral("evidence"))
                << QStringLiteral("ZQ_WAIT=8") << QStringLiteral("ZQ_CONVO= ")
                << QStringLiteral("ZQ_EVIDENCE=Relevez ce que Zoe, Helene Strauss, Kate OBrien et Дмитрий disent"),
            120000);
        QVERIFY2(run.finished && run.exitCode == 0, run.stderrText.constData());
        QCOMPARE(checkedRequests(server, "/api/ai/evidence"), 1);
        const QByteArray body = server.requests().constLast().body;
        // All four conversations went out.
        for (const char* text : {"PREUVE", "kids coming", "Привет", "Bonjour Personne"})
            QVERIFY2(body.contains(text), text);
    }
};

QTEST_MAIN(TestMaskCapture)
#include "tst_mask_capture.moc"
