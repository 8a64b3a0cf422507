// backup-dump FOLDER [--password-file F]   the backup result as ordered JSON
// backup-dump --plist FILE                  a property list (binary or XML) as JSON
// backup-dump --attributed-body FILE        the text decoded from an attributed body

#include "parsers/AttributedBody.h"
#include "platform/Crypto.h"
#include "reader/BackupCryptoContent.h"
#include "backup/BackupLibrary.h"
#include "crypto/DecryptedCache.h"
#include "crypto/KeybagUnlock.h"
#include "reader/BackupReader.h"
#include "errors/Error.h"
#include "formats/Plist.h"
#include "records/RecordJson.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <cstdio>
#include <vector>

namespace {

using json = nlohmann::ordered_json;

class DumpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DumpError("cannot read " + path.toStdString());
    return f.readAll();
}

// Containers may contain themselves; such a back reference is written as {"$cycle": true}.
class PlistJson {
public:
    json convert(const tw::PlistValue& v)
    {
        if (++_written > 5'000'000)
            throw DumpError("property list too large to print");
        using T = tw::PlistValue::Type;
        switch (v.type()) {
        case T::None: return nullptr;
        case T::Bool: return v.toBool();
        case T::Integer: return v.toInteger();
        case T::Real: return v.toReal();
        case T::Date: return v.toDate().toIsoUtc().toStdString();
        case T::Bytes: return v.toBytes().toBase64().toStdString();
        case T::Text: return v.toText().toStdString();
        case T::Uid: return json{{"$uid", v.toUid().value}};
        case T::List:
        case T::Map: break;
        }
        for (const tw::PlistValue& open : _path)
            if (open.isSameAs(v))
                return json{{"$cycle", true}};
        _path.push_back(v);
        json out = v.isList() ? json::array() : json::object();
        for (qsizetype i = 0; i < v.size(); ++i) {
            if (v.isList())
                out.push_back(convert(v.at(i)));
            else
                out[v.keyAt(i).toStdString()] = convert(v.valueAt(i));
        }
        _path.pop_back();
        return out;
    }

private:
    std::vector<tw::PlistValue> _path;
    qint64 _written = 0;
};

// The first line of the file, without its line end.
QString readPassword(const QString& path)
{
    QByteArray bytes = readFile(path);
    const qsizetype end = bytes.indexOf('\n');
    QByteArray line = end < 0 ? bytes : bytes.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    const QString password = QString::fromUtf8(line);
    tw::wipe(line);
    tw::wipe(bytes);
    return password;
}

// Unlocks the backup with the password of the file and reads it through a cache folder of its own,
// which is removed again so that no decrypted copy outlives the dump.
tw::BackupResult readEncrypted(const QString& folder, const QString& passwordFile)
{
    const auto dir = tw::findBackupDir(folder);
    if (!dir)
        return tw::readBackupData(folder); // reports the missing backup
    const QString root = tw::DecryptedCache::defaultRoot();
    tw::DecryptedCache::ensurePrivateRoot(root);
    const tw::BackupKeys keys = tw::unlockBackup(*dir, readPassword(passwordFile), tw::DecryptedCache::cacheDirFor(root, *dir));
    const auto cleanup = qScopeGuard([&] { QDir(keys.cacheDir).removeRecursively(); });
    return tw::readBackupData(*dir, tw::contentOpenerFor(keys));
}

int usage()
{
    std::fputs("usage: backup-dump FOLDER [--password-file F] | --plist FILE | --attributed-body FILE\n", stderr);
    return 2;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() == 2 && args[0] == u"--plist") {
            std::puts(PlistJson().convert(tw::parsePlist(readFile(args[1]))).dump(2).c_str());
            return 0;
        }
        if (args.size() == 2 && args[0] == u"--attributed-body") {
            std::puts(tw::decodeAttributedBody(readFile(args[1])).toUtf8().constData());
            return 0;
        }
        const bool withPassword = args.size() == 3 && args[1] == u"--password-file";
        if ((args.size() != 1 && !withPassword) || args[0].startsWith(u"--"))
            return usage();
        const tw::BackupResult result = withPassword ? readEncrypted(args[0], args[2]) : tw::readBackupData(args[0]);
        std::puts(tw::toJson(result).dump(2).c_str());
        return 0;
    } catch (const tw::Error& e) {
        const QString line = e.detail().isEmpty() ? e.message() : e.message() + u" ("_qs + e.detail() + u')';
        std::fprintf(stderr, "backup-dump: %s\n", line.toUtf8().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "backup-dump: %s\n", e.what());
    }
    return 1;
}
