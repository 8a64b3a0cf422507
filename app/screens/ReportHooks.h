#pragma once

#include "screens/report/PreparedBackup.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace tw {

class ReportScreen;

// The explorer's actions that other parts of the application provide (assistant, evidence, exports,
// captures, photo library, audio). Each is optional: without it the control does nothing.
struct ReportHooks {
    std::function<void(ReportScreen&, const QString& autoAsk)> openAssistant;
    std::function<void(ReportScreen&)> openEvidence;
    std::function<void(ReportScreen&)> openAiHistory;
    std::function<void(ReportScreen&)> exportCsv;
    std::function<void(ReportScreen&)> exportPdf;
    std::function<void(ReportScreen&, bool all)> exportMedia;
    std::function<void(ReportScreen&, const QString& path)> writePdf;
    std::function<QWidget*(ReportScreen&, const std::vector<const report::ItemRow*>& rows)> photoLibrary;
    std::function<void()> stopAudio;
};

// The hooks every explorer uses; filled once at start-up by the parts that provide them.
ReportHooks& reportHooks();

// Asks the user for a day between 2007-01-01 and 2100-01-01 without blocking; `picked` runs only
// when a day is chosen.
using DayPicker = std::function<void(QWidget* parent, QDate initial, std::function<void(QDate)> picked)>;
DayPicker standardDayPicker();

}
