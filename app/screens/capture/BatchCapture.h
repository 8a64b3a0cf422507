#pragma once

#include "capture/BatchTask.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <vector>

namespace tw {

class CaptureSource;
class ThreadCapture;

// The screenshot mode's batch of message captures: reads the task list, captures for each task the
// message nearest to its moment and writes the summary beside the list. `done` tells whether all of
// it is written: not when the list cannot be read or has a malformed task (then nothing is
// captured and no summary written), nor when a requested image could not be written (after the
// summary).
class BatchCapture : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(bool written, const QString& error)>;

    BatchCapture(CaptureSource* screen, ThreadCapture* capture, QString taskListPath, Done done);

    void start();

private:
    void runTask(size_t index);
    void captured(size_t index, std::optional<QByteArray> png);
    void writeSummary();

    CaptureSource* _screen;
    ThreadCapture* _capture;
    QString _path;
    Done _done;
    std::vector<BatchTask> _tasks;
    nlohmann::ordered_json _entries = nlohmann::ordered_json::array();
    QStringList _unwritten;
};

}
