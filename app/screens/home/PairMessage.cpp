/*
 * Turns a pairing result into a localized message and supplies the two fixed addresses for getting
 * Apple's software.
 */
#include "screens/home/PairMessage.h"

#include "l10n/Catalog.h"

namespace tw {

QString pairMessage(const device::PairResult& result)
{
    const l10n::AppLocalizations& t = l10n::tr();
    if (result.ok)
        return t.homePairSuccess();
    switch (device::pairHint(result.output)) {
    case device::PairHint::Trust:
        return t.homePairTrust();
    case device::PairHint::Unlock:
        return t.homePairUnlock();
    case device::PairHint::Other:
        break;
    }
    // Reached for PairHint::Other; the raw output goes into the message, since no specific advice
    // fits it.
    return t.homePairFailed(result.output);
}

QString itunesDownloadUrl()
{
    return QStringLiteral("https://www.apple.com/itunes/download/win64");
}

QString appleDevicesStoreUrl()
{
    return QStringLiteral("ms-windows-store://pdp/?productid=9NP83LWLPZ9K");
}

}
