#include "assistant/AiHistory.h"

#include "platform/StaleFiles.h"

#include "formats/Utf8.h"
#include "platform/UserDataRoot.h"
#include "errors/FileSystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <filesystem>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace tw::assistant {

namespace {

std::function<void()>& beforeReplace()
{
    static std::function<void()> hook;
    return hook;
}

enum class FileState { Missing, Whole, Damaged, Unreadable };

struct Loaded {
    FileState state = FileState::Missing;
    std::vector<AiHistoryEntry> entries;
};

Loaded readFile(const QString& path)
{
    Loaded result;
    QFile file(path);
    if (!file.exists())
        return result;
    result.state = FileState::Unreadable;
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || !isStrictUtf8(bytes))
        return result;
    const std::optional<json::Ordered> value = json::parse(bytes);
    if (!value || !value->is_array())
        return result;
    bool skipped = false;
    std::vector<AiHistoryEntry> entries;
    try {
        for (const json::Ordered& element : *value) {
            std::optional<AiHistoryEntry> entry = element.is_object() ? AiHistoryEntry::fromJson(element) : std::nullopt;
            if (entry)
                entries.push_back(std::move(*entry));
            else
                skipped = true;
        }
    } catch (const MalformedHistoryEntry&) {
        return result;
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const AiHistoryEntry& a, const AiHistoryEntry& b) { return a.atUs > b.atUs; });
    result.state = skipped ? FileState::Damaged : FileState::Whole;
    result.entries = std::move(entries);
    return result;
}

qint64 nowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A file that did not read whole is kept under another name before it is replaced.
void keepAside(const QString& path, FileState state)
{
    if (state != FileState::Damaged && state != FileState::Unreadable)
        return;
    const QString aside = path + QStringLiteral(".unreadable-") + QString::number(nowMicros());
    const bool kept = state == FileState::Unreadable ? QFile::rename(path, aside) : QFile::copy(path, aside);
    if (!kept)
        throw FileSystemError(QStringLiteral("The unreadable history could not be kept aside"), path);
}

void save(const QString& path, const std::vector<AiHistoryEntry>& entries)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw FileSystemError(QStringLiteral("The history folder could not be created"), path);
    json::Ordered list = json::Ordered::array();
    for (const AiHistoryEntry& entry : entries)
        list.push_back(entry.toJson());
    const QByteArray bytes = json::compact(list);

    const QString part = path + QStringLiteral(".part");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw FileSystemError(QStringLiteral("The history could not be written"), part);
#ifndef Q_OS_WIN
    if (::fsync(file.handle()) != 0)
        throw FileSystemError(QStringLiteral("The history could not be written"), part);
#endif
    file.close();
    if (beforeReplace())
        beforeReplace()();
    // Replaces the old file in one step (rename(2); MoveFileEx with replacing on Windows).
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(part.toStdU16String()), std::filesystem::path(path.toStdU16String()),
                            error);
    if (error)
        throw FileSystemError(QStringLiteral("The history could not be replaced"), path);
}

}

QString AiHistory::dir()
{
    return QDir(userDataRoot()).filePath(QStringLiteral("Tallywick/ai_history"));
}

QString AiHistory::file(const QString& backupPath)
{
    QString name;
    if (!backupPath.isEmpty()) {
        QString normalised = QDir::cleanPath(QDir::fromNativeSeparators(backupPath));
        while (normalised.size() > 1 && normalised.endsWith(QLatin1Char('/')))
            normalised.chop(1);
        name = normalised.mid(normalised.lastIndexOf(QLatin1Char('/')) + 1);
    }
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
                             || u == u'.' || u == u'_' || u == u'-';
        if (!allowed)
            c = QLatin1Char('_');
    }
    if (name.isEmpty())
        name = QStringLiteral("sauvegarde");
    return QDir(dir()).filePath(name + QStringLiteral(".json"));
}

std::vector<AiHistoryEntry> AiHistory::load(const QString& backupPath)
{
    return readFile(file(backupPath)).entries;
}

void AiHistory::add(const QString& backupPath, const AiHistoryEntry& entry)
{
    const QString path = file(backupPath);
    Loaded loaded = readFile(path);
    keepAside(path, loaded.state);
    std::vector<AiHistoryEntry> entries;
    entries.reserve(loaded.entries.size() + 1);
    entries.push_back(entry);
    std::move(loaded.entries.begin(), loaded.entries.end(), std::back_inserter(entries));
    save(path, entries);
}

void AiHistory::remove(const QString& backupPath, const QString& id)
{
    const QString path = file(backupPath);
    Loaded loaded = readFile(path);
    keepAside(path, loaded.state);
    std::erase_if(loaded.entries, [&id](const AiHistoryEntry& e) { return e.id == id; });
    save(path, loaded.entries);
}

void AiHistory::clear(const QString& backupPath)
{
    const QString path = file(backupPath);
    if (QFile::exists(path) && !QFile::remove(path))
        throw FileSystemError(QStringLiteral("The history could not be deleted"), path);
}

void AiHistory::removeLeftovers(const QDateTime& startedAt)
{
    removeFilesWrittenBefore(dir(), {QStringLiteral("*.json.part")}, startedAt);
}

void AiHistory::setBeforeReplaceForTesting(std::function<void()> hook)
{
    beforeReplace() = std::move(hook);
}

}
