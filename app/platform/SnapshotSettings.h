#pragma once

#include <QDateTime>
#include <QList>
#include <QProcessEnvironment>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tw {

// The screenshot automation settings, one read-only value per ZQ_ variable. Each value is computed
// from the environment the first time it is read and then kept. The mode is on when ZQ_SNAPSHOT
// exists; without it every mode-only value reads as absent. ZQ_DIR, ZQ_DARK, ZQ_PAGE and
// ZQ_EVIDENCE_RUN are read in every run.
class SnapshotSettings {
public:
    // Settings over a fixed environment (tests, tools).
    explicit SnapshotSettings(const QProcessEnvironment& environment);
    SnapshotSettings(const SnapshotSettings&) = delete;
    SnapshotSettings& operator=(const SnapshotSettings&) = delete;

    // The settings of this process, read from its live environment.
    static const SnapshotSettings& current();
    // Forgets every value read so far, so the next reads take the environment again.
    static void resetCurrentForTesting();

    bool modeOn() const { return snapshotPath().has_value(); }

    const std::optional<QString>& snapshotPath() const;
    // Seconds before the window capture: 8 when absent or unparsable, clamped to 0..86400.
    int snapshotWait() const;
    // ZQ_SIZE "WxH"; absent when a side is 0 or would exceed 16384 pixels at pixel ratio 2.
    const std::optional<QSizeF>& snapshotSize() const;
    bool snapshotDark() const;
    const std::optional<QString>& snapshotDir() const;
    // "backup" when ZQ_PAGE is absent; otherwise the text as it stands.
    const QString& snapshotPage() const;
    // Clamped to 0..100.
    std::optional<int> snapshotPct() const;
    const std::optional<QString>& snapshotDialog() const;
    bool snapshotDevice() const;
    bool snapshotEncrypts() const;
    const std::optional<QString>& snapshotProblem() const;
    const std::optional<QString>& snapshotPassword() const;
    const std::optional<QString>& snapshotKind() const;
    const std::optional<QString>& snapshotCat() const;
    const std::optional<QDateTime>& snapshotFrom() const;
    const std::optional<QDateTime>& snapshotTo() const;
    const std::optional<QString>& snapshotSearch() const;
    const std::optional<QString>& snapshotConvo() const;
    std::optional<double> snapshotScroll() const;
    const std::optional<QString>& snapshotAsk() const;
    const std::optional<QString>& snapshotShot() const;
    const std::optional<QString>& snapshotPdf() const;
    bool snapshotAiHistory() const;
    const std::optional<QString>& snapshotBatch() const;
    const std::optional<QString>& snapshotEvidence() const;
    const QList<int>& snapshotEvidenceThemes() const;
    bool snapshotEvidenceRun() const;
    const std::optional<QString>& snapshotEvidenceSelect() const;
    const std::optional<QString>& snapshotEvidenceSearch() const;
    bool snapshotEvidenceKeepAi() const;
    const std::optional<QString>& snapshotEvidenceList() const;
    const std::optional<QString>& snapshotEvidencePdf() const;
    std::optional<int> snapshotView() const;

    static constexpr int kMaxWaitSeconds = 86400;
    static constexpr int kMaxCapturePixels = 16384;

private:
    using Lookup = std::function<std::optional<QString>(const char* name)>;
    explicit SnapshotSettings(Lookup lookup);

    std::optional<QString> raw(const char* name) const;
    std::optional<QString> gated(const char* name) const;
    bool exactly(const char* name, const char* value) const;
    const std::optional<QString>& text(const char* name, std::optional<std::optional<QString>>& slot) const;

    template <class T, class Compute>
    const T& cached(std::optional<T>& slot, Compute compute) const
    {
        std::lock_guard guard(_lock);
        if (!slot)
            slot.emplace(compute());
        return *slot;
    }

    Lookup _lookup;
    mutable std::recursive_mutex _lock;

    mutable std::optional<std::optional<QString>> _path, _dir, _dialog, _problem, _password, _kind, _cat, _search,
        _convo, _ask, _shot, _pdf, _batch, _evidence, _evidenceSelect, _evidenceSearch, _evidenceList, _evidencePdf;
    mutable std::optional<int> _wait;
    mutable std::optional<std::optional<QSizeF>> _size;
    mutable std::optional<bool> _dark, _device, _encrypts, _aiHistory, _evidenceRun, _evidenceKeepAi;
    mutable std::optional<QString> _page;
    mutable std::optional<std::optional<int>> _pct, _view;
    mutable std::optional<std::optional<QDateTime>> _from, _to;
    mutable std::optional<std::optional<double>> _scroll;
    mutable std::optional<QList<int>> _themes;
};

}
