/*
 * Writes a plain backup folder around a generated SMS conversation. The property lists come first,
 * then the SMS database at its reserved place, then the WhatsApp and contact samples, and last the
 * manifest database, once the files have been added.
 */
#include "support/EvidenceBackup.h"

#include "support/BackupBuilder.h"
#include "support/BackupSmsDb.h"
#include "support/CategoryFixtures.h"

#include <QDateTime>
#include <QDir>

namespace tw::test {

QString writeEvidenceBackup(const QString& outDir, int proofs)
{
    const QString dir = QDir(outDir).filePath(QStringLiteral("backup/00008110-00AB12CD34EF5670"));
    QDir(dir).removeRecursively();
    BackupBuilder b(dir);
    b.writeInfoPlist(QStringLiteral("iPhone de Zoé"), QStringLiteral("17.4.1"), QStringLiteral("iPhone14,2"),
                     QStringLiteral("2024-11-02T09:15:00Z"));
    b.writeManifestPlist(false);
    SmsDbBuilder sms(b.reserveFile(QStringLiteral("HomeDomain"), QStringLiteral("Library/SMS/sms.db")));
    sms.begin();
    const qint64 zoe = sms.handle(QStringLiteral("+33612345678"));
    const qint64 chat = sms.chat(QStringLiteral("+33612345678"));
    const QDateTime start(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < proofs; ++i) {
        // Seven-hour steps spread the pairs over the day: 08:00, 15:00 and 22:00 on 1 March, then
        // 05:00 on 2 March.
        const QDateTime at = start.addSecs(qint64(i) * 7 * 3600);
        // The fourth, eighth and so on are sent, so fewer than four proofs give no sent message.
        const bool sent = i % 4 == 3;
        sms.message(appleNanos(at.toString(Qt::ISODate)), QStringLiteral("Avant la preuve %1, rien.").arg(i + 1), false, zoe,
                    {}, chat);
        // Twenty seconds later keeps the pair within one minute, as in 08:00:00 and 08:00:20.
        sms.message(appleNanos(at.addSecs(20).toString(Qt::ISODate)),
                    QStringLiteral("PREUVE %1 : tu ne verras pas ton fils samedi, Zoé Lefèvre le dit").arg(i + 1), sent, zoe,
                    {}, chat);
    }
    sms.commit();
    sms.close();
    addWhatsappSample(b);
    addContactsSample(b);
    b.writeManifestDb();
    return dir;
}

}
