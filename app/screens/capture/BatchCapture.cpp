/*
 * Works through a list of capture tasks one at a time, since each capture drives the same visible
 * pane. `start` reads the list, `runTask` finds a message and hands it to the `ThreadCapture`, and
 * `captured` stores the image and moves on to the next index. Past the last index `writeSummary`
 * writes the collected entries and reports through `_done`. A failed image is remembered in
 * `_unwritten` and does not stop the run.
 */
#include "screens/capture/BatchCapture.h"

#include "capture/BatchSummary.h"
#include "capture/NearestRow.h"
#include "errors/Failure.h"
#include "platform/Log.h"
#include "platform/ReplacingFile.h"
#include "report/ReportScreenState.h"
#include "screens/capture/CaptureSource.h"
#include "screens/capture/ThreadCapture.h"

#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace tw {

using namespace report;

namespace {

void complain(const QString& text)
{
    std::fprintf(stderr, "Tallywick: batch capture: %s\n", qPrintable(text));
}

}

BatchCapture::BatchCapture(CaptureSource* screen, ThreadCapture* capture, QString taskListPath, Done done)
    : QObject(screen->sourceWidget())
    , _screen(screen)
    , _capture(capture)
    , _path(std::move(taskListPath))
    , _done(std::move(done))
{
}

// Both failures report through `_done` before this returns, with no task begun. An empty list goes
// straight to the summary.
void BatchCapture::start()
{
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly)) {
        _done(false, QStringLiteral("cannot read the task list: ") + file.errorString());
        return;
    }
    try {
        _tasks = parseBatchTasks(file.readAll());
    } catch (const BatchListError&) {
        _done(false, Failure::caught(lcReport(), "reading the batch task list").text);
        return;
    }
    runTask(0);
}

void BatchCapture::runTask(size_t index)
{
    if (index == _tasks.size()) {
        writeSummary();
        return;
    }
    const BatchTask& task = _tasks[index];
    // A word that names no category finds nothing.
    const std::optional<Category> category = categoryOf(task.category);
    if (category)
        _screen->update([&](ReportScreenState& s) { s.showUnfiltered(*category); });
    // The search runs from the event loop, after the change of category. The task is taken again
    // by its index because the reference above does not outlive this call.
    QTimer::singleShot(0, this, [this, index, category] {
        const BatchTask& task = _tasks[index];
        const std::optional<NearestRow> found =
            category ? nearestRow(_screen->state().convos(), task.at, task.match) : std::nullopt;
        if (!found) {
            _entries.push_back(batchSummaryEntry(task, std::nullopt));
            // Goes through the event loop, so a long run of tasks without a match does not nest
            // calls.
            QTimer::singleShot(0, this, [this, index] { runTask(index + 1); });
            return;
        }
        // The texts are copied into the entry before the capture changes the view. A find implies
        // a category, so `*category` below holds a value.
        _entries.push_back(batchSummaryEntry(
            task, BatchFind{found->convo->title, found->row->datetime(), found->distanceSeconds, found->row->text()}));
        _capture->captureMessage(*category, found->convo->key, found->row,
                                 [this, index](std::optional<QByteArray> png) { captured(index, std::move(png)); });
    });
}

// A task without an output path still had its message captured, but nothing is stored. Task
// numbers in the messages count from one, so index 0 is "task 1".
void BatchCapture::captured(size_t index, std::optional<QByteArray> png)
{
    const QString& out = _tasks[index].out;
    if (!out.isEmpty()) {
        QString error;
        if (!png)
            complain(QStringLiteral("task %1: no thread to capture; %2 is not written").arg(index + 1).arg(out));
        else if (!replaceFile(out, *png, &error))
            complain(QStringLiteral("task %1: %2").arg(index + 1).arg(error));
        if (!png || !error.isEmpty())
            _unwritten << out;
    }
    runTask(index + 1);
}

// The summary comes first, so it exists even when images are missing; its own failure is reported
// in preference to theirs.
void BatchCapture::writeSummary()
{
    const QString path = batchSummaryPath(_path);
    QString error;
    if (!replaceFile(path, batchSummaryText(_entries), &error)) {
        _done(false, error);
        return;
    }
    if (!_unwritten.isEmpty()) {
        _done(false, QStringLiteral("the summary is written, not the images ") + _unwritten.join(QStringLiteral(", ")));
        return;
    }
    _done(true, {});
}

}
