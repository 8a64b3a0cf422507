#include "platform/UiContext.h"

#include <QPromise>
#include <QThread>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace tw;

namespace {

enum class End { Result, Failure, Cancelled };

using Source = std::shared_ptr<QPromise<int>>;

Source pending()
{
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    return promise;
}

// Ends `source` on a thread of its own, as a worker does, and waits for that thread.
void endOnWorker(const Source& source, End end = End::Result)
{
    std::unique_ptr<QThread> worker(QThread::create([source, end] {
        if (end == End::Result)
            source->addResult(7);
        else if (end == End::Failure)
            source->setException(std::make_exception_ptr(std::runtime_error("unreadable")));
        else
            source->future().cancel();
        source->finish();
    }));
    worker->start();
    worker->wait();
}

QString failureOf(QFuture<int> f)
{
    try {
        f.waitForFinished();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// What the continuations attached without a living application did; run by main before the test's
// own application exists.
struct WithoutApplication {
    int calls = 0;
    bool allCancelled = true;
};
WithoutApplication withoutApplication;

void attachWithoutApplication(int argc, char** argv)
{
    WithoutApplication& seen = withoutApplication;
    const auto next = [&seen](int v) {
        ++seen.calls;
        return v;
    };
    QList<QFuture<int>> answers;
    // No application at all.
    {
        Source source = pending();
        answers << whenDoneOnUi(source->future(), next);
        endOnWorker(source);
    }
    // The application goes while the work runs.
    {
        Source source = pending();
        {
            QCoreApplication app(argc, argv);
            answers << whenDoneOnUi(source->future(), next);
        }
        endOnWorker(source);
    }
    // The work ends, then the application goes before its event loop takes the hop.
    {
        Source source = pending();
        QCoreApplication app(argc, argv);
        answers << whenDoneOnUi(source->future(), next);
        endOnWorker(source);
    }
    for (const QFuture<int>& answer : answers)
        seen.allCancelled = seen.allCancelled && answer.isFinished() && answer.isCanceled();
}

}

class TestUiContext : public QObject {
    Q_OBJECT

private slots:
    void runsOnTheInterfaceThreadAndAnswersWithTheResult()
    {
        Source source = pending();
        QThread* ranOn = nullptr;
        QFuture<QString> answer = whenDoneOnUi(source->future(), [&ranOn](int v) {
            ranOn = QThread::currentThread();
            return QString::number(v * 6);
        });
        endOnWorker(source);
        QVERIFY(!ranOn);
        QTRY_VERIFY(answer.isFinished());
        QCOMPARE(ranOn, QCoreApplication::instance()->thread());
        QCOMPARE(answer.result(), QStringLiteral("42"));
    }

    // A continuation that takes the result is skipped when the work fails, one that takes the future
    // sees the failure; neither runs when the work is cancelled. The answer has what they did not.
    void failureAndCancellationPassToTheAnswer_data()
    {
        QTest::addColumn<End>("end");
        QTest::addColumn<bool>("takesFuture");
        QTest::addColumn<int>("calls");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("result, taken") << End::Result << false << 1 << 8 << QString() << false;
        QTest::newRow("result, future") << End::Result << true << 1 << 8 << QString() << false;
        QTest::newRow("failure, taken") << End::Failure << false << 0 << 0 << QStringLiteral("unreadable") << true;
        QTest::newRow("failure, future") << End::Failure << true << 1 << -1 << QString() << false;
        QTest::newRow("cancelled, taken") << End::Cancelled << false << 0 << 0 << QString() << true;
        QTest::newRow("cancelled, future") << End::Cancelled << true << 0 << 0 << QString() << true;
    }

    void failureAndCancellationPassToTheAnswer()
    {
        QFETCH(End, end);
        QFETCH(bool, takesFuture);
        QFETCH(int, calls);
        QFETCH(int, value);
        QFETCH(QString, failure);
        QFETCH(bool, cancelled);
        Source source = pending();
        int called = 0;
        QFuture<int> answer;
        if (takesFuture)
            answer = whenDoneOnUi(source->future(), [&called](QFuture<int> f) {
                ++called;
                return failureOf(f).isEmpty() ? f.result() + 1 : -1;
            });
        else
            answer = whenDoneOnUi(source->future(), [&called](int v) {
                ++called;
                return v + 1;
            });
        endOnWorker(source, end);
        QTRY_VERIFY(answer.isFinished());
        QCOMPARE(called, calls);
        QCOMPARE(failureOf(answer), failure);
        QCOMPARE(answer.isCanceled(), cancelled);
        if (!cancelled)
            QCOMPARE(answer.result(), value);
    }

    // The object a continuation reaches may go while the work runs, or after the work ended but
    // before the hop to the interface's thread: the continuation is then dropped, its answer
    // cancelled.
    void anObjectGoneIsNeverReached_data()
    {
        QTest::addColumn<bool>("goesFirst");
        QTest::newRow("gone while the work runs") << true;
        QTest::newRow("gone before the hop") << false;
    }

    void anObjectGoneIsNeverReached()
    {
        QFETCH(bool, goesFirst);
        Source source = pending();
        auto* object = new QObject;
        int calls = 0;
        QFuture<void> answer = thenOnUi(source->future(), object, [&calls](QObject& o, int) {
            ++calls;
            o.setObjectName(QStringLiteral("reached"));
        });
        if (goesFirst)
            delete object;
        endOnWorker(source);
        if (!goesFirst)
            delete object;
        QTRY_VERIFY(answer.isFinished());
        QVERIFY(answer.isCanceled());
        QCOMPARE(calls, 0);

        // The same, with the object alive, reaches it.
        Source again = pending();
        QObject alive;
        QFuture<void> reached = thenOnUi(again->future(), &alive, [](QObject& o, QFuture<int> f) {
            o.setObjectName(QString::number(f.result()));
        });
        endOnWorker(again);
        QTRY_VERIFY(reached.isFinished());
        QVERIFY(!reached.isCanceled());
        QCOMPARE(alive.objectName(), QStringLiteral("7"));
    }

    // Attached with no application, or with one that went before the work ended or before the hop:
    // nothing runs, nothing asserts, each answer is cancelled.
    void nothingRunsWithoutTheApplication()
    {
        QCOMPARE(withoutApplication.calls, 0);
        QVERIFY(withoutApplication.allCancelled);
    }
};

int main(int argc, char** argv)
{
    attachWithoutApplication(argc, argv);
    QCoreApplication app(argc, argv);
    TestUiContext test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ui_context.moc"
