#pragma once

#include "device/DeviceLinkContext.h"

#include <QList>
#include <QString>

#include <utility>

namespace tw::device {

// One row of the details dialog: a fixed French label and the value as text.
struct DetailRow {
    QString label;
    QString value;

    bool operator==(const DetailRow&) const = default;
};

using DetailSection = QList<DetailRow>;

// The four sections of the details dialog; rows in display order.
struct DeviceDetails {
    DetailSection battery;
    DetailSection storage;
    DetailSection hardware;
    DetailSection system;

    // The sections with their keys "battery", "storage", "hardware", "system", in this order.
    QList<std::pair<QString, const DetailSection*>> sections() const;
};

// Reads all values, the battery domain and the disk usage of the device. An unreadable device
// gives empty sections; only a missing or too old tool throws (ToolError).
DeviceDetails deviceDetails(const DeviceLinkContext& context, const QString& udid);

// The catalog text for one of the 22 labels; any other text comes back unchanged.
QString deviceFieldLabel(const QString& label, const l10n::AppLocalizations& catalog = l10n::tr());

}
