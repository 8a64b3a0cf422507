#pragma once

#include "exports/ViewExport.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace tw {

class ReportScreen;

namespace report {

// The explorer's CSV and PDF actions: the save dialog (FileDialogs) and CSV file, the print dialog and
// report, and the PDF of the screenshot mode. CSV files are written and reports drawn on the report
// worker, one at a time in the order asked, so the window stays responsive.
class ReportExports : public QObject {
    Q_OBJECT
public:
    // Calls back with the printer the user accepted, never when cancelled.
    using PrintDialog = std::function<void(QWidget* parent, const QString& docName,
                                           std::function<void(std::shared_ptr<QPrinter>)> print)>;

    // Answers the screen's CSV and PDF requests for as long as the screen lives.
    static ReportExports* attach(ReportScreen* screen);

    void setPrintDialog(PrintDialog dialog) { _print = std::move(dialog); }

    void exportCsv();
    void exportPdf();
    // The report PDF of a screen's current view, written to path once the reports queued before it
    // are done; false with the reason.
    static bool writePdf(ReportScreen& screen, const QString& path, QString* error);

    static PrintDialog standardPrintDialog();

signals:
    // A report handed to a printer has been drawn.
    void pdfPrinted();

private:
    explicit ReportExports(ReportScreen* screen);

    QPointer<ReportScreen> _screen;
    PrintDialog _print;
};

}
}
