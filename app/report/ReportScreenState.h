#pragma once

#include "report/PreparedBackup.h"
#include "report/ReportFilters.h"
#include "report/ReportModel.h"

#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tw {

// Limits the thread to a slice of one conversation while a message is captured.
struct CaptureWindow {
    QString key;
    qsizetype first = 0;
    qsizetype end = 0;
};

// The explorer's state: the loaded backup (or the load failure), the filters and the thread's
// capture fields. Every change of the filters goes through one of the transitions below.
struct ReportScreenState {
    std::shared_ptr<const report::PreparedBackup> data;  // owned by the state alone
    std::optional<QString> error;
    report::ReportFilters filters;
    std::optional<QString> openKey;
    std::optional<QDate> stickyDay;
    bool capturing = false;
    std::shared_ptr<const std::vector<qint32>> shownRows;
    std::optional<CaptureWindow> captureWindow;
    report::ReportModel model;
    quint64 generation = 0;  // counts the loaded backups

    bool loading() const { return !data && !error; }
    const BackupResult* result() const { return data ? &data->result : nullptr; }

    // Takes the loaded backup; the model reads it from then on.
    void setData(std::shared_ptr<const report::PreparedBackup> loaded);

    // The transitions.
    void setCategory(Category category);
    void chooseKind(const QString& kind);
    void typeQuery(const QString& text);
    void clearQuery();
    void pickFrom(QDate day);
    void pickTo(QDate day);
    void clearDates();
    // The day a date picker opens on: the bound it edits, else the filter's end, else its start, else
    // the newest record's day of the category shown, else today.
    QDate pickerDay(bool from) const;
    void chooseConvo(const QString& key);
    // The conversation `key` on `day` (its category, unless none is given).
    void showInThread(std::optional<Category> category, const QString& key, const std::optional<QDate>& day);
    // A category with no search, no dates and every kind (the open conversation stays as it is).
    void showUnfiltered(Category category);

    // Shortcuts over the model with the current filters.
    const report::ConvoList& convos() { return model.convos(filters); }
    const report::Convo* openConvo() { return model.openConvo(filters, openKey); }
    const std::vector<const report::ItemRow*>& rows() { return model.rows(filters); }
    const report::KindCounts& kindCounts() { return model.kindCounts(filters); }
    bool isMessaging() const { return tw::isMessaging(filters.category); }
};

// The first category with records, in explorer order; the messages when all are empty.
Category firstCategoryWithRecords(const report::PreparedBackup& data);

}
