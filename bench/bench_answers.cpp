// bench_answers [--earlier N] [--answer CHARS] [--long CHARS]
// Times the assistant dialog opened on a conversation with N earlier answers (default 1000) of
// CHARS characters (default 3000): the open to the first frame, then every frame of a scroll from
// the end to the start, one view height a frame. Then the history dialog showing one answer of
// --long characters without a blank (default 1000000). Every frame should stay under 100 ms.

#include "widgets/Toolkit.h"
#include "assistant/AiHistory.h"
#include "assistant/AssistantService.h"
#include "l10n/Catalog.h"
#include "screens/assistant/AssistantDialog.h"
#include "screens/assistant/HistoryDialog.h"
#include "theme/Theme.h"
#include "widgets/OverlayHost.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>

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

// Lets queued work and layouts run, then paints the surface: one frame.
double frame(QWidget& surface)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    surface.repaint();
    return double(t.nsecsElapsed()) / 1e6;
}

}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bindToolkit();
    QCommandLineParser parser;
    const QCommandLineOption earlierOption("earlier", "Earlier answers.", "N", "1000");
    const QCommandLineOption answerOption("answer", "Characters of each answer.", "CHARS", "3000");
    const QCommandLineOption longOption("long", "Characters of the answer without blanks.", "CHARS", "1000000");
    parser.addOptions({earlierOption, answerOption, longOption});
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

    AssistantInputs in;
    in.backupPath = kBackup;
    in.kind = QStringLiteral("sms");
    in.convoKey = kKey;
    in.convoTitle = QStringLiteral("Marie Dupont");
    in.payload = AssistantService::prepare({{QStringLiteral("2024-05-03 09:00:00"), MessageDirection::Received, kKey,
                                             in.convoTitle, QStringLiteral("Bonjour")}},
                                           kKey, in.convoTitle);
    in.total = 1;
    QElapsedTimer t;
    t.start();
    AssistantDialog* dialog = AssistantDialog::open(host, std::move(in));
    frame(surface);
    const double openMs = double(t.nsecsElapsed()) / 1e6;
    // The end of the list settles over the first frames.
    double settle = 0;
    for (int i = 0; i < 5; ++i)
        settle = std::max(settle, frame(surface));

    QScrollBar* bar = dialog->findChild<QScrollArea*>(QStringLiteral("assistantTurns"))->verticalScrollBar();
    double worst = 0;
    double total = 0;
    int frames = 0;
    while (bar->value() > 0 && frames < 100000) {
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        const double ms = frame(surface);
        worst = std::max(worst, ms);
        total += ms;
        ++frames;
    }
    std::printf("assistant, %d earlier answers of %lld characters: open %.0f ms, settle max %.0f ms, "
                "scroll to the start %d frames, max %.0f ms, mean %.1f ms\n",
                earlier, qint64(answer.size()), openMs, settle, frames, worst, frames ? total / frames : 0.0);
    host->closeDownTo(0);
    frame(surface);

    writeHistory(1, QString(parser.value(longOption).toInt(), QLatin1Char('x')));
    t.restart();
    HistoryDialog::open(host, kBackup, {});
    frame(surface);
    std::printf("history, one answer of %s characters without a blank: open %.0f ms\n",
                qPrintable(parser.value(longOption)), double(t.nsecsElapsed()) / 1e6);
    return 0;
}
