// bench_explorer [--dir D] [--messages N] [--conversations C] [--long L]   (BENCH_ROUNDS=K types the words K times)
// Generates (or reuses in D) a backup of N messages (default 1,000,000; run it at 100,000 and
// 4,000,000 too for the growth) in C conversations (default 2,000), one of which holds L messages
// (default a tenth of N). Every figure has the machine's load beside it. Then times: reading the backup (the
// reader, then the explorer's preparation of the records, both done on the load worker), one search
// keystroke and one date-filter change over all records (the whole refresh of the explorer), opening
// the long conversation, keystrokes with it open (a few, then 12 words typed for their spread), and
// reports the memory the loaded backup holds and the peak per message.

#include "BenchRun.h"
#include "widgets/Toolkit.h"
#include "theme/Theme.h"
#include "l10n/Catalog.h"
#include "support/ProcessMemory.h"
#include "screens/ReportScreen.h"
#include "screens/report/ThreadPane.h"
#include "reader/BackupReader.h"
#include "support/BackupBuilder.h"
#include "support/BackupSmsDb.h"
#include "bench_load.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

#include <time.h>

using namespace tw;

namespace {

// Uses nanoseconds because elapsed() counts whole milliseconds, too coarse for a fast keystroke:
// 1,234,567 ns gives 1.234567 ms.
double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Reads the processor clock of the calling thread. Only the difference of two readings on the same
// thread means something; 2 s and 500,000,000 ns read as 2500 ms.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Writes the plists, then sms.db with its handles, chats and messages, and last the manifest
// database. The random generator has a fixed seed, so the same arguments give the same messages.
// handles and chats share one index, the conversation number, and number 0 is the long
// conversation.
void generate(const QString& dir, qint64 messages, int conversations, qint64 longOne)
{
    test::BackupBuilder b(dir);
    b.writeInfoPlist(QStringLiteral("Bench iPhone"), QStringLiteral("17.5"), QStringLiteral("iPhone15,2"),
                     QStringLiteral("2024-11-02T09:15:00Z"));
    b.writeManifestPlist(false);
    test::SmsDbBuilder sms(b.reserveFile(QStringLiteral("HomeDomain"), QStringLiteral("Library/SMS/sms.db")));
    sms.begin();
    std::vector<qint64> handles, chats;
    for (int c = 0; c < conversations; ++c) {
        // The number is padded to seven digits: conversation 0 becomes +33610000000, which main
        // uses as the key of the long one, and conversation 1234 becomes +33610001234.
        const QString id = QStringLiteral("+3361%1").arg(c, 7, 10, QLatin1Char('0'));
        handles.push_back(sms.handle(id));
        chats.push_back(sms.chat(id));
    }
    static const char* words[] = {"salut", "demain", "gare", "café", "train", "merci", "photo", "soir", "week-end",
                                  "réunion", "anniversaire", "Lyon", "Paris", "dîner", "film", "vacances", "colis",
                                  "bonjour", "retard", "plage", "musée", "concert", "appartement", "voiture"};
    std::mt19937 rng(11);
    // Both ends of these ranges are inclusive, hence the - 1 for the word index. other starts at
    // 1, so conversation 0 gets only the messages counted in inLong; the range needs at least two
    // conversations.
    std::uniform_int_distribution<int> word(0, int(std::size(words)) - 1), len(3, 12), other(1, conversations - 1);
    auto insert = sms.db().prepare(QStringLiteral(
        "INSERT INTO message (date, text, attributedBody, is_from_me, service, handle_id) VALUES (?, ?, NULL, ?, 'iMessage', ?)"));
    auto join = sms.db().prepare(QStringLiteral("INSERT INTO chat_message_join (chat_id, message_id) VALUES (?, ?)"));
    qint64 date = test::appleNanos(QStringLiteral("2016-01-01T08:00:00Z"));
    // The chance that a message goes to the long conversation: 100,000 of 1,000,000 gives 0.1.
    // This spreads it over the whole period instead of putting it in one block.
    const double longShare = double(longOne) / double(messages);
    std::uniform_real_distribution<double> pick(0, 1);
    qint64 inLong = 0;
    for (qint64 i = 0; i < messages; ++i) {
        // Each message comes 60 to 659 seconds after the one before, in nanoseconds, so the dates
        // rise strictly. A million messages cover about 11.4 years from 2016, which puts the 2018
        // and 2020 filter dates of main inside the range.
        date += qint64(60 + rng() % 600) * 1000000000LL;
        int c = 0;
        // The count is a ceiling and the draw decides, so the long conversation can end a little
        // under longOne but not over it. Once it is full, every further message goes to one of the
        // others.
        if (inLong < longOne && pick(rng) < longShare)
            ++inLong;
        else
            c = other(rng);
        QString text;
        const int n = len(rng);
        for (int k = 0; k < n; ++k) {
            if (k)
                text += QLatin1Char(' ');
            text += QString::fromUtf8(words[word(rng)]);
        }
        // The running number makes every text different, so no two messages are equal even when
        // the same words are drawn.
        text += QStringLiteral(" %1").arg(i);
        insert.run({date, text, int(rng() & 1), handles[size_t(c)]});
        // lastRowId() must be read right after the message is inserted, before another insert
        // changes it; it links the message to its chat.
        join.run({chats[size_t(c)], sms.db().lastRowId()});
    }
    sms.commit();
    sms.close();
    // Comes after the close, when sms.db has its final content.
    b.writeManifestDb();
}

}

