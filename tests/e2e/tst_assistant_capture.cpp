/*
 * Runs the program from start to exit against a local HTTP double and checks what it sends, what
 * it stores and that it writes its picture. The slots share one temporary home, filled once in
 * initTestCase, while each has its own server and picture file. Qt Test runs them in the order of
 * declaration, and the history file carries over from one to the next, so the slot that expects a
 * single entry has to stay first.
 */
#include "support/AppRun.h"
#include "support/BackupSample.h"
#include "support/HttpDouble.h"
#include "support/SecretScan.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace tw::test;

namespace {

// The real names and the number that must not turn up in a request body.
const SecretSheet kSheet{{QStringLiteral("Zoé"), QStringLiteral("Lefèvre")}, {QStringLiteral("612345678")}};

}

// The real program in the screenshot mode against the local double of the maker's server: the
// assistant asks by itself and the answer history opens by itself.
class TestAssistantCapture : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _home;
    QString _outDir;

    // Builds the settings that all runs share; each slot appends its own. The data folder set here
    // lies inside _home, which is where history() looks, so the two paths must change together.
    QStringList common(const HttpDouble& server, const QString& png) const
    {
        return {QStringLiteral("ZQ_PAGE=report"), QStringLiteral("ZQ_SNAPSHOT=") + png, QStringLiteral("ZQ_WAIT=4"),
                QStringLiteral("ZQ_SIZE=1280x800"), QStringLiteral("ZQ_LANG=en"), QStringLiteral("ZQ_DIR=") + _outDir,
                QStringLiteral("ZQ_CAT=sms"), QStringLiteral("ZQ_CONVO=Zoé"),
                QStringLiteral("XDG_DATA_HOME=") + _home.filePath(QStringLiteral("data")),
                QStringLiteral("TALLYWICK_SERVER_BASE=") + server.baseUrl()};
    }

    // The one history file the runs wrote.
    QJsonArray history() const
    {
        // No file, several files or an unreadable one all give an empty array, so the checks on
        // its entries fail instead of reading an arbitrary file.
        QDir dir(_home.filePath(QStringLiteral("data/Tallywick/ai_history")));
        const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files);
        if (files.size() != 1)
            return {};
        QFile file(dir.filePath(files.front()));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).array();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_home.isValid());
        _outDir = tw::test::writeSampleHome(_home);
    }

    void askSendsAliasesAndStoresRealNames()
    {
        HttpDouble server;
        const QString png = _home.filePath(QStringLiteral("ask.png"));
        // The spaces around the question are deliberate: the stored question is expected without
        // them.
        const AppRun run = runApplication(_home, common(server, png) << QStringLiteral("ZQ_ASK=  Résume  "), 60000);
        QVERIFY2(run.finished && run.exitCode == 0, run.stderrText.constData());
        // The window is set to 1280x800, and the picture is expected at twice that in each
        // direction.
        QVERIFY(QImage(png).size() == QSize(2560, 1600));

        QCOMPARE(server.requests().size(), 1);
        const HttpRequest& request = server.requests().constFirst();
        QCOMPARE(request.path, QByteArray("/api/ai"));
        QVERIFY2(server.violations().isEmpty(), qPrintable(server.violations().join(u'\n')));
        QVERIFY2(findSecrets(request.body, kSheet).isEmpty(), qPrintable(findSecrets(request.body, kSheet).join(u' ')));
        // The alias has to be there: a body without any names at all would also pass the search
        // for secrets.
        QVERIFY(request.body.contains("Personne A"));

        const QJsonArray entries = history();
        QCOMPARE(entries.size(), 1);
        const QJsonObject entry = entries.first().toObject();
        QCOMPARE(entry.value(QStringLiteral("question")).toString(), QStringLiteral("Résume"));
        QCOMPARE(entry.value(QStringLiteral("cat")).toString(), QStringLiteral("sms"));
        const QString answer = entry.value(QStringLiteral("answer")).toString();
        // The way back: in the stored answer the alias must have been replaced by the real name.
        QVERIFY2(answer.contains(QStringLiteral("Zoé")) && !answer.contains(QStringLiteral("Personne A")), qPrintable(answer));
        QVERIFY(!entry.value(QStringLiteral("cited")).toObject().isEmpty());
    }

    void historyOpensWithoutSending()
    {
        HttpDouble server;
        const QString png = _home.filePath(QStringLiteral("history.png"));
        const AppRun run = runApplication(_home, common(server, png) << QStringLiteral("ZQ_AI_HISTORY=1"), 60000);
        QVERIFY2(run.finished && run.exitCode == 0, run.stderrText.constData());
        QVERIFY(QImage(png).size() == QSize(2560, 1600));
        // Looking at earlier answers must not cause a request.
        QCOMPARE(server.requests().size(), 0);
    }

    void hostileAnswerIsStoredAsText()
    {
        HttpDouble server;
        // In a raw string the \n and \" stay as written, so they reach the program as JSON escapes
        // and become line breaks and quotes only when the reply is parsed.
        const QByteArray hostile = R"({"answer":"# <img src=file:///etc/passwd>\n- <a href=\"https://evil.example/\">Personne A</a> [#1]\n<script>alert(1)</script>"})";
        server.enqueue("/api/ai", HttpBehaviour::reply(200, hostile));
        const QString png = _home.filePath(QStringLiteral("hostile.png"));
        const AppRun run = runApplication(_home, common(server, png) << QStringLiteral("ZQ_ASK=Qui ?"), 60000);
        QVERIFY2(run.finished && run.exitCode == 0, run.stderrText.constData());
        QVERIFY(QImage(png).size() == QSize(2560, 1600));
        // The first slot has already stored an entry, so taking the first one here relies on the
        // newest answer standing at the front.
        const QString answer = history().first().toObject().value(QStringLiteral("answer")).toString();
        // The tags must be kept letter for letter, neither removed nor escaped.
        QVERIFY2(answer.contains(QStringLiteral("<script>alert(1)</script>")), qPrintable(answer));
    }
};

QTEST_MAIN(TestAssistantCapture)
#include "tst_assistant_capture.moc"
