/*
 * Builds the plain sample in a scratch folder that is deleted on return, and writes its encrypted
 * twin into the output folder.
 */
#include "EncryptedSample.h"

#include "EncryptedBackup.h"

#include <QDir>
#include <QTemporaryDir>

#include <stdexcept>

namespace tw::test {

QString writeEncryptedSampleBackup(const QString& outDir, const SampleOptions& options, const QString& password)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw std::runtime_error("no temporary folder");
    const QString plain = writeSampleBackup(scratch.path(), options);
    const QString dir = QDir(outDir).filePath(QStringLiteral("backup/") + QLatin1String(kSampleUdid));
    // Clearing the folder first keeps files of an earlier run from staying among the new ones.
    QDir(dir).removeRecursively();
    EncryptionOptions encryption;
    encryption.password = password;
    encryption.iterations = 10'000;
    encryption.dpIterations = 10'000'000;
    encryption.seed = options.seed;
    encryptPlainBackup(plain, dir, encryption);
    return dir;
}

}
