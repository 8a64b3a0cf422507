/*
 * Connects the report screen to the photo library by giving it a function that turns report rows
 * into a page. While the page it made last is still the one on screen, new rows go into that page;
 * otherwise it makes a new one and routes its export signal to exportPhotos.
 */
#include "screens/photos/PhotoLibraryWiring.h"

#include "screens/ReportScreen.h"
#include "screens/photos/PhotoExport.h"
#include "screens/photos/PhotoLibraryPage.h"

#include <QPointer>

namespace tw {

using namespace photos;

namespace {

// Each row's index selects its photo in the result. The items point into that result, so it has to
// outlive them.
PhotoItems itemsOf(const BackupResult& result, const std::vector<const report::ItemRow*>& rows)
{
    PhotoItems items;
    items.reserve(rows.size());
    for (const report::ItemRow* row : rows)
        items.push_back({&result.photos[size_t(row->index)], row->civil});
    return items;
}

}

void attachPhotoLibrary(ReportScreen& screen, std::optional<int> view)
{
    // Shared, so that copies of the function see the same page; the QPointer inside turns null
    // when the page is deleted.
    auto page = std::make_shared<QPointer<PhotoLibraryPage>>();
    screen.setPhotoLibrary([page, view](ReportScreen& s, const std::vector<const report::ItemRow*>& rows) -> QWidget* {
        PhotoItems items = itemsOf(s.state().data->result, rows);
        // The page shown keeps its state; one left behind is on its way out.
        if (*page && s.photosPage() == *page) {
            (*page)->setItems(std::move(items));
            return *page;
        }
        auto* library = new PhotoLibraryPage(std::move(items), view);
        *page = library;
        QPointer<ReportScreen> screen(&s);
        QObject::connect(library, &PhotoLibraryPage::exportRequested, library,
                         [screen, library](const std::vector<const PhotoRecord*>& records, bool single) {
            if (!screen)
                return;
            PhotoExportContext context;
            context.library = library;
            context.deviceName = screen->deviceName();
            // The records point into the result inside this data, so the context carries it along.
            context.keep = screen->state().data;
            QPointer<PhotoLibraryPage> alive(library);
            context.folderEnded = [alive] {
                if (alive)
                    alive->exportEnded();
            };
            exportPhotos(context, records, single);
        });
        return library;
    });
}

}
