/*
 * Queries the device's general values, its battery domain and its disk usage, then sorts the
 * answers into four sections of labelled rows. The French labels double as keys: deviceFieldLabel
 * finds the catalog text by exact match, so a label changed where a row is built must change in
 * that table too. Yes/no answers and storage sizes are formatted with the context's catalog while
 * the rows are built; other values keep the device's own text.
 */
#include "device/DeviceDetails.h"

#include "device/DeviceQueries.h"

#include <QLocale>

namespace tw::device {

namespace {

// Pairs a device key with its row label. The key is plain ASCII, while the label is UTF-16 so that
// accents as in "Capacité max" survive. Both point at string literals, so nothing needs freeing.
struct Source {
    const char* key;
    const char16_t* label;
};

// Rows follow the order of `sources`, which is thus the display order. A missing key and an empty
// value look the same here, and neither gives a row.
void pick(DetailSection& section, const DeviceValues& values, std::initializer_list<Source> sources)
{
    for (const Source& source : sources) {
        const QString value = values.value(QString::fromLatin1(source.key));
        if (!value.isEmpty())
            section.append({QString::fromUtf16(source.label), value});
    }
}

// Counts in units of 10^9 bytes with the catalog's decimal sign: 12,340,000,000 bytes with one
// decimal becomes "12.3" in English and "12,3" in French. Without group separators, 1234.5 stays
// in one piece.
QString gigabytes(const l10n::AppLocalizations& catalog, qint64 bytes, int decimals)
{
    QLocale locale(catalog.localeName());
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return catalog.fmtGigabytes(locale.toString(static_cast<double>(bytes) / 1e9, 'f', decimals));
}

}

// The pointers lead into this object, so they hold only while it lives; do not call this on a
// temporary and keep the list.
QList<std::pair<QString, const DetailSection*>> DeviceDetails::sections() const
{
    return {{QStringLiteral("battery"), &battery},
            {QStringLiteral("storage"), &storage},
            {QStringLiteral("hardware"), &hardware},
            {QStringLiteral("system"), &system}};
}

DeviceDetails deviceDetails(const DeviceLinkContext& context, const QString& udid)
{
    const DeviceValues all = queryDomain(context, udid);
    const DeviceValues battery = queryDomain(context, udid, QStringLiteral("com.apple.mobile.battery"));
    const std::optional<DeviceStorage> storage = diskUsage(context, udid);
    const l10n::AppLocalizations& catalog = context.catalog;

    DeviceDetails details;
    const QString level = battery.value(QStringLiteral("BatteryCurrentCapacity"));
    // Handled apart from pick because the sign is added here: "87" becomes "87 %".
    if (!level.isEmpty())
        details.battery.append({QStringLiteral("Niveau"), level + QStringLiteral(" %")});
    const QString charging = battery.value(QStringLiteral("BatteryIsCharging"));
    if (!charging.isEmpty()) {
        // The flag arrives as text. "true" in any case and "1" mean yes, any other non-empty text
        // means no, and an absent value gives no row at all.
        const bool yes = charging.compare(u"true", Qt::CaseInsensitive) == 0 || charging == u"1";
        details.battery.append({QStringLiteral("En charge"), yes ? catalog.deviceYes() : catalog.deviceNo()});
    }
    pick(details.battery, battery,
         {{"MaximumCapacityPercent", u"Capacité max"}, {"CycleCount", u"Cycles de charge"}, {"BatteryHealth", u"État"}});

    // Unreadable disk usage leaves the section empty instead of showing zeros.
    if (storage) {
        details.storage.append({QStringLiteral("Utilisé"), gigabytes(catalog, storage->used, 1)});
        // The free amount is optional by itself; when it is unset the row stays and shows zero.
        details.storage.append({QStringLiteral("Libre"), gigabytes(catalog, storage->free.value_or(0), 1)});
        details.storage.append({QStringLiteral("Total"), gigabytes(catalog, storage->total, 0)});
    }

    pick(details.hardware, all,
         {{"DeviceName", u"Nom"},
          {"ProductType", u"Modèle"},
          {"ModelNumber", u"N° de modèle"},
          {"DeviceColor", u"Couleur"},
          {"SerialNumber", u"N° de série"},
          {"CPUArchitecture", u"Architecture"},
          {"WiFiAddress", u"Adresse Wi-Fi"},
          {"BluetoothAddress", u"Adresse Bluetooth"}});
    pick(details.system, all,
         {{"ProductVersion", u"Version iOS"},
          {"BuildVersion", u"Build"},
          {"PhoneNumber", u"Numéro de téléphone"},
          {"RegionInfo", u"Région"},
          {"TimeZone", u"Fuseau horaire"},
          {"BasebandVersion", u"Baseband"}});
    return details;
}

// Compares exactly, including case and accents, and scans the list in order. Handing back unknown
// text lets a caller pass any label without checking it first.
QString deviceFieldLabel(const QString& label, const l10n::AppLocalizations& c)
{
    using Getter = const QString& (l10n::AppLocalizations::*)() const;
    // Built once, on the first call. It stores getters rather than texts, so the same table serves
    // whichever catalog is passed, even after a change of language.
    static const QList<std::pair<QString, Getter>> labels = {
        {QStringLiteral("Niveau"), &l10n::AppLocalizations::deviceFieldBatteryLevel},
        {QStringLiteral("En charge"), &l10n::AppLocalizations::deviceFieldCharging},
        {QStringLiteral("Capacité max"), &l10n::AppLocalizations::deviceFieldMaxCapacity},
        {QStringLiteral("Cycles de charge"), &l10n::AppLocalizations::deviceFieldChargeCycles},
        {QStringLiteral("État"), &l10n::AppLocalizations::deviceFieldBatteryHealth},
        {QStringLiteral("Utilisé"), &l10n::AppLocalizations::deviceFieldUsed},
        {QStringLiteral("Libre"), &l10n::AppLocalizations::deviceFieldFree},
        {QStringLiteral("Total"), &l10n::AppLocalizations::deviceFieldTotal},
        {QStringLiteral("Nom"), &l10n::AppLocalizations::deviceFieldName},
        {QStringLiteral("Modèle"), &l10n::AppLocalizations::deviceFieldModel},
        {QStringLiteral("N° de modèle"), &l10n::AppLocalizations::deviceFieldModelNumber},
        {QStringLiteral("Couleur"), &l10n::AppLocalizations::deviceFieldColor},
        {QStringLiteral("N° de série"), &l10n::AppLocalizations::deviceFieldSerial},
        {QStringLiteral("Architecture"), &l10n::AppLocalizations::deviceFieldArchitecture},
        {QStringLiteral("Adresse Wi-Fi"), &l10n::AppLocalizations::deviceFieldWifi},
        {QStringLiteral("Adresse Bluetooth"), &l10n::AppLocalizations::deviceFieldBluetooth},
        {QStringLiteral("Version iOS"), &l10n::AppLocalizations::deviceFieldIosVersion},
        {QStringLiteral("Build"), &l10n::AppLocalizations::deviceFieldBuild},
        {QStringLiteral("Numéro de téléphone"), &l10n::AppLocalizations::deviceFieldPhoneNumber},
        {QStringLiteral("Région"), &l10n::AppLocalizations::deviceFieldRegion},
        {QStringLiteral("Fuseau horaire"), &l10n::AppLocalizations::deviceFieldTimeZone},
        {QStringLiteral("Baseband"), &l10n::AppLocalizations::deviceFieldBaseband},
    };
    for (const auto& [french, getter] : labels)
        if (french == label)
            return (c.*getter)();
    return label;
}

}
