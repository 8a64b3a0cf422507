/*
 * Runs the built generator program on small JSON inputs and judges it by exit code and error
 * output. The data rows pair each faulty input with a fragment of the complaint it must cause,
 * while a separate test feeds valid input and looks for the generated header. Every run goes
 * through generate() and shares one temporary folder, so area.json is overwritten each time.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The catalog generator refuses inconsistent data, so a broken catalog never builds.
class TestCatalogGenerator : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

    struct Run {
        int exitCode;
        QString errors;
    };

    Run generate(const QByteArray& json)
    {
        const QString file = _dir.filePath(u"area.json"_qs);
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(json);
        // Closing flushes the buffered bytes to disk; the generator, a separate process, could
        // otherwise read a short or empty file.
        f.close();
        QProcess p;
        p.start(QStringLiteral(TW_BINARY_DIR "/app/catalog_gen"), {u"--out"_qs, _dir.filePath(u"out"_qs), file});
        p.waitForFinished();
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    }

    // Both arguments are raw JSON, so a text brings its own quotes and a plural its own braces.
    // The result lacks the outer braces because callers splice it into an object after "key".
    static QByteArray six(const QByteArray& enValue, const QByteArray& otherValue)
    {
        QByteArray out = "\"en\": " + enValue;
        for (const char* l : {"de", "es", "fr", "it", "pt"})
            out += ", \"" + QByteArray(l) + "\": " + otherValue;
        return out;
    }

private slots:
    void refusesBadData_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("missing language")
            << QByteArray(R"([{"key": "a", "en": "A", "de": "A", "es": "A", "fr": "A", "it": "A"}])") << u"missing language pt"_qs;
        QTest::newRow("placeholder differs")
            << "[{\"key\": \"a\", \"params\": [{\"name\": \"x\", \"type\": \"text\"}], " + six("\"A {x}\"", "\"B {y}\"") + "}]"
            << u"unknown placeholder {y}"_qs;
        // English uses {x} and the other five drop it. Declaring a parameter is not enough: each
        // language must use the same ones as English.
        QTest::newRow("placeholder dropped")
            << "[{\"key\": \"a\", \"params\": [{\"name\": \"x\", \"type\": \"text\"}], " + six("\"A {x}\"", "\"B\"") + "}]"
            << u"placeholders differ from English"_qs;
        QTest::newRow("plural without other")
            << "[{\"key\": \"a\", \"params\": [{\"name\": \"n\", \"type\": \"int\"}], \"plural\": \"n\", "
               + six("{\"one\": \"1\", \"other\": \"{n}\"}", "{\"one\": \"1\"}") + "}]"
            << u"no \"other\" form"_qs;
        // Only English has a text for case x, so the five others must be refused although they
        // have "other".
        QTest::newRow("select without case")
            << "[{\"key\": \"a\", \"params\": [{\"name\": \"k\", \"type\": \"text\"}], \"select\": \"k\", \"cases\": [\"x\"], "
               + six("{\"x\": \"X\", \"other\": \"{k}\"}", "{\"other\": \"{k}\"}") + "}]"
            << u"select form x missing"_qs;
        QTest::newRow("stray brace") << "[{\"key\": \"a\", " + six("\"A {\"", "\"B\"") + "}]" << u"stray brace"_qs;
        QTest::newRow("duplicate key")
            << "[{\"key\": \"a\", " + six("\"A\"", "\"B\"") + "}, {\"key\": \"a\", " + six("\"A\"", "\"B\"") + "}]"
            << u"defined twice"_qs;
    }

    void refusesBadData()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, complaint);
        const Run run = generate(json);
        QVERIFY(run.exitCode != 0);
        QVERIFY2(run.errors.contains(complaint), qPrintable(run.errors));
    }

    void acceptsGoodData()
    {
        // The five other languages give no "one" form, which shows that only "other" is required
        // of a plural.
        const Run run = generate("[{\"key\": \"a\", \"params\": [{\"name\": \"n\", \"type\": \"int\", \"format\": \"grouped\"}], "
                                 "\"plural\": \"n\", " + six("{\"one\": \"1 x\", \"other\": \"{n} x\"}", "{\"other\": \"{n} y\"}") + "}]");
        QCOMPARE(run.exitCode, 0);
        QVERIFY(QFile::exists(_dir.filePath(u"out/AppLocalizations.h"_qs)));
    }
};

QTEST_GUILESS_MAIN(TestCatalogGenerator)
#include "tst_catalog_generator.moc"
