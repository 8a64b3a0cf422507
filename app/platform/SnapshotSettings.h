#pragma once

#include <QDateTime>
#include <QList>
#include <QProcessEnvironment>
#include <QSizeF>
#include <QString>

#include <optional>

namespace tw {

// The screenshot automation settings, one value per ZQ_ variable, read from the environment once
// when the value is made and fixed from then on (the process reads its own once, at the start, into
// its SnapshotRun). The mode is on when ZQ_SNAPSHOT exists; without it every mode-only value is
// absent. ZQ_DIR, ZQ_DARK, ZQ_PAGE and ZQ_EVIDENCE_RUN are read in every run.
class SnapshotSettings {
public:
    SnapshotSettings() = default;
    explicit SnapshotSettings(const QProcessEnvironment& environment);

    bool modeOn() const { return _path.has_value(); }

    const std::optional<QString>& snapshotPath() const { return _path; }
    // Seconds before the window capture: 8 when absent or unparsable, clamped to 0..86400.
    int snapshotWait() const { return _wait; }
    // ZQ_SIZE "WxH"; absent when a side is 0 or would exceed 16384 pixels at pixel ratio 2.
    const std::optional<QSizeF>& snapshotSize() const { return _size; }
    bool snapshotDark() const { return _dark; }
    const std::optional<QString>& snapshotDir() const { return _dir; }
    // "backup" when ZQ_PAGE is absent; otherwise the text as it stands.
    const QString& snapshotPage() const { return _page; }
    // Clamped to 0..100.
    std::optional<int> snapshotPct() const { return _pct; }
    const std::optional<QString>& snapshotDialog() const { return _dialog; }
    bool snapshotDevice() const { return _device; }
    bool snapshotEncrypts() const { return _encrypts; }
    const std::optional<QString>& snapshotProblem() const { return _problem; }
    const std::optional<QString>& snapshotPassword() const { return _password; }
    const std::optional<QString>& snapshotKind() const { return _kind; }
    const std::optional<QString>& snapshotCat() const { return _cat; }
    const std::optional<QDateTime>& snapshotFrom() const { return _from; }
    const std::optional<QDateTime>& snapshotTo() const { return _to; }
    const std::optional<QString>& snapshotSearch() const { return _search; }
    const std::optional<QString>& snapshotConvo() const { return _convo; }
    std::optional<double> snapshotScroll() const { return _scroll; }
    const std::optional<QString>& snapshotAsk() const { return _ask; }
    const std::optional<QString>& snapshotShot() const { return _shot; }
    const std::optional<QString>& snapshotPdf() const { return _pdf; }
    bool snapshotAiHistory() const { return _aiHistory; }
    const std::optional<QString>& snapshotBatch() const { return _batch; }
    const std::optional<QString>& snapshotEvidence() const { return _evidence; }
    const QList<int>& snapshotEvidenceThemes() const { return _evidenceThemes; }
    bool snapshotEvidenceRun() const { return _evidenceRun; }
    const std::optional<QString>& snapshotEvidenceSelect() const { return _evidenceSelect; }
    const std::optional<QString>& snapshotEvidenceSearch() const { return _evidenceSearch; }
    bool snapshotEvidenceKeepAi() const { return _evidenceKeepAi; }
    const std::optional<QString>& snapshotEvidenceList() const { return _evidenceList; }
    const std::optional<QString>& snapshotEvidencePdf() const { return _evidencePdf; }
    std::optional<int> snapshotView() const { return _view; }
    // ZQ_LANG as it stands: the interface language instead of the saved one; empty follows the system.
    const std::optional<QString>& snapshotLang() const { return _lang; }

    static constexpr int kMaxWaitSeconds = 86400;
    static constexpr int kMaxCapturePixels = 16384;

private:
    std::optional<QString> _path;
    int _wait = 8;
    std::optional<QSizeF> _size;
    bool _dark = false;
    std::optional<QString> _dir;
    QString _page = QStringLiteral("backup");
    std::optional<int> _pct;
    std::optional<QString> _dialog;
    bool _device = false;
    bool _encrypts = false;
    std::optional<QString> _problem;
    std::optional<QString> _password;
    std::optional<QString> _kind;
    std::optional<QString> _cat;
    std::optional<QDateTime> _from;
    std::optional<QDateTime> _to;
    std::optional<QString> _search;
    std::optional<QString> _convo;
    std::optional<double> _scroll;
    std::optional<QString> _ask;
    std::optional<QString> _shot;
    std::optional<QString> _pdf;
    bool _aiHistory = false;
    std::optional<QString> _batch;
    std::optional<QString> _evidence;
    QList<int> _evidenceThemes;
    bool _evidenceRun = true;
    std::optional<QString> _evidenceSelect;
    std::optional<QString> _evidenceSearch;
    bool _evidenceKeepAi = false;
    std::optional<QString> _evidenceList;
    std::optional<QString> _evidencePdf;
    std::optional<int> _view;
    std::optional<QString> _lang;
};

}
