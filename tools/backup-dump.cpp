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
#include "errors/Failure.h"
#include "formats/Plist.h"
#include "records/RecordJson.h"

#include "l10n/Catalog.h"
#include "l10n/LocaleController.h"
#include "reader/BackupReadErrors.h"

#include "ToolUsage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QScopeGuard>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using json = nlohmann::ordered_json;

// A failure of the tool itself; the message is a catalog text, the detail what it names.
class DumpError : public tw::Error {
    TW_ERROR_TYPE(DumpError, "DumpError")
public:
    using tw::Error::Error;
};

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DumpError(l10n::tr().reportUnreadableFile(), path);
    return f.readAll();
}

// A property list as JSON in the layout of dump(2). Containers may contain themselves; such a back
// reference is written as {"$cycle": true}. Shared sub-trees are written out at every reference, so
// the text is bounded by its size: a few bytes of references can stand for an exponential output.
class PlistJson {
public:
    static constexpr std::size_t kMaxBytes = 64 * 1024 * 1024;

    std::string convert(const tw::PlistValue& v)
    {
        write(v, 0);
        return std::move(_out);
    }

private:
    void put(std::string_view text)
    {
        if (_out.size() + text.size() > kMaxBytes)
            throw DumpError(l10n::tr().reportPlistTooLarge());
        _out += text;
    }
    void indent(int depth) { put(std::string(std::size_t(2 * depth), ' ')); }
    void scalar(const json& j) { put(j.dump()); }

    void write(const tw::PlistValue& v, int depth)
    {
        using T = tw::PlistValue::Type;
        switch (v.type()) {
        case T::None: return scalar(nullptr);
        case T::Bool: return scalar(v.toBool());
        case T::Integer: return scalar(v.toInteger());
        case T::Real: return scalar(v.toReal());
        case T::Date: return scalar(v.toDate().toIsoUtc().toStdString());
        case T::Bytes: return scalar(v.toBytes().toBase64().toStdString());
        case T::Text: return scalar(v.toText().toStdString());
        case T::Uid: return container(depth, '{', '}', 1, [&](qsizetype) {
                put("\"$uid\": ");
                scalar(v.toUid().value);
            });
        case T::List:
        case T::Map: break;
        }
        for (const tw::PlistValue& open : _path)
            if (open.isSameAs(v))
                return container(depth, '{', '}', 1, [&](qsizetype) { put("\"$cycle\": true"); });
        _path.push_back(v);
        if (v.isList()) {
            container(depth, '[', ']', v.size(), [&](qsizetype i) { write(v.at(i), depth + 1); });
        } else {
            // A repeated key keeps its first place and its last value.
            std::vector<qsizetype> order;
            QHash<QString, qsizetype> last;
            for (qsizetype i = 0; i < v.size(); ++i) {
                const QString key = v.keyAt(i);
                if (!last.contains(key))
                    order.push_back(i);
                last.insert(key, i);
            }
            container(depth, '{', '}', qsizetype(order.size()), [&](qsizetype n) {
                const QString key = v.keyAt(order[std::size_t(n)]);
                scalar(key.toStdString());
                put(": ");
                write(v.valueAt(last.value(key)), depth + 1);
            });
        }
        _path.pop_back();
    }

    template <typename Item>
    void container(int depth, char open, char close, qsizetype count, const Item& item)
    {
        put(std::string_view(&open, 1));
        if (count == 0)
            return put(std::string_view(&close, 1));
        for (qsizetype i = 0; i < count; ++i) {
            put(i ? ",\n" : "\n");
            indent(depth + 1);
            item(i);
        }
        put("\n");
        indent(depth);
        put(std::string_view(&close, 1));
    }

    std::vector<tw::PlistValue> _path;
    std::string _out;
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
    if (!tw::isEncryptedBackup(*dir))
        throw DumpError(l10n::tr().reportNotEncrypted(), *dir);
    const QString root = tw::DecryptedCache::defaultRoot();
    tw::DecryptedCache::ensurePrivateRoot(root);
    const tw::BackupKeys keys = tw::unlockBackup(*dir, readPassword(passwordFile), tw::DecryptedCache::cacheDirFor(root, *dir));
    const auto cleanup = qScopeGuard([&] { QDir(keys.cacheDir).removeRecursively(); });
    return tw::readBackupData(*dir, tw::contentOpenerFor(keys));
}

int usage(bool asked = false)
{
    return tw::tools::printUsage("usage: backup-dump FOLDER [--password-file F] | --plist FILE | --attributed-body FILE\n",
                                 asked);
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The same interface language as the window: the saved one, else the system's.
    l10n::LocaleController::instance().load();
    const QStringList args = app.arguments().mid(1);
    if (tw::tools::asksForHelp(args))
        return usage(true);
    try {
        if (args.size() == 2 && args[0] == u"--plist") {
            std::puts(PlistJson().convert(tw::parsePlist(readFile(args[1]))).c_str());
            return 0;
        }
        if (args.size() == 2 && args[0] == u"--attributed-body") {
            std::puts(tw::decodeAttributedBody(readFile(args[1])).toUtf8().constData());
            return 0;
        }
        const bool withPassword = args.size() == 3 && args[1] == u"--password-file";
        if ((args.size() != 1 && !withPassword) || tw::tools::isOption(args[0]))
            return usage();
        const tw::BackupResult result = withPassword ? readEncrypted(args[0], args[2]) : tw::readBackupData(args[0]);
        tw::writeJson(result, [](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), stdout); });
        std::fputc('\n', stdout);
        return 0;
    } catch (const tw::Error& e) {
        // The text the window would show, in its language (an encrypted backup also names this
        // tool's way to its password); the detail names the file or folder.
        const QString text = dynamic_cast<const tw::EncryptedBackupError*>(&e) ? l10n::tr().reportEncryptedBackupPasswordFile() : e.text();
        return tw::tools::failed("backup-dump", text, e.detail());
    } catch (...) {
        return tw::tools::failed("backup-dump", tw::Failure::current().text);
    }
}
