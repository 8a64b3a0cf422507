#pragma once

#include <QObject>
#include <QString>

namespace tw {

// One long device task (a backup or a restore) as the job controller drives it. A job reports
// rising percentages and ends once, with `succeeded` or `failed`; `cancel` asks it to stop, and a
// stopped job ends with `failed` carrying an empty message.
class Job : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual void cancel() {}

signals:
    void progress(int percent);
    // `result` is what the job made (for a backup, the folder that now holds it).
    void succeeded(const QString& result);
    void failed(const QString& message);
};

}
