/*
 * Walks the chosen conversations, the rows threadRows gives for the query and the media of each
 * row. The items point at rows inside the conversation's set, so they can be used only while that
 * set lives.
 */
#include "report/MediaExportItems.h"

#include "report/ReportModel.h"

namespace tw::report {

std::vector<MediaExportItem> mediaToExport(ReportModel& model, const ReportFilters& filters,
                                           const std::optional<QString>& openKey, bool all)
{
    ConvoList convos;
    if (all) {
        convos = model.convos(filters);
    } else if (const Convo* open = model.openConvo(filters, openKey)) {
        convos.push_back(open);
    }
    const QString& filter = filters.kindFilter;
    const bool anyKind = filter == QLatin1String("all") || filter == QLatin1String("text");
    // An unknown filter gives none, which equals no item's kind, so nothing is collected.
    const std::optional<MediaKind> kind = mediaKindOf(filter);
    std::vector<MediaExportItem> items;
    for (const Convo* convo : convos) {
        const auto rows = model.threadRows(*convo, filters.query);
        for (qint32 r : *rows) {
            const MessageRow& row = convo->set->rows[size_t(r)];
            const MediaList& media = row.media();
            // i counts the skipped media too, because item() looks it up in the full list.
            for (int i = 0; i < media.size(); ++i)
                if (!media[i].path.isEmpty() && (anyKind || media[i].kind == kind))
                    items.push_back({convo->title, &row, i});
        }
    }
    return items;
}

}
