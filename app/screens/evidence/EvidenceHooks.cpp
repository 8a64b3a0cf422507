#include "screens/evidence/EvidenceHooks.h"

#include "evidence/EvidenceList.h"
#include "evidence/EvidenceSelection.h"
#include "l10n/Catalog.h"
#include "platform/ReplacingFile.h"
#include "platform/SnapshotRun.h"
#include "screens/evidence/EvidenceBuilder.h"
#include "screens/evidence/EvidenceSetupPage.h"

#include <QFile>
#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace tw {

namespace {

using evidence::EvidenceStep;

void buildPdf(EvidenceBuilder* builder, SnapshotRun& run)
{
    const auto& pdf = run.settings().snapshotEvidencePdf();
    if (!pdf)
        return;
    if (builder->state().keptCount() == 0) {
        run.fail("ZQ_EVIDENCE_PDF", *pdf, QStringLiteral("no message is kept"));
        return;
    }
    builder->build(*pdf, [path = *pdf, run = QPointer<SnapshotRun>(&run)](bool written, const QString& error) {
        if (!run)
            return;
        written ? run->written("ZQ_EVIDENCE_PDF") : run->fail("ZQ_EVIDENCE_PDF", path, error);
    });
}

void afterRun(EvidenceBuilder* builder, SnapshotRun& run)
{
    const SnapshotSettings& zq = run.settings();
    evidence::EvidenceState& state = builder->state();
    if (zq.snapshotEvidenceSearch())
        state.reviewSearch = *zq.snapshotEvidenceSearch();
    if (!zq.snapshotEvidenceKeepAi())
        for (auto& item : state.items())
            item.keep = true;
    builder->refresh();
    if (const auto& list = zq.snapshotEvidenceList()) {
        QString error;
        if (replaceFile(*list, evidence::itemListJson(state, l10n::tr().evidenceMe()), &error))
            run.written("ZQ_EVIDENCE_LIST");
        else
            run.fail("ZQ_EVIDENCE_LIST", *list, error);
    }
    buildPdf(builder, run);
}

void stopSelection(SnapshotRun& run, const QString& why)
{
    const SnapshotSettings& zq = run.settings();
    std::fprintf(stderr, "Tallywick: the evidence selection %s was not used: %s\n",
                 qPrintable(*zq.snapshotEvidenceSelect()), qPrintable(why));
    if (const auto& pdf = zq.snapshotEvidencePdf())
        run.fail("ZQ_EVIDENCE_PDF", *pdf, why);
}

void buildFromSelection(EvidenceBuilder* builder, SnapshotRun& run)
{
    const SnapshotSettings& zq = run.settings();
    const QString path = *zq.snapshotEvidenceSelect();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        stopSelection(run, file.errorString());
        return;
    }
    evidence::EvidenceState& state = builder->state();
    if (state.chosen().empty()) {
        stopSelection(run, QStringLiteral("no conversation is chosen"));
        return;
    }
    const auto result = evidence::matchSelection(file.readAll(), state.excerpt().byNumber);
    if (!result) {
        stopSelection(run, QStringLiteral("not an array of entries with a date"));
        return;
    }
    QString error;
    if (!replaceFile(path + QStringLiteral(".bilan.json"), evidence::selectionSummaryJson(*result), &error)) {
        stopSelection(run, error);
        return;
    }
    state.acceptItems(result->items);
    state.step = EvidenceStep::Review;
    builder->refresh();
    if (zq.snapshotEvidencePdf() && !result->items.empty())
        buildPdf(builder, run);
    else if (const auto& pdf = zq.snapshotEvidencePdf())
        run.fail("ZQ_EVIDENCE_PDF", *pdf, QStringLiteral("no message of the selection was found"));
}

}

void applyEvidenceHooks(EvidenceBuilder* builder, SnapshotRun& run)
{
    const SnapshotSettings& zq = run.settings();
    if (!zq.snapshotEvidence())
        return;
    evidence::EvidenceState& state = builder->state();
    state.setGoal(*zq.snapshotEvidence());
    const QStringList themes = EvidenceSetupPage::themes();
    for (int n : zq.snapshotEvidenceThemes())
        if (n >= 1 && n <= themes.size())
            state.setTheme(themes[n - 1], true);
    if (zq.snapshotFrom())
        state.setFrom(zq.snapshotFrom()->toLocalTime().date());
    if (zq.snapshotTo())
        state.setTo(zq.snapshotTo()->toLocalTime().date());
    builder->refresh();

    const bool select = zq.snapshotEvidenceSelect().has_value();
    if (!select && !zq.snapshotEvidenceRun())
        return;
    // The outputs are on their way: the end of the run waits for them.
    if (zq.snapshotEvidenceList() && !select)
        run.underway("ZQ_EVIDENCE_LIST");
    if (zq.snapshotEvidencePdf())
        run.underway("ZQ_EVIDENCE_PDF");
    QPointer<EvidenceBuilder> guard(builder);
    QPointer<SnapshotRun> runGuard(&run);
    QTimer::singleShot(1000, builder, [guard, runGuard, select] {
        if (!guard || !runGuard)
            return;
        if (select) {
            buildFromSelection(guard, *runGuard);
            return;
        }
        guard->run([guard, runGuard] {
            if (guard && runGuard)
                afterRun(guard, *runGuard);
        });
    });
}

}
