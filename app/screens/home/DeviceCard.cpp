/*
 * Builds a column of widgets once, then rewrites their texts, values and visibility from the
 * snapshot passed to refresh. The card stores nothing about the device: the snapshot's pointers
 * are read during that call and not kept. User input travels the other way, as deviceChosen with
 * the udid of the picked entry or as detailsRequested. A pick in the list therefore lasts only if
 * a later snapshot carries it as selectedUdid; otherwise the next refresh sets the list back.
 */
#include "screens/home/DeviceCard.h"

#include "l10n/Catalog.h"
#include "widgets/Buttons.h"
#include "widgets/ElidedLabel.h"
#include "widgets/Formatters.h"
#include "widgets/Meter.h"
#include "widgets/PhoneGlyph.h"
#include "widgets/StatusDot.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

DeviceCard::DeviceCard(QWidget* parent)
    : QWidget(parent)
    , _phone(new PhoneGlyph(40))
    , _title(new ElidedLabel)
    , _subtitle(new ElidedLabel)
    , _status(new StatusDot(false, false, QString()))
    , _meter(new Meter(0, std::nullopt, 5))
    , _storage(new ElidedLabel)
    , _picker(new QComboBox)
    , _details(textButton(QString()))
{
    setObjectName(QStringLiteral("deviceCard"));
    _title->setTextFont(appFont(14, QFont::DemiBold));
    // Two lines, so that a translated demonstration name shows whole in the narrow card.
    _title->setMaxLines(2);
    _subtitle->setTextFont(appFont(12));
    _subtitle->setColor(&AppColors::textSecondary);
    _subtitle->setMaxLines(2);
    _storage->setTextFont(appFont(11.5));
    _storage->setColor(&AppColors::textSecondary);
    _storage->setMaxLines(0);
    _picker->setObjectName(QStringLiteral("devicePicker"));
    _details->setObjectName(QStringLiteral("deviceDetailsButton"));
    // Full width and centred: its side padding would only cut longer translations.
    _details->setProperty("compact", true);

    // The widgets were created without a parent. They get the card as theirs when the layouts that
    // hold them join its main layout below, and are deleted with it.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(_title);
    texts->addWidget(_subtitle);
    texts->addSpacing(4);
    texts->addWidget(_status, 0, Qt::AlignLeft);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(_phone, 0, Qt::AlignTop);
    top->addLayout(texts, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addLayout(top);
    layout->addWidget(_meter);
    layout->addWidget(_storage);
    layout->addWidget(_picker);
    layout->addWidget(_details);

    // QComboBox sends activated for a choice by the user, not for setCurrentIndex, so the changes
    // refresh makes do not come back as choices.
    connect(_picker, &QComboBox::activated, this, [this](int index) {
        const QString udid = _picker->itemData(index).toString();
        if (!udid.isEmpty())
            emit deviceChosen(udid);
    });
    connect(_details, &QPushButton::clicked, this, &DeviceCard::detailsRequested);
}

void DeviceCard::refresh(const View& view)
{
    const l10n::AppLocalizations& t = l10n::tr();
    const device::DeviceMap* d = view.device;
    // A connected device outranks a problem title from the scan, and the pointer test comes before
    // the scan is read.
    const bool problem = !d && view.lastScan && view.lastScan->problemTitle;
    _phone->setActive(d);
    _title->setText(d ? d->name : t.homeNoDevice());
    if (d)
        _subtitle->setText(QStringLiteral("iOS ") + d->ios);
    else
        _subtitle->setText(problem ? *view.lastScan->problemTitle : t.homePlugInUsb());
    _status->setState(d, problem,
                      d ? t.homeDeviceConnected() : problem ? t.homeDeviceActionRequired() : t.homeDeviceWaiting());

    // A total of zero hides the meter and its text, which also keeps the division below valid.
    // With 64 used of 128, the meter gets 0.5.
    const bool storage = d && d->storage && d->storage->total > 0;
    _meter->setVisible(storage);
    _storage->setVisible(storage);
    if (storage) {
        _meter->setValue(double(d->storage->used) / double(d->storage->total));
        _storage->setText(t.homeStorageUsed(fmtGb(d->storage->used), fmtGb(d->storage->total)));
    }

    // The entries are replaced only when they change, which keeps an open list open.
    QStringList udids;
    QStringList labels;
    for (const device::DeviceMap& each : view.devices) {
        udids << each.udid;
        labels << each.name + QStringLiteral(" · iOS ") + each.ios;
    }
    // Comparing the counts first keeps each index in the loop valid for the picker; the loop stops
    // at the first difference.
    bool same = _picker->count() == udids.size();
    for (int i = 0; same && i < udids.size(); ++i)
        same = _picker->itemData(i).toString() == udids[i] && _picker->itemText(i) == labels[i];
    if (!same) {
        // Refilling moves the current index: the first item added to an empty picker becomes
        // current. Listeners to the index hear nothing of it, and the selection is put right
        // below.
        const QSignalBlocker block(_picker);
        _picker->clear();
        for (int i = 0; i < udids.size(); ++i)
            _picker->addItem(labels[i], udids[i]);
    }
    // Without a selected device, or with one that is missing from the list, this is -1 and the
    // picker shows no entry as current.
    const int shown = view.selectedUdid ? udids.indexOf(*view.selectedUdid) : -1;
    if (_picker->currentIndex() != shown) {
        const QSignalBlocker block(_picker);
        _picker->setCurrentIndex(shown);
    }
    _picker->setVisible(view.devices.size() >= 2);
    _picker->setEnabled(!view.busy);

    _details->setText(t.homeDeviceDetailsButton());
    _details->setVisible(d);
}

}
