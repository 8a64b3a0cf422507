// libFuzzer target: any bytes in a backup's answer history file load as entries (none when the
// file is not a history), without failing.
#include "assistant/AiHistory.h"
#include "errors/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir home;
    static const bool homeSet = [] {
        qputenv("APPDATA", home.path().toUtf8());
        return true;
    }();
    (void)homeSet;
    const QString backup = QStringLiteral("/backups/00008110-001A2B3C4D5E6F70");
    const QString path = tw::assistant::AiHistory::file(backup);
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        for (const auto& e : tw::assistant::AiHistory::load(backup))
            (void)(e.id.size() + e.atText().size());
    } catch (const tw::Error&) {
    }
    return 0;
}
