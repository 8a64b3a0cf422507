// bench_answers [--earlier N] [--answer CHARS] [--long CHARS] [--huge BYTES]
// Times the assistant dialog opened on a conversation with N earlier answers (default 1000) of
// CHARS characters (default 3000): the open until the history is shown and the turns in view are
// built, with the longest turn of the event loop meanwhile (a frame), then a scroll from the end to
// the start, one view height a step, each step until its turns are built. Then the history dialog
// showing one answer of --long characters without a blank (default 1000000). Then an answer of
// --huge bytes of words in lines (default 15 MB, under the reply's size cap) arriving from a
// server on 127.0.0.1 in the assistant dialog, until it is read, shown whole and saved, and the
// history dialog opened on it until it is shown whole, then the window made narrower until it is
// shown whole again. Every frame should stay under 100 ms.
// Prints the machine's load beside each figure.

#include "BenchRun.h"
#include "widgets/Toolkit.h"
#include "assistant/AiHistory.h"
#include "assistant/AssistantService.h"
#include "l10n/Catalog.h"
#include "screens/assistant/AssistantDialog.h"
#include "screens/assistant/HistoryDialog.h"
#include "screens/assistant/AnswerView.h"
#include "screens/assistant/TurnView.h"
#include "services/ProcessServices.h"
#include "support/HttpDouble.h"
#include "net/JsonText.h"
#include "theme/Theme.h"
#include "widgets/OverlayHost.h"
#include "bench_load.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace tw;
using namespace tw::assistant;

namespace {

const QString kBackup = QStringLiteral("/backups/bench");
const QString kKey = QStringLiteral("+33612345678");

void writeHistory(int count, const QString& answer)
{
    json::Ordered list = json::Ordered::array();
    const qint64 start = 1709644929123456;
    for (int i = 0; i < count; ++i) {
        AiHistoryEntry e;
        e.atUs = start - qint64(i) * 3600 * 1000000;
        e.id = QString::number(e.atUs);
        e.convoKey = kKey;
        e.convoTitle = QStringLiteral("Marie Dupont");
        e.question = QStringLiteral("Question %1 : que dit-elle du week-end ?").arg(i);
        e.answer = answer;
        e.scope = QStringLiteral("2 messages analysés");
        list.push_back(e.toJson());
    }
    const QString path = AiHistory::file(kBackup);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(json::compact(list));
}

// Runs `start`, then turns the event loop (layouts and paints included) until `done`; gives the
// longest time between two turns in ms, and the whole time in `elapsedMs`.
double longestGap(const std::function<void()>& start, const std::function<bool()>& done, double* elapsedMs)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    turn.start();
    start();
    // A few turns more, for the layouts and paints the last step queued. The turn timer keeps the
    // loop from waiting.
    for (int settled = 0; settled < 3;) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settled = done() ? settled + 1 : 0;
    }
    turn.stop();
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    *elapsedMs = double(now) / 1e6;
    return double(longest) / 1e6;
}

}

