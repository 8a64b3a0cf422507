#pragma once

#include "device/DeviceScan.h"

#include <QWidget>

class QComboBox;
class QPushButton;

namespace tw {

class ElidedLabel;
class Meter;
class PhoneGlyph;
class StatusDot;

// The chosen device in the sidebar: its name and iOS version (or why none is readable), a status dot,
// its storage, a choice between several devices and the button that opens its details. Updated in
// place, so an open device list survives the poll.
class DeviceCard : public QWidget {
    Q_OBJECT
public:
    explicit DeviceCard(QWidget* parent = nullptr);

    struct View {
        const device::DeviceMap* device = nullptr;
        const device::DeviceScan* lastScan = nullptr;
        QList<device::DeviceMap> devices;
        std::optional<QString> selectedUdid;
        bool busy = false;
    };
    void refresh(const View& view);

    ElidedLabel* title() const { return _title; }
    ElidedLabel* subtitle() const { return _subtitle; }
    StatusDot* status() const { return _status; }
    Meter* storageMeter() const { return _meter; }
    ElidedLabel* storageText() const { return _storage; }
    QComboBox* devicePicker() const { return _picker; }
    QPushButton* detailsButton() const { return _details; }

signals:
    void deviceChosen(const QString& udid);
    void detailsRequested();

private:
    PhoneGlyph* _phone;
    ElidedLabel* _title;
    ElidedLabel* _subtitle;
    StatusDot* _status;
    Meter* _meter;
    ElidedLabel* _storage;
    QComboBox* _picker;
    QPushButton* _details;
};

}
