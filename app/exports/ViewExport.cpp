/*
 * Turns what the explorer shows into an export's records, rows, name and heading. viewExport calls
 * viewSelection first and builds both row sets and the name from that one selection, so they agree
 * on records and category. Without loaded data the selection and rows stay as default-constructed.
 */
#include "exports/ViewExport.h"

#include "report/ReportScreenState.h"
#include "formats/BidiText.h"
#include "l10n/Catalog.h"

namespace tw::exports {

ExportSelection viewSelection(ReportScreenState& state)
{
    ExportSelection selection;
    if (!state.data)
        return selection;
    selection.category = state.filters.category;
    const BackupResult& result = state.data->result;
    if (state.isMessaging()) {
        const report::Convo* open = state.openConvo();
        if (!open)
            return selection;
        const auto rows = state.model.threadRows(*open, state.filters.query);
        selection.records.reserve(rows->size());
        for (qint32 r : *rows) {
            const report::MessageRow& row = open->set->rows[size_t(r)];
            // The index is the pointer's distance from the start of its vector, so a row must
            // point into this same result: the fourth SMS gives 3.
            selection.records.push_back(row.sms() ? qint32(row.sms() - result.sms.data())
                                                  : qint32(row.whatsapp() - result.whatsapp.data()));
        }
        return selection;
    }
    const auto& rows = state.rows();
    selection.records.reserve(rows.size());
    for (const report::ItemRow* row : rows)
        selection.records.push_back(row->index);
    return selection;
}

ViewExport viewExport(ReportScreenState& state, const QString& deviceName)
{
    ViewExport view;
    view.selection = viewSelection(state);
    if (state.data) {
        // Points at the result member but shares ownership of state.data, so the whole loaded
        // object lives as long as a copy of this pointer.
        const std::shared_ptr<const BackupResult> result(state.data, &state.data->result);
        view.rows = exportRows(result, view.selection);
        view.pdfRows = exportRows(result, view.selection, CellBidi::Isolated);
    }
    QString title = deviceName;
    if (state.isMessaging()) {
        const report::Convo* open = state.data ? state.openConvo() : nullptr;
        title = open ? open->title : QString();
    }
    view.name = exportName(view.selection.category, title);
    view.heading = l10n::tr().reportPdfTitle(isolatedIn(view.name), qint64(view.rows.count));
    return view;
}

}