int main(int argc, char** argv)
{
    using tw::bench::Value;
    tw::bench::checkArguments(argc, argv, "usage: bench_answers [--earlier N] [--answer CHARS] [--long CHARS] [--huge BYTES]\n  earlier answers (1000), characters of each (3000), of the answer without blanks (1000000),\n  bytes of the answer of words (15000000)\n",
                              {{"--earlier", Value::Whole}, {"--answer", Value::Whole}, {"--long", Value::Whole},
                               {"--huge", Value::Whole}});
    const tw::bench::RunFolder runFolder("bench_answers");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bindToolkit();
    QCommandLineParser parser;
    const QCommandLineOption earlierOption("earlier", "Earlier answers.", "N", "1000");
    const QCommandLineOption answerOption("answer", "Characters of each answer.", "CHARS", "3000");
    const QCommandLineOption longOption("long", "Characters of the answer without blanks.", "CHARS", "1000000");
    const QCommandLineOption hugeOption("huge", "Bytes of the answer of words in lines.", "BYTES", "15000000");
    parser.addOptions({earlierOption, answerOption, longOption, hugeOption});
    parser.process(app);
    l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("fr"))));
    Theme::instance().apply(Brightness::Light);

    QTemporaryDir root;
    qputenv("APPDATA", root.path().toUtf8());
    QWidget surface;
    surface.resize(1280, 800);
    auto* host = new OverlayHost(&surface);
    surface.show();

    const QString words = QStringLiteral("# Résumé\n- Marie a écrit qu'elle viendrait **samedi** [#1, #2].\n"
                                         "Elle demande aussi que les enfants soient prêts à 10 h, sans faute.\n");
    QString answer;
    while (answer.size() < parser.value(answerOption).toInt())
        answer += words;
    const int earlier = parser.value(earlierOption).toInt();
    writeHistory(earlier, answer);

    const auto inputs = [] {
        AssistantInputs in;
        in.backupPath = kBackup;
        in.kind = QStringLiteral("sms");
        in.convoKey = kKey;
        in.convoTitle = QStringLiteral("Marie Dupont");
        in.payload = AssistantService::prepare({{QStringLiteral("2024-05-03 09:00:00"), MessageDirection::Received,
                                                 kKey, in.convoTitle, QStringLiteral("Bonjour")}},
                                               kKey, in.convoTitle);
        in.total = 1;
        return in;
    };
    const double openLoad = bench::loadAverage();
    AssistantDialog* dialog = nullptr;
    double openMs = 0;
    const double openFrame = longestGap([&] { dialog = AssistantDialog::open(host, inputs()); },
                                        [&] { return dialog->settled(); }, &openMs);
    if (int(dialog->turns().size()) != earlier)
        std::fprintf(stderr, "%d turns shown of %d\n", int(dialog->turns().size()), earlier);

    QScrollBar* bar = dialog->findChild<QScrollArea*>(QStringLiteral("assistantTurns"))->verticalScrollBar();
    double worst = 0;
    double total = 0;
    int steps = 0;
    while (bar->value() > 0 && steps < 100000) {
        double ms = 0;
        worst = std::max(worst, longestGap([bar] { bar->triggerAction(QAbstractSlider::SliderPageStepSub); },
                                           [dialog] { return dialog->settled(); }, &ms));
        total += ms;
        ++steps;
    }
    std::printf("assistant, %d earlier answers of %lld characters: open %.0f ms, longest frame %.0f ms (load %.1f); "
                "scroll to the start %d steps, longest frame %.0f ms, mean step %.1f ms (load %.1f)\n",
                earlier, qint64(answer.size()), openMs, openFrame, openLoad, steps, worst, steps ? total / steps : 0.0,
                bench::loadAverage());
    host->closeDownTo(0);
    QCoreApplication::processEvents();

    writeHistory(1, QString(parser.value(longOption).toInt(), QLatin1Char('x')));
    const double historyLoad = bench::loadAverage();
    HistoryDialog* history = nullptr;
    double historyMs = 0;
    const double historyFrame = longestGap([&] { history = HistoryDialog::open(host, kBackup, {}); },
                                           [&] { return !history->loading(); }, &historyMs);
    std::printf("history, one answer of %s characters without a blank: read and shown in %.0f ms, longest frame %.0f ms (load %.1f) %s\n",
                qPrintable(parser.value(longOption)), historyMs, historyFrame, historyLoad, bench::loadNote().c_str());
    host->closeDownTo(0);
    QCoreApplication::processEvents();

    // A huge answer of words from the server, its names masked: read, unmasked, shown and saved
    // in the assistant, then shown in the history.
    const qsizetype hugeBytes = parser.value(hugeOption).toLongLong();
    const QString masked = QString(words).replace(QStringLiteral("Marie"), QStringLiteral("Personne A"));
    QString huge;
    huge.reserve(hugeBytes);
    for (int line = 0; huge.size() < hugeBytes; ++line)
        huge += line % 40 == 0 ? QStringLiteral("## Partie %1\n").arg(line / 40) : masked;
    json::Ordered reply = json::Ordered::object();
    reply["answer"] = json::utf8(huge);
    const QByteArray replyBody = json::compact(reply);
    huge.clear();
    // The server runs on a thread of its own, so that its writing is not in the window's frames.
    QSemaphore serverReady;
    QString serverBase;
    std::unique_ptr<QThread> serving(QThread::create([&] {
        test::HttpDouble server;
        server.enqueue("/api/ai", test::HttpBehaviour::reply(200, replyBody));
        serverBase = server.baseUrl();
        serverReady.release();
        QEventLoop loop;
        loop.exec();
    }));
    serving->start();
    serverReady.acquire();
    ProcessServices::reset({.preferenceFile = root.filePath(QStringLiteral("prefs.ini")), .serverBase = serverBase});
    writeHistory(0, QString());
    const QString historyFile = AiHistory::file(kBackup);
    const double askLoad = bench::loadAverage();
    AssistantDialog* asking = nullptr;
    double askMs = 0;
    const double askFrame = longestGap(
        [&] {
            asking = AssistantDialog::open(host, inputs());
            asking->ask(QStringLiteral("Tout ?"));
        },
        [&] {
            const TurnView* view = asking->turnViews().empty() ? nullptr : asking->turnViews().back();
            return !asking->busy() && view && view->answerView() && view->answerView()->isFilled()
                && QFileInfo(historyFile).size() > hugeBytes;
        },
        &askMs);
    std::printf("assistant, an answer of %lld bytes from the server: read, shown and saved in %.0f ms, longest frame "
                "%.0f ms (load %.1f) %s\n",
                qint64(replyBody.size()), askMs, askFrame, askLoad, bench::loadNote().c_str());
    host->closeDownTo(0);
    QCoreApplication::processEvents();
    serving->quit();
    serving->wait();

    double hugeMs = 0;
    const double hugeFrame = longestGap([&] { history = HistoryDialog::open(host, kBackup, {}); },
                                        [&] { return history->settled(); }, &hugeMs);
    std::printf("history, that answer: shown in %.0f ms, longest frame %.0f ms %s\n", hugeMs, hugeFrame,
                bench::loadNote().c_str());
    double resizeMs = 0;
    const double resizeFrame = longestGap([&] { surface.resize(1200, 800); }, [&] { return history->settled(); },
                                          &resizeMs);
    std::printf("history, that answer, the window narrower: %.0f ms, longest frame %.0f ms %s\n", resizeMs, resizeFrame,
                bench::loadNote().c_str());
    return 0;
}
