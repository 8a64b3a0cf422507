#include "errors/Error.h"

#include <QtConcurrent>
#include <QtTest>

namespace {

class SampleError : public tw::Error {
    TW_ERROR_TYPE(SampleError, "SampleError")
public:
    using tw::Error::Error;
};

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
};

QTEST_GUILESS_MAIN(TestError)
#include "tst_error.moc"
