#pragma once

#include "support/SecretScan.h"

#include <QString>

namespace tw::test {

// Writes a plain backup whose conversations write their people the way people do: names without
// accents, in capitals, joined names apart, apostrophes of other kinds, e-mail addresses, numbers
// with bracketed area codes, slashes, line breaks and digits of other scripts. The SMS
// conversations are with Zoé Lefèvre (newest; address book with nickname, organisation and e-mail
// address), Hélène Strauß (only sent messages) and maxime.durand@icloud.com (no contact); the
// WhatsApp chats with Kate O'Brien (push name, only sent messages) and Dima Ivanov (push name
// Дмитрий). Every title but the address holds a blank. Returns the backup folder under
// {outDir}/backup/.
QString writeVariantBackup(const QString& outDir);

// What of that backup must never reach the server.
SecretSheet variantSecrets();

}
