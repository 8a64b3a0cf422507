#include "platform/SnapshotSettings.h"

#include "platform/IsoDateTime.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tw {

namespace {

// A whole number written with digits only (an optional sign first); saturates instead of overflowing.
std::optional<qint64> wholeNumber(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const bool negative = text.startsWith(QLatin1Char('-'));
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 10 - 10;
    qint64 value = 0;
    for (QChar c : text) {
        if (!c.isDigit())
            continue;
        value = std::min(limit, value * 10 + c.digitValue());
    }
    return negative ? -value : value;
}

std::optional<int> intValue(const QString& text)
{
    const auto value = wholeNumber(text);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<double> realNumber(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?$)"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::unique_ptr<SnapshotSettings>& currentSlot()
{
    static std::unique_ptr<SnapshotSettings> slot;
    return slot;
}

std::mutex& currentLock()
{
    static std::mutex lock;
    return lock;
}

}

SnapshotSettings::SnapshotSettings(Lookup lookup)
    : _lookup(std::move(lookup))
{
}

SnapshotSettings::SnapshotSettings(const QProcessEnvironment& environment)
    : SnapshotSettings([environment](const char* name) -> std::optional<QString> {
          const QString key = QString::fromLatin1(name);
          if (!environment.contains(key))
              return std::nullopt;
          return environment.value(key);
      })
{
}

const SnapshotSettings& SnapshotSettings::current()
{
    std::lock_guard guard(currentLock());
    auto& slot = currentSlot();
    if (!slot) {
        slot.reset(new SnapshotSettings([](const char* name) -> std::optional<QString> {
            if (!qEnvironmentVariableIsSet(name))
                return std::nullopt;
            return qEnvironmentVariable(name);
        }));
    }
    return *slot;
}

void SnapshotSettings::resetCurrentForTesting()
{
    std::lock_guard guard(currentLock());
    currentSlot().reset();
}

std::optional<QString> SnapshotSettings::raw(const char* name) const
{
    return _lookup(name);
}

std::optional<QString> SnapshotSettings::gated(const char* name) const
{
    if (!modeOn())
        return std::nullopt;
    return raw(name);
}

bool SnapshotSettings::exactly(const char* name, const char* value) const
{
    const auto v = gated(name);
    return v && *v == QLatin1String(value);
}

const std::optional<QString>& SnapshotSettings::text(const char* name,
                                                     std::optional<std::optional<QString>>& slot) const
{
    return cached(slot, [&] { return gated(name); });
}

const std::optional<QString>& SnapshotSettings::snapshotPath() const
{
    return cached(_path, [&] { return raw("ZQ_SNAPSHOT"); });
}

int SnapshotSettings::snapshotWait() const
{
    return cached(_wait, [&] {
        const auto v = gated("ZQ_WAIT");
        const auto seconds = v ? wholeNumber(*v) : std::nullopt;
        if (!seconds)
            return 8;
        return static_cast<int>(std::clamp<qint64>(*seconds, 0, kMaxWaitSeconds));
    });
}

const std::optional<QSizeF>& SnapshotSettings::snapshotSize() const
{
    return cached(_size, [&]() -> std::optional<QSizeF> {
        static const QRegularExpression pattern(QStringLiteral("^(\\d+)x(\\d+)$"));
        const auto v = gated("ZQ_SIZE");
        if (!v)
            return std::nullopt;
        const QRegularExpressionMatch m = pattern.match(*v);
        if (!m.hasMatch())
            return std::nullopt;
        const double width = m.captured(1).toDouble();
        const double height = m.captured(2).toDouble();
        const double limit = kMaxCapturePixels / 2.0;
        if (width <= 0 || height <= 0 || width > limit || height > limit)
            return std::nullopt;
        return QSizeF(width, height);
    });
}

bool SnapshotSettings::snapshotDark() const
{
    return cached(_dark, [&] { return raw("ZQ_DARK") == QStringLiteral("1"); });
}

const std::optional<QString>& SnapshotSettings::snapshotDir() const
{
    return cached(_dir, [&] { return raw("ZQ_DIR"); });
}

const QString& SnapshotSettings::snapshotPage() const
{
    return cached(_page, [&] { return raw("ZQ_PAGE").value_or(QStringLiteral("backup")); });
}

std::optional<int> SnapshotSettings::snapshotPct() const
{
    return cached(_pct, [&]() -> std::optional<int> {
        const auto v = gated("ZQ_PCT");
        const auto pct = v ? wholeNumber(*v) : std::nullopt;
        if (!pct)
            return std::nullopt;
        return static_cast<int>(std::clamp<qint64>(*pct, 0, 100));
    });
}

const std::optional<QString>& SnapshotSettings::snapshotDialog() const { return text("ZQ_DIALOG", _dialog); }

bool SnapshotSettings::snapshotDevice() const
{
    return cached(_device, [&] { return exactly("ZQ_DEVICE", "1"); });
}

bool SnapshotSettings::snapshotEncrypts() const
{
    return cached(_encrypts, [&] { return exactly("ZQ_ENCRYPTS", "1"); });
}

const std::optional<QString>& SnapshotSettings::snapshotProblem() const { return text("ZQ_PROBLEM", _problem); }
const std::optional<QString>& SnapshotSettings::snapshotPassword() const { return text("ZQ_PASSWORD", _password); }
const std::optional<QString>& SnapshotSettings::snapshotKind() const { return text("ZQ_KIND", _kind); }
const std::optional<QString>& SnapshotSettings::snapshotCat() const { return text("ZQ_CAT", _cat); }

const std::optional<QDateTime>& SnapshotSettings::snapshotFrom() const
{
    return cached(_from, [&]() -> std::optional<QDateTime> {
        const auto v = gated("ZQ_FROM");
        return v ? parseIsoDateTime(*v) : std::nullopt;
    });
}

const std::optional<QDateTime>& SnapshotSettings::snapshotTo() const
{
    return cached(_to, [&]() -> std::optional<QDateTime> {
        const auto v = gated("ZQ_TO");
        return v ? parseIsoDateTime(*v) : std::nullopt;
    });
}

const std::optional<QString>& SnapshotSettings::snapshotSearch() const { return text("ZQ_SEARCH", _search); }
const std::optional<QString>& SnapshotSettings::snapshotConvo() const { return text("ZQ_CONVO", _convo); }

std::optional<double> SnapshotSettings::snapshotScroll() const
{
    return cached(_scroll, [&]() -> std::optional<double> {
        const auto v = gated("ZQ_SCROLL");
        return v ? realNumber(*v) : std::nullopt;
    });
}

const std::optional<QString>& SnapshotSettings::snapshotAsk() const { return text("ZQ_ASK", _ask); }
const std::optional<QString>& SnapshotSettings::snapshotShot() const { return text("ZQ_SHOT", _shot); }
const std::optional<QString>& SnapshotSettings::snapshotPdf() const { return text("ZQ_PDF", _pdf); }

bool SnapshotSettings::snapshotAiHistory() const
{
    return cached(_aiHistory, [&] { return exactly("ZQ_AI_HISTORY", "1"); });
}

const std::optional<QString>& SnapshotSettings::snapshotBatch() const { return text("ZQ_BATCH", _batch); }
const std::optional<QString>& SnapshotSettings::snapshotEvidence() const { return text("ZQ_EVIDENCE", _evidence); }

const QList<int>& SnapshotSettings::snapshotEvidenceThemes() const
{
    return cached(_themes, [&] {
        QList<int> themes;
        const auto v = gated("ZQ_EVIDENCE_THEMES");
        if (!v)
            return themes;
        for (const QString& part : v->split(QLatin1Char(',')))
            if (const auto n = intValue(part))
                themes.append(*n);
        return themes;
    });
}

bool SnapshotSettings::snapshotEvidenceRun() const
{
    return cached(_evidenceRun, [&] { return raw("ZQ_EVIDENCE_RUN") != QStringLiteral("0"); });
}

const std::optional<QString>& SnapshotSettings::snapshotEvidenceSelect() const
{
    return text("ZQ_EVIDENCE_SELECT", _evidenceSelect);
}

const std::optional<QString>& SnapshotSettings::snapshotEvidenceSearch() const
{
    return text("ZQ_EVIDENCE_SEARCH", _evidenceSearch);
}

bool SnapshotSettings::snapshotEvidenceKeepAi() const
{
    return cached(_evidenceKeepAi, [&] { return exactly("ZQ_EVIDENCE_KEEP", "ai"); });
}

const std::optional<QString>& SnapshotSettings::snapshotEvidenceList() const
{
    return text("ZQ_EVIDENCE_LIST", _evidenceList);
}

const std::optional<QString>& SnapshotSettings::snapshotEvidencePdf() const
{
    return text("ZQ_EVIDENCE_PDF", _evidencePdf);
}

std::optional<int> SnapshotSettings::snapshotView() const
{
    return cached(_view, [&]() -> std::optional<int> {
        const auto v = gated("ZQ_VIEW");
        return v ? intValue(*v) : std::nullopt;
    });
}

}
