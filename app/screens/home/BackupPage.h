#pragma once

#include "screens/home/JobProgress.h"
#include "backup/BackupLibrary.h"
#include "device/DeviceScan.h"

#include <QWidget>

class QPushButton;
class QStackedWidget;

namespace tw {

class ElidedLabel;
class EmptyState;
class Meter;

// The home screen's first page: the chosen device with its last backup and the progress of a running
// job, or the invitation to connect a device, or the problem of the last scan.
class BackupPage : public QWidget {
    Q_OBJECT
public:
    explicit BackupPage(QWidget* parent = nullptr);

    struct View {
        const device::DeviceMap* device = nullptr;
        const BackupListEntry* backup = nullptr;
        const device::DeviceScan* lastScan = nullptr;
        JobProgress job;
    };
    void refresh(const View& view);

    // "device", "plug" or "problem".
    QString shownName() const;
    EmptyState* problemState() const { return _problem; }
    QPushButton* readButton() const { return _read; }
    QPushButton* retryButton() const { return _retry; }
    ElidedLabel* heroTitle() const { return _title; }
    ElidedLabel* heroLine() const { return _line; }

signals:
    void exploreRequested(const BackupListEntry& backup);
    void retryRequested();

private:
    void showProblem(const device::DeviceScan& scan);

    QStackedWidget* _stack;
    QWidget* _hero;
    EmptyState* _plug;
    EmptyState* _problem = nullptr;
    QWidget* _problemHolder;
    QString _problemKey;
    ElidedLabel* _title;
    ElidedLabel* _line;
    QWidget* _progress;
    ElidedLabel* _percent;
    ElidedLabel* _status;
    Meter* _meter;
    ElidedLabel* _keepPlugged;
    QPushButton* _read;
    QPushButton* _retry = nullptr;
    std::optional<BackupListEntry> _backup;
};

}
