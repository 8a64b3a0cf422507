#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

namespace tw {

// Word of every write to the preference table (platform/Preferences), for the parts of the running
// program that follow a preference: the interface language, the statistics switch, the backup
// folder. A write that could not be saved comes with `saved` false; each follower decides whether
// the value holds for this run.
class PreferenceWrites : public QObject {
    Q_OBJECT
public:
    static PreferenceWrites& instance();

signals:
    void written(const QString& key, const QVariant& value, bool saved);

private:
    using QObject::QObject;
};

}
