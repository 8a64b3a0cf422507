#pragma once

#include "home/DeviceMemory.h"

#include <QObject>
#include <QString>

#include <memory>

class QWidget;

namespace tw {

class JobController;

// What the home screen needs of the navigator that shows it: the job controller that outlives the
// screens, the explorer of a backup (which the home screen places), and word when the home screen is
// shown again.
class HomeNavigator : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual JobController& jobs() const = 0;
    // The last scan and the chosen device, kept across the home screens a language change builds.
    virtual std::shared_ptr<DeviceMemory> deviceMemory() const = 0;
    // Makes the explorer of a backup, closing one already open; the caller places it.
    virtual QWidget* makeReportScreen(const QString& backupPath, const QString& deviceName) = 0;

signals:
    void homeShown(QWidget* home);
};

}
