#pragma once

#include "capture/BatchTask.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <vector>

namespace tw {

class ReportScreen;
class ThreadCapture;

// The screenshot mode's batch of message captures: reads the task list, captures for each task the
// message nearest to its moment, writes the summary beside the list and ends the run. A list that
// cannot be read or has a malformed task ends the run with code 1 before anything is captured; a
// requested image that could not be written ends it with code 1 after the summary.
class BatchCapture : public QObject {
    Q_OBJECT
public:
    BatchCapture(ReportScreen* screen, ThreadCapture* capture, QString taskListPath);

    void start();

private:
    void runTask(size_t index);
    void captured(size_t index, std::optional<QByteArray> png);
    void writeSummary();

    ReportScreen* _screen;
    ThreadCapture* _capture;
    QString _path;
    std::vector<BatchTask> _tasks;
    nlohmann::ordered_json _entries = nlohmann::ordered_json::array();
    QStringList _unwritten;
};

}
