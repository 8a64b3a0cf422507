/*
 * Turns the ZQ_ environment variables into typed settings, once, in the constructor. A few are
 * read in every run; the rest are read only when modeOn() holds and otherwise keep their defaults.
 * Text goes through strict parsers that give no value for malformed input, so a typing mistake
 * reads as a missing setting and not as zero.
 */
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
    // Low enough that one more step cannot overflow: ten times the limit plus 9 is still below the
    // qint64 maximum, and the negated value fits too.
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
    // A number that saturated in wholeNumber is far outside int, so it is refused here and not cut
    // down to a wrong value.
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

std::optional<QSizeF> captureSize(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)x(\\d+)$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Read as doubles so that a very long row of digits fails the range check below instead of
    // overflowing an integer. The limit holds for each side on its own, and "0x800" is refused.
    const double width = m.captured(1).toDouble();
    const double height = m.captured(2).toDouble();
    const double limit = SnapshotSettings::kMaxCapturePixels / 2.0;
    if (width <= 0 || height <= 0 || width > limit || height > limit)
        return std::nullopt;
    return QSizeF(width, height);
}

QList<int> numberList(const QString& text)
{
    QList<int> numbers;
    // Parts that are not plain integers are dropped and the others kept: "1,x,3" gives 1 and 3,
    // and in "1, 3" the space costs the 3. Order and duplicates stay as written.
    for (const QString& part : text.split(QLatin1Char(',')))
        if (const auto n = intValue(part))
            numbers.append(*n);
    return numbers;
}

}

SnapshotSettings::SnapshotSettings(const QProcessEnvironment& environment)
{
    // Keeps an unset variable apart from one set to an empty text: only the unset one gives no
    // value, so an empty ZQ_PAGE does not fall back to "backup".
    auto raw = [&](const char* name) -> std::optional<QString> {
        const QString key = QString::fromLatin1(name);
        if (!environment.contains(key))
            return std::nullopt;
        return environment.value(key);
    };
    _path = raw("ZQ_SNAPSHOT");
    _dark = raw("ZQ_DARK") == QStringLiteral("1");
    _dir = raw("ZQ_DIR");
    _page = raw("ZQ_PAGE").value_or(QStringLiteral("backup"));
    // On unless switched off: an unset variable differs from "0" and gives true, whereas ZQ_DARK
    // needs an explicit "1".
    _evidenceRun = raw("ZQ_EVIDENCE_RUN") != QStringLiteral("0");
    if (!modeOn())
        return;

    auto exactly = [&](const char* name, const char* value) { return raw(name) == QLatin1String(value); };
    if (const auto v = raw("ZQ_WAIT"))
        if (const auto seconds = wholeNumber(*v))
            _wait = static_cast<int>(std::clamp<qint64>(*seconds, 0, kMaxWaitSeconds));
    if (const auto v = raw("ZQ_SIZE"))
        _size = captureSize(*v);
    if (const auto v = raw("ZQ_PCT"))
        if (const auto pct = wholeNumber(*v))
            _pct = static_cast<int>(std::clamp<qint64>(*pct, 0, 100));
    _dialog = raw("ZQ_DIALOG");
    _device = exactly("ZQ_DEVICE", "1");
    _encrypts = exactly("ZQ_ENCRYPTS", "1");
    _problem = raw("ZQ_PROBLEM");
    _password = raw("ZQ_PASSWORD");
    _kind = raw("ZQ_KIND");
    _cat = raw("ZQ_CAT");
    if (const auto v = raw("ZQ_FROM"))
        _from = parseIsoDateTime(*v);
    if (const auto v = raw("ZQ_TO"))
        _to = parseIsoDateTime(*v);
    _search = raw("ZQ_SEARCH");
    _convo = raw("ZQ_CONVO");
    if (const auto v = raw("ZQ_SCROLL"))
        _scroll = realNumber(*v);
    _ask = raw("ZQ_ASK");
    _shot = raw("ZQ_SHOT");
    _pdf = raw("ZQ_PDF");
    _aiHistory = exactly("ZQ_AI_HISTORY", "1");
    _batch = raw("ZQ_BATCH");
    _evidence = raw("ZQ_EVIDENCE");
    if (const auto v = raw("ZQ_EVIDENCE_THEMES"))
        _evidenceThemes = numberList(*v);
    _evidenceSelect = raw("ZQ_EVIDENCE_SELECT");
    _evidenceSearch = raw("ZQ_EVIDENCE_SEARCH");
    _evidenceKeepAi = exactly("ZQ_EVIDENCE_KEEP", "ai");
    _evidenceList = raw("ZQ_EVIDENCE_LIST");
    _evidencePdf = raw("ZQ_EVIDENCE_PDF");
    if (const auto v = raw("ZQ_VIEW"))
        _view = intValue(*v);
    _lang = raw("ZQ_LANG");
}

}
