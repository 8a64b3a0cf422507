/*
 * Checks that jobs handed to a worker run one at a time, in the order given and off the caller's
 * thread, and that answers come back on the test thread. Jobs and answers note their progress in
 * one event list under a mutex, and the tests read the order back from it. Answers arrive through
 * the event loop, so a test has to spin it before checking them.
 */
#include "exports/SerialWorker.h"

#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <atomic>

using namespace tw::exports;

class TestSerialWorker : public QObject {
    Q_OBJECT
private:
    QMutex _lock;
    QStringList _events;

    void note(const QString& event)
    {
        QMutexLocker locker(&_lock);
        _events << event;
    }

private slots:
    // QtTest calls init() before each test function, so no event leaks in from the previous one.
    void init() { _events.clear(); }

    void secondJobWaitsForTheFirstAndNeitherIsLost()
    {
        SerialWorker worker;
        QObject receiver;
        QSemaphore secondStarted;
        std::atomic<bool> overlapped{false};
        std::atomic<int> running{0};
        QList<QThread*> answeredOn;
        auto job = [&](const QString& name, bool first) {
            return [&, name, first] {
                // A count above one means that two jobs were inside at the same time.
                if (++running > 1)
                    overlapped = true;
                note(name + " start");
                if (!first)
                    secondStarted.release();
                if (first)  // a worker that ran the jobs side by side would start the second now
                    overlapped = overlapped || secondStarted.tryAcquire(1, 300);
                note(name + " end");
                --running;
            };
        };
        auto answer = [&](const QString& name) {
            return [&, name] {
                note(name + " answered");
                answeredOn << QThread::currentThread();
            };
        };
        worker.run(job("a", true), &receiver, answer("a"));
        worker.run(job("b", false), &receiver, answer("b"));
        worker.run(job("c", false), &receiver, answer("c"));
        QTRY_COMPARE_WITH_TIMEOUT(answeredOn.size(), 3, 30000);
        QVERIFY(!overlapped);
        // Starts and answers are filtered apart because the worker may start "b" before or after
        // this thread delivers the answer to "a".
        const QStringList order = _events.filter(QStringLiteral("start")) + _events.filter(QStringLiteral("answered"));
        QCOMPARE(order, (QStringList{"a start", "b start", "c start", "a answered", "b answered", "c answered"}));
        QCOMPARE(_events.indexOf("a end") + 1, _events.indexOf("b start"));
        QCOMPARE(_events.indexOf("b end") + 1, _events.indexOf("c start"));
        for (QThread* thread : answeredOn)
            QCOMPARE(thread, QThread::currentThread());
    }

    void answerIsDroppedWhenItsReceiverIsGone()
    {
        SerialWorker worker;
        QSemaphore gate;
        bool answered = false;
        std::atomic<bool> ran{false};
        {
            QObject receiver;
            worker.run(
                [&] {
                    gate.acquire();
                    ran = true;
                },
                &receiver, [&] { answered = true; });
        }
        // The receiver is already destroyed when the job gets through the gate, so the answer has
        // nobody left to go to.
        gate.release();
        worker.waitForDone();
        // Delivers anything wrongly posted; without it a stray answer would stay queued and the
        // last check would still pass.
        QCoreApplication::processEvents();
        QVERIFY(ran);
        QVERIFY(!answered);
    }

    void waitingJobRunsBehindTheQueuedOnesOnTheWorker()
    {
        SerialWorker worker;
        QThread* ranOn = nullptr;
        // The sleep keeps this job unfinished while the next is handed over; running that one
        // directly would note "waited" first.
        worker.run([&] {
            QThread::msleep(50);
            note("queued");
        });
        worker.runAndWait([&] {
            note("waited");
            ranOn = QThread::currentThread();
        });
        QCOMPARE(_events, (QStringList{"queued", "waited"}));
        QVERIFY(ranOn && ranOn != QThread::currentThread());
    }
};

QTEST_GUILESS_MAIN(TestSerialWorker)
#include "tst_serial_worker.moc"
