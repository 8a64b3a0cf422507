/*
 * Runs the tasks of a list one after another on the live report screen. For each task it clears
 * the filters, looks for the nearest message, adds a summary entry and hands the message to the
 * thread capture, whose callback starts the next task. The index passed along is the only cursor,
 * and entries and unwritten paths pile up in the object until the summary is written. Every path
 * ends in SnapshotMode::finish.
 */
#include "screens/BatchCapture.h"

#include "SnapshotMode.h"
#include "capture/BatchSummary.h"
#include "capture/NearestMessage.h"
#include "platform/FileReplace.h"
#include "screens/ReportScreen.h"
#include "screens/ThreadCapture.h"
#include "screens/report/RecordDate.h"

#include <QFile>
#include <QTimer>

#include <cstdio>

namespace tw {

using namespace report;

namespace {

void complain(const QString& text)
{
    std::fprintf(stderr, "Tallywick: batch capture: %s\n", qPrintable(text));
}

struct Nearest {
    const Convo* convo = nullptr;
    const MessageRow* row = nullptr;
    qint64 distance = 0;
};

// Every listed conversation in order and every row of it in order; the first nearest one wins.
std::optional<Nearest> findNearest(ReportScreenState& state, const BatchTask& task)
{
    NearestMessage nearest(task.at, task.match);
    std::optional<Nearest> best;
    for (const Convo* convo : state.convos())
        for (qsizetype k = 0; k < convo->size(); ++k) {
            const MessageRow& row = convo->row(k);
            if (nearest.offer(recordDateTime(row.datetime()), row.text()))
                best = Nearest{convo, &row, 0};
        }
    // An accepted offer only says that the row is the best so far, so the distance is filled in
    // once, after the last row.
    if (best)
        best->distance = nearest.distanceSeconds();
    return best;
}

}

BatchCapture::BatchCapture(ReportScreen* screen, ThreadCapture* capture, QString taskListPath)
    : QObject(screen)
    , _screen(screen)
    , _capture(capture)
    , _path(std::move(taskListPath))
{
}

void BatchCapture::start()
{
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly)) {
        complain(QStringLiteral("cannot read %1: %2").arg(_path, file.errorString()));
        SnapshotMode::finish(1);
        return;
    }
    try {
        _tasks = parseBatchTasks(file.readAll());
    } catch (const BatchListError& e) {
        complain(QStringLiteral("%1: %2").arg(_path, QString::fromStdString(e.what())));
        SnapshotMode::finish(1);
        return;
    }
    runTask(0);
}

void BatchCapture::runTask(size_t index)
{
    // An empty list arrives here at once and still gets a summary.
    if (index == _tasks.size()) {
        writeSummary();
        return;
    }
    const BatchTask& task = _tasks[index];
    // Filters left from the previous task could hide the message looked for.
    _screen->update([&](ReportScreenState& s) { s.showUnfiltered(task.category); });
    // The search waits for a new turn of the event loop, after the update has returned. The lambda
    // takes the index and looks the task up again, as the local reference ends with this call.
    QTimer::singleShot(0, this, [this, index] {
        const BatchTask& task = _tasks[index];
        const std::optional<Nearest> found = findNearest(_screen->state(), task);
        if (!found) {
            _entries.push_back(batchSummaryEntry(task, std::nullopt));
            QTimer::singleShot(0, this, [this, index] { runTask(index + 1); });
            return;
        }
        // Added before the capture, so the entry stands even if no image comes back, and entries
        // keep the order of the tasks.
        _entries.push_back(batchSummaryEntry(
            task, BatchFind{found->convo->title, found->row->datetime(), found->distance, found->row->text()}));
        _capture->captureMessage(task.category, found->convo->key, found->row,
                                 [this, index](std::optional<QByteArray> png) { captured(index, std::move(png)); });
    });
}

void BatchCapture::captured(size_t index, std::optional<QByteArray> png)
{
    const QString& out = _tasks[index].out;
    // A task without an output path is captured all the same, but its image is dropped.
    if (!out.isEmpty()) {
        QString error;
        if (!png)
            complain(QStringLiteral("task %1: no thread to capture; %2 is not written").arg(index + 1).arg(out));
        else if (!replaceFile(out, *png, &error))
            complain(QStringLiteral("task %1: %2").arg(index + 1).arg(error));
        if (!png || !error.isEmpty())
            _unwritten << out;
    }
    // A failed image does not stop the batch; it only affects the exit code.
    runTask(index + 1);
}

void BatchCapture::writeSummary()
{
    const QString path = batchSummaryPath(_path);
    QString error;
    if (!replaceFile(path, batchSummaryText(_entries), &error)) {
        complain(error);
        SnapshotMode::finish(1);
        return;
    }
    SnapshotMode::finish(_unwritten.isEmpty() ? 0 : 1);
}

}
