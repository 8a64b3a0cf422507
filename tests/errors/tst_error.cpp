#include "errors/Error.h"
#include "errors/Failure.h"
#include "errors/FileSystemError.h"
#include "l10n/Catalog.h"
#include "platform/Crypto.h"

#include <QLoggingCategory>
#include <QtConcurrent>
#include <QtTest>

namespace {

class SampleError : public tw::Error {
    TW_ERROR_TYPE(SampleError, "SampleError")
public:
    using tw::Error::Error;
};

Q_LOGGING_CATEGORY(lcSample, "tallywick.sample", QtWarningMsg)

}

class TestError : public QObject {
    Q_OBJECT
private slots:
    void crossesAWorkerWithMessageAndDetailApart()
    {
        QFuture<int> f = QtConcurrent::run([]() -> int { throw SampleError(u"Sauvegarde chiffrée"_qs, u"/b/x"_qs); });
        try {
            f.waitForFinished();
            QFAIL("no error");
        } catch (const SampleError& e) {
            QCOMPARE(e.message(), u"Sauvegarde chiffrée"_qs);
            QCOMPARE(e.detail(), u"/b/x"_qs);
            QCOMPARE(e.name(), u"SampleError"_qs);
        }
    }

    // Whatever crossed a worker, the caught failure gives the error's own text and type, and its log
    // line names what failed and the type, never the text (which may hold a name or a number).
    void aCaughtFailureIsLoggedByItsTypeOnly_data()
    {
        QTest::addColumn<std::function<void()>>("work");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::newRow("our error") << std::function<void()>([] { throw SampleError(u"Zoé +33 6 12 34 56 78"_qs); })
                                   << u"Zoé +33 6 12 34 56 78"_qs << u"SampleError"_qs;
        // Not a QException: the worker wraps it in QUnhandledException.
        QTest::newRow("standard error") << std::function<void()>([] { throw std::runtime_error("Zoé +33 6 12 34 56 78"); })
                                        << u"Zoé +33 6 12 34 56 78"_qs << u"Error"_qs;
        // Their messages are internal French diagnostics: the text is the catalog's, in the
        // interface language.
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QLocale::German)));
        QTest::newRow("file error") << std::function<void()>([] { throw tw::FileSystemError(u"écriture impossible"_qs, u"/x"_qs); })
                                    << l10n::tr().reportFileFailed() << u"FileSystemError"_qs;
        QTest::newRow("decryption error") << std::function<void()>([] { throw tw::CryptoError(u"AES : taille inattendue"_qs); })
                                          << l10n::tr().reportDecryptFailed() << u"CryptoError"_qs;
    }

    void aCaughtFailureIsLoggedByItsTypeOnly()
    {
        QFETCH(std::function<void()>, work);
        QFETCH(QString, text);
        QFETCH(QString, type);
        QFuture<void> f = QtConcurrent::run(work);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(u"copying a file failed: "_qs + type));
        try {
            f.waitForFinished();
            QFAIL("no error");
        } catch (...) {
            const tw::Failure failure = tw::Failure::caught(lcSample(), "copying a file");
            QCOMPARE(failure.text, text);
            QCOMPARE(failure.typeName, type);
        }
    }

    // A write that failed with the system's reason takes the same road as a file error, and the log
    // names only the type; the person reads why and which file (their own choice), else the
    // catalog's text.
    void aFailedWriteSaysWhyAndWhere()
    {
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QLocale::French)));
        QTest::ignoreMessage(QtWarningMsg, "writing a CSV export failed: FileSystemError");
        const tw::Failure failure = tw::Failure::failedWrite(lcSample(), "writing a CSV export", u"/home/zoé/x.csv"_qs,
                                                             u"No space left on device"_qs);
        QCOMPARE(failure.text, u"No space left on device (/home/zoé/x.csv)"_qs);
        QCOMPARE(failure.typeName, u"FileSystemError"_qs);
        QTest::ignoreMessage(QtWarningMsg, "writing a CSV export failed: FileSystemError");
        QCOMPARE(tw::Failure::failedWrite(lcSample(), "writing a CSV export", u"/x.csv"_qs, {}).text,
                 l10n::tr().reportFileFailed());
    }
};

QTEST_GUILESS_MAIN(TestError)
#include "tst_error.moc"
