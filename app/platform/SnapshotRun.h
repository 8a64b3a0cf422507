#pragma once

#include "platform/SnapshotSettings.h"

#include <QObject>
#include <QString>

#include <map>
#include <set>

namespace tw {

// The screenshot run of this process: the ZQ_ settings, read once at the start, and the outputs
// still to be written. The application root owns it and hands it to what needs it. It is the one way
// the screenshot mode ends the process; the first end wins. The outputs the settings ask for
// (ZQ_SHOT, ZQ_PDF, ZQ_BATCH, ZQ_EVIDENCE_LIST, ZQ_EVIDENCE_PDF) are expected from the start: a run
// that ends while one of them is not written ends with code 1 and names it on stderr.
class SnapshotRun : public QObject {
    Q_OBJECT
public:
    // Registers the outputs the settings ask for. The default settings are those of a run outside the mode.
    explicit SnapshotRun(SnapshotSettings settings = {}, QObject* parent = nullptr);

    const SnapshotSettings& settings() const { return _settings; }
    bool modeOn() const { return _settings.modeOn(); }

    // The feature behind `variable` has written its output.
    void written(const char* variable);
    // The writer behind `variable` has started: a successful end of the run waits for it (60 s at most).
    void underway(const char* variable);
    // It could not: names the variable, the path and the reason on stderr and ends the run with code 1.
    void fail(const char* variable, const QString& path, const QString& reason);
    void finish(int exitCode);
    bool finished() const { return _finished; }

private:
    bool anyUnderwayPending() const;

    SnapshotSettings _settings;
    // Variable → path of the outputs still to be written.
    std::map<QString, QString> _pending;
    // Outputs whose writer has been started; the end of the run waits for them.
    std::set<QString> _underway;
    bool _finished = false;
    // Set while the end of the run waits for underway outputs; cleared when the wait is over.
    bool _waiting = false;
    bool _waited = false;
};

}
