/*
 * Drives the evidence builder from a run's settings instead of a user's clicks: it fills the
 * builder's state at once and, a second later, either replays a selection file or starts the
 * analysis and exports what it found. Both routes lead to buildPdf, which works from the items
 * marked as kept in the builder's state. An output announced as underway is reported by the later
 * steps as written or failed under the same name. The deferred work holds the builder weakly and
 * owns a copy of the settings, because it runs after the call has returned.
 */
#include "screens/evidence/EvidenceHooks.h"

#include "platform/SnapshotRun.h"
#include "evidence/EvidenceList.h"
#include "evidence/EvidenceSelection.h"
#include "l10n/Catalog.h"
#include "platform/ReplacingFile.h"
#include "platform/SnapshotSettings.h"
#include "screens/evidence/EvidenceBuilder.h"
#include "screens/evidence/EvidenceSetupPage.h"

#include <QFile>
#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace tw {

namespace {

using evidence::EvidenceStep;

void reportPdf(const QString& path, bool written, const QString& error)
{
    written ? SnapshotMode::written("ZQ_EVIDENCE_PDF") : SnapshotMode::fail("ZQ_EVIDENCE_PDF", path, error);
}

void buildPdf(EvidenceBuilder* builder, const SnapshotSettings& zq)
{
    const auto& pdf = zq.snapshotEvidencePdf();
    if (!pdf)
        return;
    // A build with nothing kept is not started; the failure is reported here so that the requested
    // output still gets its answer.
    if (builder->state().keptCount() == 0) {
        SnapshotMode::fail("ZQ_EVIDENCE_PDF", *pdf, QStringLiteral("no message is kept"));
        return;
    }
    // The callback owns a copy of the path, since `pdf` only refers into the settings and the
    // build may end later.
    builder->build(*pdf, [path = *pdf](bool written, const QString& error) { reportPdf(path, written, error); });
}

void afterRun(EvidenceBuilder* builder, const SnapshotSettings& zq)
{
    evidence::EvidenceState& state = builder->state();
    if (zq.snapshotEvidenceSearch())
        state.reviewSearch = *zq.snapshotEvidenceSearch();
    // Unless the setting preserves the marks the run left, every item is kept, so the PDF covers
    // all of them. This comes before the refresh, the list and the PDF, which all read the marks.
    if (!zq.snapshotEvidenceKeepAi())
        for (auto& item : state.items())
            item.keep = true;
    builder->refresh();
    if (const auto& list = zq.snapshotEvidenceList()) {
        QString error;
        if (replaceFile(*list, evidence::itemListJson(state, l10n::tr().evidenceMe()), &error))
            SnapshotMode::written("ZQ_EVIDENCE_LIST");
        else
            SnapshotMode::fail("ZQ_EVIDENCE_LIST", *list, error);
    }
    buildPdf(builder, zq);
}

// Needs a selection path, which it dereferences unchecked. The reason goes to stderr in any case,
// and to the PDF's report only when a PDF was requested.
void stopSelection(const SnapshotSettings& zq, const QString& why)
{
    std::fprintf(stderr, "Tallywick: the evidence selection %s was not used: %s\n",
                 qPrintable(*zq.snapshotEvidenceSelect()), qPrintable(why));
    if (const auto& pdf = zq.snapshotEvidencePdf())
        SnapshotMode::fail("ZQ_EVIDENCE_PDF", *pdf, why);
}

void buildFromSelection(EvidenceBuilder* builder, const SnapshotSettings& zq)
{
    const QString path = *zq.snapshotEvidenceSelect();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        stopSelection(zq, file.errorString());
        return;
    }
    evidence::EvidenceState& state = builder->state();
    if (state.chosen().empty()) {
        stopSelection(zq, QStringLiteral("no conversation is chosen"));
        return;
    }
    const auto result = evidence::matchSelection(file.readAll(), state.excerpt().byNumber);
    if (!result) {
        stopSelection(zq, QStringLiteral("not an array of entries with a date"));
        return;
    }
    QString error;
    // The summary lands beside the selection: "a.json" gives "a.json.bilan.json". It is written
    // before the items are accepted, so a failed write leaves the builder's items and step as they
    // were.
    if (!replaceFile(path + QStringLiteral(".bilan.json"), evidence::selectionSummaryJson(*result), &error)) {
        stopSelection(zq, error);
        return;
    }
    state.acceptItems(result->items);
    state.step = EvidenceStep::Review;
    builder->refresh();
    // A selection that matched nothing still shows the review step, but the PDF fails with this
    // more precise reason than buildPdf would give.
    if (zq.snapshotEvidencePdf() && !result->items.empty())
        buildPdf(builder, zq);
    else if (const auto& pdf = zq.snapshotEvidencePdf())
        SnapshotMode::fail("ZQ_EVIDENCE_PDF", *pdf, QStringLiteral("no message of the selection was found"));
}

}

void applyEvidenceHooks(EvidenceBuilder* builder, const SnapshotSettings& zq)
{
    if (!zq.snapshotEvidence())
        return;
    evidence::EvidenceState& state = builder->state();
    state.setGoal(*zq.snapshotEvidence());
    const QStringList themes = EvidenceSetupPage::themes();
    // Theme numbers count from 1: 1 ticks themes[0], while 0 or a number past the end is skipped.
    for (int n : zq.snapshotEvidenceThemes())
        if (n >= 1 && n <= themes.size())
            state.setTheme(themes[n - 1], true);
    // The day is taken in local time: 23:30 UTC falls on the next day at UTC+2.
    if (zq.snapshotFrom())
        state.setFrom(zq.snapshotFrom()->toLocalTime().date());
    if (zq.snapshotTo())
        state.setTo(zq.snapshotTo()->toLocalTime().date());
    builder->refresh();

    // A selection file wins over the analysis. Its route never writes the item list, so the list
    // is announced only without one.
    const bool select = zq.snapshotEvidenceSelect().has_value();
    if (!select && !zq.snapshotEvidenceRun())
        return;
    // The outputs are on their way: the end of the run waits for them.
    if (zq.snapshotEvidenceList() && !select)
        SnapshotMode::underway("ZQ_EVIDENCE_LIST");
    if (zq.snapshotEvidencePdf())
        SnapshotMode::underway("ZQ_EVIDENCE_PDF");
    QPointer<EvidenceBuilder> guard(builder);
    SnapshotSettings settings = zq;
    // With the builder as context the timer dies with it; the callback given to run has no such
    // tie and checks the guard itself.
    QTimer::singleShot(1000, builder, [guard, settings, select] {
        if (!guard)
            return;
        if (select) {
            buildFromSelection(guard, settings);
            return;
        }
        guard->run([guard, settings] {
            if (guard)
                afterRun(guard, settings);
        });
    });
}

}