// Runs in a fixed order: generate or reuse the backup, read and prepare it, show it in a
// ReportScreen, then time searches, dates, opening, typing and scrolling on that one screen. Each
// step starts from the state the previous one left, so moving a step changes what the later ones
// measure.
int main(int argc, char** argv)
{
    using tw::bench::Value;
    tw::bench::checkArguments(argc, argv, "usage: bench_explorer [--messages N] [--conversations N] [--long N] [--dir DIR]\n  DIR keeps the generated backup for a next run\n",
                              {{"--messages", Value::Whole}, {"--conversations", Value::Whole}, {"--long", Value::Whole}, {"--dir", Value::Text}});
    const tw::bench::RunFolder runFolder("bench_explorer");
    // Must be set before QApplication is constructed, which picks the platform plugin; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bindToolkit();
    // The program's look: its style sheet decides how much of a repaint Qt does.
    Theme::instance().apply(Brightness::Light);
    l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
    // -1 means that --long was not given; the default is worked out after the arguments are read,
    // since it depends on --messages.
    qint64 messages = 1'000'000, longOne = -1;
    int conversations = 2000;
    QString dir;
    const QStringList args = app.arguments();
    // Arguments are read in pairs, option then value, so i moves by two and a last option without
    // a value is passed over.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--messages"))
            messages = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--conversations"))
            conversations = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--long"))
            longOne = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--dir"))
            dir = args[i + 1];
    }
    if (longOne < 0)
        longOne = messages / 10;
    // Lives until main returns and then deletes its folder, so a backup is kept for a next run
    // only when --dir names another place.
    QTemporaryDir temp;
    if (dir.isEmpty())
        dir = temp.path();
    const QString backup = QDir(dir).filePath(QStringLiteral("backup/bench"));
    // Only the presence of Manifest.db is tested. A reused backup keeps the counts it was
    // generated with, whatever the arguments say now, so other counts need another folder.
    if (!QFileInfo::exists(QDir(backup).filePath(QStringLiteral("Manifest.db")))) {
        QElapsedTimer gen;
        gen.start();
        generate(backup, messages, conversations, longOne);
        std::printf("generated %lld messages in %d conversations in %.1f s\n", messages, conversations, gen.elapsed() / 1000.0);
    }

    // Placed after the generation, whose own peak would otherwise be counted as memory of the
    // explorer.
    tw::test::resetPeakMemory();
    const qint64 before = tw::test::statusKb("VmRSS:");
    QElapsedTimer t;
    t.start();
    BackupResult result = readBackupData(backup);
    const double readMs = ms(t);
    // The load is noted right after each phase, though it is printed much later, so that it
    // belongs to the time beside it.
    const std::string readLoad = bench::loadNote();
    t.start();
    std::shared_ptr<report::PreparedBackup> prepared(report::prepareBackup(std::move(result)));
    const double prepareMs = ms(t);
    const std::string prepareLoad = bench::loadNote();
    const qint64 records = qint64(prepared->result.sms.size());

    // The explorer on that backup, as the screen runs it after its load.
    ReportLoader loader;
    // The screen insists on a load of its own, so it gets one that finds the folder as given and
    // returns an empty result. The backup is thus not read a second time, and the records prepared
    // above are put in afterwards.
    loader.findDir = [](const QString& p) { return std::optional<QString>(p); };
    loader.keysFor = [](const QString&) { return EncryptedContentOpener(); };
    auto holder = std::make_shared<std::shared_ptr<report::PreparedBackup>>(prepared);
    loader.read = [](const QString&, const EncryptedContentOpener&) { return BackupResult(); };
    ReportScreen screen(backup, QStringLiteral("Bench iPhone"), [] {}, loader);
    screen.resize(1280, 800);
    screen.show();
    QEventLoop wait;
    // Connected before the loop starts, so the signal that ends the wait is not missed. The real
    // records are set only after the empty load has reported its end.
    QObject::connect(&screen, &ReportScreen::loaded, &wait, &QEventLoop::quit);
    wait.exec();
    screen.update([&](ReportScreenState& s) { s.setData(prepared); s.setCategory(Category::Sms); });
    // main lets go of its own references; from here on the records are reached through
    // screen.state().data.
    prepared.reset();
    holder.reset();
    app.processEvents();
    const qint64 loadedKb = tw::test::statusKb("VmRSS:");

    // One frame for every repaint, as the window's backing store: a fresh 4 MB image per repaint
    // would time the system's first touch of its pages, not the explorer.
    QImage frame(screen.size(), QImage::Format_ARGB32_Premultiplied);
    {
        // The first frame is reported apart because it also pays for touching the new image's
        // memory, which the later frames reuse.
        QElapsedTimer first;
        first.start();
        screen.render(&frame);
        std::printf("first frame after loading (into a new image): %8.1f ms %s\n", ms(first), bench::loadNote().c_str());
    }
    // Applies a change through the screen and paints the whole window, both inside the time. The
    // value is taken before printing, so neither the output nor the load reading counts, and it is
    // returned for the callers that keep a worst case.
    auto timed = [&](const char* what, const std::function<void(ReportScreenState&)>& change) {
        QElapsedTimer k;
        k.start();
        screen.update(change);
        screen.render(&frame);
        const double v = ms(k);
        std::printf("  %-44s %8.1f ms  (%zu conversations) %s\n", what, v, screen.state().convos().size(),
                    bench::loadNote().c_str());
        return v;
    };

    // The model alone (grouping, filters, search), without the widgets.
    auto modelOnly = [&](const char* what, const std::function<void(ReportScreenState&)>& change) {
        // Changes the state directly instead of through screen.update(), so the widgets are not
        // refreshed. The clock starts after the change and covers working out the open
        // conversation, its rows and the counts by kind.
        ReportScreenState& s = screen.state();
        change(s);
        QElapsedTimer k;
        k.start();
        const report::Convo* open = s.openConvo();
        // No conversation may be open under the current filters, and then there are no thread rows
        // to work out.
        if (open)
            s.model.threadRows(*open, s.filters.query);
        s.kindCounts();
        std::printf("  model only, %-32s %8.1f ms  (%zu conversations) %s\n", what, ms(k), s.convos().size(),
                    bench::loadNote().c_str());
    };

    std::printf("records: %lld SMS in %zu conversations\n", records, screen.state().data->sms.convos.size());
    std::printf("read backup (reader):             %8.0f ms %s\n", readMs, readLoad.c_str());
    std::printf("prepare records (same worker):    %8.0f ms %s\n", prepareMs, prepareLoad.c_str());
    std::printf("keystrokes, typing \"concert\" (each a full refresh and repaint):\n");
    QString typed;
    double worstKey = 0;
    // A negative value marks that no key has been timed yet. The first key is kept apart because
    // the last line of the report sets it against one frame.
    double firstKey = -1;
    for (QChar c : QStringLiteral("concert")) {
        typed += c;
        const double key = timed(qPrintable(QStringLiteral("\"%1\"").arg(typed)), [&](ReportScreenState& s) { s.typeQuery(typed); });
        if (firstKey < 0)
            firstKey = key;
        worstKey = qMax(worstKey, key);
    }
    // Counts towards the worst keystroke too. Every generated text ends in a plain number, so the
    // trailing x rules out a match.
    worstKey = qMax(worstKey, timed("\"concert 999999x\" (no match, full scan)",
                                    [&](ReportScreenState& s) { s.typeQuery(QStringLiteral("concert 999999x")); }));
    timed("clear the search", [](ReportScreenState& s) { s.clearQuery(); });
    modelOnly("keystroke \"m\"", [](ReportScreenState& s) { s.typeQuery(QStringLiteral("m")); });
    modelOnly("keystroke \"mu\"", [](ReportScreenState& s) { s.typeQuery(QStringLiteral("mu")); });
    modelOnly("no match", [](ReportScreenState& s) { s.typeQuery(QStringLiteral("zzzz")); });
    modelOnly("date from 2018-06-01", [](ReportScreenState& s) { s.clearQuery(); s.pickFrom(QDate(2018, 6, 1)); });
    modelOnly("clear the dates", [](ReportScreenState& s) { s.clearDates(); });
    // Brings the widgets back in line with the state that modelOnly changed behind them, so the
    // next timed change does not pay for that as well.
    screen.refresh();
    const double dateMs = timed("date filter: from 2018-06-01",
                                [](ReportScreenState& s) { s.pickFrom(QDate(2018, 6, 1)); });
    // The lower bound set just before still holds, so this times a range with both ends.
    timed("date filter: until 2020-12-31", [](ReportScreenState& s) { s.pickTo(QDate(2020, 12, 31)); });
    timed("clear the dates", [](ReportScreenState& s) { s.clearDates(); });

    // The long conversation: its key is that of the first handle.
    const QString longKey = QStringLiteral("+33610000000");
    // Moves to another conversation first, so that choosing the long one next is a real change of
    // thread. back() needs the list to have at least one conversation.
    timed("choose another conversation", [&](ReportScreenState& s) {
        s.chooseConvo(screen.state().convos().back()->key);
    });
    const double openMs = timed(qPrintable(QStringLiteral("open the %1-message conversation").arg(longOne)),
                                [&](ReportScreenState& s) { s.chooseConvo(longKey); });
    // shownRows may be null when no thread is shown, which counts as 0 messages.
    std::printf("  long conversation shown: %lld messages\n",
                qint64(screen.state().shownRows ? screen.state().shownRows->size() : 0));
    double worstLong = 0;
    for (const char* q : {"p", "pa", "par", "pari", "paris"})
        worstLong = qMax(worstLong, timed(qPrintable(QStringLiteral("with it open, \"%1\"").arg(QLatin1String(q))),
                                          [q](ReportScreenState& s) { s.typeQuery(QString::fromLatin1(q)); }));
    // Many keystrokes with it open, for their spread: a word typed letter by letter, then cleared;
    // once repainting the whole window into the frame, once as the window repaints on screen (what
    // the keystroke changed, through the backing store).
    auto typeWords = [&](const char* how, bool onScreen) {
        std::vector<double> wall;
        std::vector<double> cpu;  // the window thread's own time: what a busy machine has to give it
        auto repaint = [&] {
            if (onScreen)
                QCoreApplication::processEvents();
            else
                screen.render(&frame);
        };
        // A value that is not a number reads as 0, and rounds must be at least 1: the figures
        // below index into wall and cpu, which need one keystroke or more.
        const int rounds = qEnvironmentVariableIsSet("BENCH_ROUNDS") ? qEnvironmentVariableIntValue("BENCH_ROUNDS") : 1;
        for (int round = 0; round < rounds; ++round)
            for (const char* w : {"paris", "demain", "gare", "train", "merci", "photo", "soir", "film", "lyon", "colis",
                                  "retard", "plage"}) {
                const QString word = QString::fromLatin1(w);
                // Types the word one letter at a time, left(1) up to the whole word. The twelve
                // words make 58 keystrokes a round.
                for (qsizetype k = 1; k <= word.size(); ++k) {
                    QElapsedTimer k1;
                    k1.start();
                    const double c0 = threadCpuMs();
                    screen.update([&](ReportScreenState& s) { s.typeQuery(word.left(k)); });
                    repaint();
                    wall.push_back(ms(k1));
                    cpu.push_back(threadCpuMs() - c0);
                }
                // The clearing is repainted but not recorded, so each word starts from an empty
                // search without adding to the figures.
                screen.update([](ReportScreenState& s) { s.clearQuery(); });
                repaint();
            }
        // The two lists are sorted separately, so the same index in each need not be the same
        // keystroke. With 58 values the median is index 29, the 90th percentile index 52 (58 * 9 /
        // 10) and the worst the last one.
        std::sort(wall.begin(), wall.end());
        std::sort(cpu.begin(), cpu.end());
        std::printf("  typing 12 words with it open, %s (%zu keystrokes): median %.1f, 90th percentile %.1f, worst "
                    "%.1f ms %s\n",
                    how, wall.size(), wall[wall.size() / 2], wall[wall.size() * 9 / 10], wall.back(),
                    bench::loadNote().c_str());
        std::printf("    the window thread's own time: median %.2f, 90th percentile %.2f ms\n", cpu[cpu.size() / 2],
                    cpu[cpu.size() * 9 / 10]);
        return wall.back();
    };
    typeWords("whole window", false);
    // The first run renders without handling events, so repaints it asked for may still be
    // waiting. They are handled here, not in the first keystroke of the on-screen run.
    QCoreApplication::processEvents();
    const double worstOnScreen = typeWords("as on screen", true);
    screen.update([](ReportScreenState& s) { s.typeQuery(QStringLiteral("paris")); });
    std::printf("  long conversation shown now: %lld messages\n",
                qint64(screen.state().shownRows ? screen.state().shownRows->size() : 0));
    timed("clear the search", [](ReportScreenState& s) { s.clearQuery(); });
    // Joined only now, so the worst keystroke in the summary covers typing both before and after
    // the long conversation was opened; the spread runs are left out.
    worstKey = qMax(worstKey, worstLong);
    // This timer also takes in the setup of the view's image, so the average per frame can lie
    // slightly above the single steps, which time only the move and the paint.
    QElapsedTimer scroll;
    scroll.start();
    auto* view = screen.threadPane()->view();
    std::vector<double> steps;
    QImage viewFrame(view->size(), QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer step;
        step.start();
        // Each step goes 2000 px further from the bottom, so 50 steps make the 100,000 px named in
        // the output.
        view->setDistanceFromBottom(view->distanceFromBottom() + 2000);
        view->render(&viewFrame);
        steps.push_back(ms(step));
    }
    std::sort(steps.begin(), steps.end());
    std::printf("  scrolling up 100,000 px in 50 frames:      %8.1f ms per frame, median %.1f, worst %.1f ms %s\n",
                ms(scroll) / 50, steps[steps.size() / 2], steps.back(), bench::loadNote().c_str());

    // The highest point since the reset above, so it includes the reading, the preparation and
    // everything timed on the screen.
    const qint64 peak = tw::test::statusKb("VmHWM:");
    // The texts themselves: each message's text and its folded copy, as UTF-16.
    qint64 textBytes = 0;
    for (const report::MessageSet* set : {&screen.state().data->sms, &screen.state().data->whatsapp}) {
        for (const report::MessageRow& row : set->rows)
            textBytes += row.text().size() * 2;
        // folded is counted apart from the rows because the set holds it as one text of its own;
        // two bytes for each UTF-16 unit, so 50 characters take 100 bytes.
        textBytes += set->folded.size() * 2;
    }
    // The kilobytes are turned back into bytes before the division: 500,000 KB over 1,000,000
    // records gives 512 bytes each. With no records the figure is 0 instead of a division by zero.
    std::printf("memory held by the loaded explorer: %.0f MiB, %.0f bytes per message\n", (loadedKb - before) / 1024.0,
                records ? (loadedKb - before) * 1024.0 / double(records) : 0.0);
    // What is left after the texts is the cost of everything else that loading added, such as the
    // row records and the widgets.
    std::printf("  of which texts (text + folded):   %.0f MiB; beyond them %.0f bytes per message\n",
                textBytes / 1048576.0, records ? ((loadedKb - before) * 1024.0 - double(textBytes)) / double(records) : 0.0);
    std::printf("peak memory added:                  %.0f MiB, %.0f bytes per message\n", (peak - before) / 1024.0,
                records ? (peak - before) * 1024.0 / double(records) : 0.0);
    // The targets are printed beside the figures and not enforced: main returns 0 even when one is
    // missed.
    std::printf("targets: keystroke < 50 ms (worst %.1f; as on screen %.1f), date change (%.1f), open < 300 ms (%.1f), "
                "< 1 KB per message %s\n",
                worstKey, worstOnScreen, dateMs, openMs, bench::loadNote().c_str());
    std::printf("one frame (16 ms): first keystroke %.1f, worst keystroke %.1f, date filter %.1f, open %.1f, worst scroll "
                "step %.1f ms\n",
                firstKey, worstKey, dateMs, openMs, steps.back());
    return 0;
}
