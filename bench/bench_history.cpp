// bench_history [--entries N,...] [--answer CHARS]
// Times the answer history with N entries (default 1000, 10000 and 100000), each with an answer of
// CHARS characters (default 2400: about 2.8 KB an entry with its cited messages, as years of use
// give): reading the file, one save (adding an entry: read and write back), opening the history
// dialog until its entries are shown, and each keystroke of a search typed into it. Prints the peak
// resident memory.

#include "BenchRun.h"
#include "widgets/Toolkit.h"
#include "assistant/AiHistory.h"
#include "l10n/Catalog.h"
#include "screens/assistant/HistoryDialog.h"
#include "support/ProcessMemory.h"
#include "theme/Theme.h"
#include "widgets/OverlayHost.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace tw;
using namespace tw::assistant;

namespace {

// Passed to every history call and to the dialog, so that they all work on the file writeHistory
// wrote.
const QString kBackup = QStringLiteral("/backups/bench");

// Entries newest first, written straight to the history file.
void writeHistory(int count, int answerChars)
{
    // The sentence is 72 characters long. For 2400 characters it is repeated 34 times, to 2448,
    // and then cut to the exact length; for 0 the answer stays empty. Every entry shares this
    // text.
    const QString words = QStringLiteral("Marie a écrit qu'elle viendrait chercher les enfants samedi [#12, #15]. ");
    QString answer;
    while (answer.size() < answerChars)
        answer += words;
    answer.truncate(answerChars);
    json::Ordered list = json::Ordered::array();
    const qint64 start = 1709644929123456;
    for (int i = 0; i < count; ++i) {
        AiHistoryEntry e;
        // Entries lie one hour apart, in microseconds. Starting the product with a qint64 matters,
        // since one hour is already 3,600,000,000 and too large for an int. The id is made from
        // the time, so it differs for each entry.
        e.atUs = start - qint64(i) * 3600 * 1000000;
        e.id = QString::number(e.atUs);
        e.convoKey = QStringLiteral("+336%1").arg(i % 40, 8, 10, QLatin1Char('0'));
        e.convoTitle = QStringLiteral("Contact %1").arg(i % 40);
        // The day runs from 1 to 28, so the search typed in main, "week-end du 12", occurs in the
        // questions where i % 28 is 11: entries 11, 39, 67 and so on, 36 of the first 1000.
        e.question = QStringLiteral("Question %1 : que dit-elle du week-end du %2 ?").arg(i).arg(i % 28 + 1);
        e.answer = answer;
        e.scope = QStringLiteral("2 400 messages analysés");
        // Six cited messages, 10 to 15, which include the #12 and #15 that the answer refers to.
        for (int n = 10; n < 16; ++n)
            e.cited.push_back({n, {QStringLiteral("2024-03-05 14:22:09"), QStringLiteral("D'accord pour samedi, je passe à 10 h."),
                                   QStringLiteral("reçu")}});
        list.push_back(e.toJson());
    }
    const QString path = AiHistory::file(kBackup);
    // Opening a QFile for writing creates the file but not its folders, so these are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // Truncating makes each count start from its own entries, without those of the count before or
    // the one added to it.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(json::compact(list));
}

double ms(QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

}

// For each entry count it writes a fresh file, then loads it, adds an entry, opens the dialog and
// types a search, in that order. One window and one overlay host serve all counts, so the dialog
// is closed at the end of each round.
int main(int argc, char** argv)
{
    using tw::bench::Value;
    tw::bench::checkArguments(argc, argv, "usage: bench_history [--entries N,N...] [--answer CHARS]\n  entry counts (1000,10000,100000), characters of each answer (2400)\n",
                              {{"--entries", Value::WholeList}, {"--answer", Value::Whole}});
    const tw::bench::RunFolder runFolder("bench_history");
    // Has to be set before the QApplication below, which chooses its platform plugin when
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bindToolkit();
    QCommandLineParser parser;
    const QCommandLineOption entriesOption("entries", "Entry counts, comma-separated.", "N,...", "1000,10000,100000");
    const QCommandLineOption answerOption("answer", "Characters of each answer.", "CHARS", "2400");
    parser.addOptions({entriesOption, answerOption});
    parser.process(app);
    l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("fr"))));
    Theme::instance().apply(Brightness::Light);

    QTemporaryDir root;
    // Set before the first history call, and pointing to a temporary folder that is deleted when
    // main returns.
    qputenv("APPDATA", root.path().toUtf8());
    QWidget surface;
    surface.resize(1280, 800);
    auto* host = new OverlayHost(&surface);
    surface.show();

    std::printf("%9s %9s %9s %9s %9s %12s %12s %9s\n", "entries", "file MB", "read ms", "save ms", "open ms",
                "key max ms", "key mean ms", "peak MB");
    for (const QString& value : parser.value(entriesOption).split(QLatin1Char(','))) {
        const int count = value.toInt();
        writeHistory(count, parser.value(answerOption).toInt());
        // The size is taken before the extra entry is added, so it matches the count in the same
        // row.
        const double fileMb = double(QFileInfo(AiHistory::file(kBackup)).size()) / 1e6;
        // Reset after the file is written, so building the JSON does not set the peak. The column
        // shows the whole resident peak of the process, not a difference from a baseline.
        test::resetPeakMemory();

        QElapsedTimer t;
        t.start();
        // Only the size is kept, so the loaded entries are freed within this statement and their
        // release is part of the time.
        const std::size_t read = AiHistory::load(kBackup).size();
        const double readMs = ms(t);

        AiHistoryEntry added = AiHistoryEntry::stampedNow();
        added.question = QStringLiteral("Nouvelle question");
        // Restarted after the entry is made, so only add() is timed.
        t.restart();
        AiHistory::add(kBackup, added);
        const double saveMs = ms(t);

        t.restart();
        HistoryDialog* dialog = HistoryDialog::open(host, kBackup, {});
        // The history is read on its own thread; the open ends when it is shown.
        QCoreApplication::processEvents();
        // Waiting for events lets the thread sleep instead of spinning while the history is read.
        // loading() is tested again after each batch of events.
        while (dialog->loading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // repaint() draws at once, whereas update() would only queue the drawing and leave it out
        // of the time.
        surface.repaint();
        const double openMs = ms(t);

        double worst = 0;
        double total = 0;
        const QString query = QStringLiteral("week-end du 12");
        QLineEdit* field = dialog->searchField();
        // Types the 14 characters one by one; each time includes the events the insertion causes
        // and a full drawing of the window.
        for (const QChar c : query) {
            t.restart();
            field->insert(QString(c));
            QCoreApplication::processEvents();
            surface.repaint();
            const double key = ms(t);
            worst = std::max(worst, key);
            total += key;
        }
        // Closes every overlay, so the next count opens its dialog on an empty host.
        host->closeDownTo(0);
        QCoreApplication::processEvents();
        // The mean divides by the 14 characters of the query. The field widths repeat those of the
        // heading printed before the loop, so a change to one needs the same change in the other.
        std::printf("%9zu %9.1f %9.0f %9.0f %9.0f %12.0f %12.0f %9.0f\n", read, fileMb, readMs, saveMs, openMs, worst,
                    total / double(query.size()), double(test::statusKb("VmHWM:")) / 1024.0);
        std::fflush(stdout);
    }
    return 0;
}
