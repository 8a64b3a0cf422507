/*
 * Turns the current view of a report screen into a CSV file, a PDF file or printed pages. An
 * export first takes the view's rows from the screen state on the calling thread, then does the
 * slow writing on the shared report worker, and shows the result back on the screen if it still
 * exists. The interactive exports return at once and go on in callbacks, while writePdf blocks
 * until its file is done.
 */
#include "screens/ReportExports.h"

#include "exports/CsvWriter.h"
#include "exports/PdfFontTheme.h"
#include "exports/ReportPdf.h"
#include "errors/Failure.h"
#include "exports/SerialWorker.h"
#include "l10n/Catalog.h"
#include "platform/Log.h"
#include "screens/ReportScreen.h"
#include "widgets/FileDialogs.h"
#include "widgets/Overlay.h"
#include "widgets/SnackBarHost.h"

#include <QPrintDialog>
#include <QPrinter>

#include <memory>

namespace tw::report {

// The screen is the QObject parent, so it deletes this object; the QPointer covers callbacks that
// arrive while the screen is going away. The print dialog starts as the standard one and can be
// replaced.
ReportExports::ReportExports(ReportScreen* screen)
    : QObject(screen)
    , _screen(screen)
    , _print(standardPrintDialog())
{
}

ReportExports* ReportExports::attach(ReportScreen* screen)
{
    auto* exports = new ReportExports(screen);
    connect(screen, &ReportScreen::csvExportRequested, exports, &ReportExports::exportCsv);
    connect(screen, &ReportScreen::pdfExportRequested, exports, &ReportExports::exportPdf);
    return exports;
}

void ReportExports::exportCsv()
{
    if (!_screen || !_screen->state().data)
        return;
    // The view is taken before the dialog opens, so filters changed while it is up do not alter
    // what is written.
    auto view = std::make_shared<exports::ViewExport>(exports::viewExport(_screen->state(), _screen->deviceName()));
    QPointer<ReportScreen> screen = _screen;
    FileDialogs::current().saveFile(_screen, view->name + QStringLiteral(".csv"), {}, [screen, view](std::optional<QString> path) {
        if (!path)
            return;
        // Written on the report worker, behind the reports asked before; a closed screen still
        // gets its file, and no snack bar.
        const QString target = *path;
        // The outcome sits in shared pointers because the worker job fills it and the callback
        // reads it after this function has returned.
        auto written = std::make_shared<bool>(false);
        auto error = std::make_shared<QString>();
        exports::SerialWorker::reports().run(
            [view, target, written, error] { *written = exports::writeCsvFile(target, view->rows, error.get()); },
            screen, [screen, target, written, error] {
                if (*written) {
                    if (SnackBarHost* snacks = screen ? SnackBarHost::of(screen) : nullptr)
                        snacks->show(l10n::tr().reportCsvExported(target));
                    return;
                }
                const QString text = Failure::failedWrite(lcExports(), "writing a CSV export", target, *error).text;
                if (SnackBarHost* snacks = screen ? SnackBarHost::of(screen) : nullptr)
                    snacks->show(l10n::tr().reportSaveFailed(text));
            });
    });
}

// Works like exportCsv, but through the print dialog, whose printer may stand for a real device or
// for a PDF file. Without loaded data nothing opens.
void ReportExports::exportPdf()
{
    if (!_screen || !_screen->state().data)
        return;
    auto view = std::make_shared<exports::ViewExport>(exports::viewExport(_screen->state(), _screen->deviceName()));
    QPointer<ReportExports> self = this;
    _print(_screen, view->name, [view, self](std::shared_ptr<QPrinter> printer) {
        auto failure = std::make_shared<QString>();
        exports::SerialWorker::reports().run(
            [view, printer, failure] {
                const auto theme = exports::PdfFontTheme::load();
                // A PDF file chosen in the dialog is written as every export is: under a temporary
                // name, renamed over the target once whole. A printer gets the pages directly.
                if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
                    QString error;
                    if (!exports::writeReportPdfFile(printer->outputFileName(), view->heading, view->pdfRows, theme.get(), &error))
                        *failure = Failure::failedWrite(lcExports(), "writing a PDF export", printer->outputFileName(), error).text;
                } else {
                    exports::renderReport(*printer, view->heading, view->pdfRows, theme.get());
                }
            },
            self, [self, failure] {
                // Success shows no snack bar. Only the PDF file branch can set a failure text;
                // drawing straight to a printer leaves it empty. The signal follows a failed file
                // write too, so it marks the end of the job, not its success.
                SnackBarHost* snacks = self && self->_screen ? SnackBarHost::of(self->_screen) : nullptr;
                if (snacks && !failure->isEmpty())
                    snacks->show(l10n::tr().reportSaveFailed(*failure));
                emit self->pdfPrinted();
            });
    });
}

// `error` must not be null, as it is written directly when no data is loaded.
bool ReportExports::writePdf(ReportScreen& screen, const QString& path, QString* error)
{
    if (!screen.state().data) {
        *error = QStringLiteral("no backup loaded");
        return false;
    }
    const exports::ViewExport view = exports::viewExport(screen.state(), screen.deviceName());
    bool written = false;
    // Capturing locals by reference is sound only because this call waits for the job to finish.
    exports::SerialWorker::reports().runAndWait([&] {
        const auto theme = exports::PdfFontTheme::load();
        written = exports::writeReportPdfFile(path, view.heading, view.pdfRows, theme.get(), error);
    });
    return written;
}

ReportExports::PrintDialog ReportExports::standardPrintDialog()
{
    return [](QWidget* parent, const QString& docName, std::function<void(std::shared_ptr<QPrinter>)> print) {
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setDocName(docName);
        auto* dialog = new QPrintDialog(printer.get(), parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The dialog holds a bare pointer to the printer, so this connection's shared pointer
        // keeps the printer alive while the dialog is open. After acceptance the copy handed to
        // `print` takes over; after a cancel the printer goes with the dialog.
        QObject::connect(dialog, &QDialog::accepted, dialog, [printer, print] { print(printer); });
        dialog->open();
    };
}

}
