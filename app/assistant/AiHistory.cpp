/*
 * Keeps the answers of each backup in one JSON file, read whole and rewritten whole for each
 * change. The file is read by a fast event reader or, when that one stops, through a JSON tree,
 * and the state of the read tells keepAside() whether the old file must be preserved. add() and
 * remove() hold one lock over the read, the keeping aside and the save, in that order. The save
 * writes a part file and renames it over the history.
 */
#include "assistant/AiHistory.h"

#include "platform/StaleFiles.h"

#include "formats/JsonEscape.h"
#include "formats/Utf8.h"
#include "platform/UserDataRoot.h"
#include "assistant/HistoryWriteError.h"
#include "errors/Failure.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <filesystem>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace tw::assistant {

namespace {

// How far the file could be read, which decides what a writer does with it first. Damaged means
// the array was read but some elements were left out; Unreadable covers a file that would not open
// as well as content refused as a whole.
enum class FileState { Missing, Whole, Damaged, Unreadable };

struct Loaded {
    FileState state = FileState::Missing;
    std::vector<AiHistoryEntry> entries;
};

// Reads a history of the usual shape straight into its entries, without a JSON tree: an array of
// objects whose members are texts or null, and "cited" an object of such objects. Anything else
// (another type, a repeated member) stops it, and the file is read the general way.
class StoredEntries : public nlohmann::json_sax<nlohmann::json> {
public:
    std::vector<AiHistoryEntry> entries;
    bool skipped = false;

    bool null() override { return value(std::nullopt); }
    bool boolean(bool) override { return false; }
    bool number_integer(number_integer_t) override { return false; }
    bool number_unsigned(number_unsigned_t) override { return false; }
    bool number_float(number_float_t, const string_t&) override { return false; }
    bool binary(binary_t&) override { return false; }
    bool string(string_t& text) override { return value(QString::fromStdString(text)); }
    bool start_array(std::size_t) override { return _depth++ == 0; }
    bool end_array() override { return --_depth == 0; }
    bool start_object(std::size_t) override
    {
        // The depth before the brace tells what opens. In [{"cited":{"12":{"text":"ok"}}}] the
        // array makes the depth 1, the entry 2, "cited" 3 and message "12" 4. An object at depth
        // 0, or one inside a message, falls to the default and ends the fast read.
        switch (_depth++) {
        case 1:
            _entry = {};
            _keys.clear();
            return true;
        case 2:
            _citedNames.clear();
            return _key == "cited";
        case 3:
            _entry.cited.push_back({_key, {}, {}, {}});
            _citedKeys.clear();
            return true;
        default:
            return false;
        }
    }
    bool end_object() override
    {
        // Only a return to depth 1 closes an entry; closing a cited message or "cited" itself
        // leaves 3 or 2. An entry without a readable time is left out and noted in `skipped`, and
        // the reading goes on.
        if (--_depth == 1) {
            std::optional<AiHistoryEntry> entry = AiHistoryEntry::fromStored(std::move(_entry));
            if (entry)
                entries.push_back(std::move(*entry));
            else
                skipped = true;
        }
        return true;
    }
    bool key(string_t& name) override
    {
        _key = name;
        // Each level has its own list of names seen, cleared when its object opens, so "text" in
        // two cited messages is no repeat.
        std::vector<std::string>& keys = _depth == 2 ? _keys : _depth == 3 ? _citedNames : _citedKeys;
        if (std::find(keys.begin(), keys.end(), name) != keys.end())
            return false;
        keys.push_back(name);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool value(std::optional<QString> text)
    {
        if (_depth == 2) {
            std::optional<QString>* member = memberOf(_key);
            // A text under an unknown name is passed over, but "cited" given as a text or null
            // stops the fast read.
            if (!member)
                return _key != "cited";
            *member = std::move(text);
            return true;
        }
        if (_depth == 4) {
            AiHistoryEntry::Stored::Cited& c = _entry.cited.back();
            if (_key == "datetime")
                c.datetime = std::move(text);
            else if (_key == "text")
                c.text = std::move(text);
            else if (_key == "direction")
                c.direction = std::move(text);
            return true;
        }
        return false;
    }
    std::optional<QString>* memberOf(const std::string& name)
    {
        AiHistoryEntry::Stored& e = _entry;
        // A member added to the stored entry needs its name here and in fromJson(), toJson() and
        // historyBytes(), the last two in the same order, or the two routes of reading and writing
        // would disagree.
        const std::pair<const char*, std::optional<QString>*> members[] = {
            {"id", &e.id}, {"at", &e.at}, {"cat", &e.cat}, {"convoKey", &e.convoKey}, {"convoTitle", &e.convoTitle},
            {"question", &e.question}, {"answer", &e.answer}, {"scope", &e.scope}};
        for (const auto& [key, member] : members)
            if (name == key)
                return member;
        return nullptr;
    }

    int _depth = 0;
    std::string _key;
    std::vector<std::string> _keys;
    std::vector<std::string> _citedNames;
    std::vector<std::string> _citedKeys;
    AiHistoryEntry::Stored _entry;
};

Loaded readFile(const QString& path)
{
    Loaded result;
    QFile file(path);
    if (!file.exists())
        return result;
    // Set before the first step that can fail, so that each early return below reports Unreadable.
    result.state = FileState::Unreadable;
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || !isStrictUtf8(bytes))
        return result;
    if (!json::nestsWithin(bytes))
        return result;
    StoredEntries stored;
    // A refusal midway may leave entries in `stored`; they are dropped and the tree route starts
    // again from the bytes. That route takes more, for instance an entry with a number under an
    // unknown name.
    if (nlohmann::json::sax_parse(bytes.constBegin(), bytes.constEnd(), &stored)) {
        // Stable, so entries with the same time keep their order in the file: one that add() put
        // in front stays in front.
        std::stable_sort(stored.entries.begin(), stored.entries.end(),
                         [](const AiHistoryEntry& a, const AiHistoryEntry& b) { return a.atUs > b.atUs; });
        result.state = stored.skipped ? FileState::Damaged : FileState::Whole;
        result.entries = std::move(stored.entries);
        return result;
    }
    const std::optional<json::Ordered> value = json::parse(bytes);
    if (!value || !value->is_array())
        return result;
    bool skipped = false;
    std::vector<AiHistoryEntry> entries;
    try {
        for (const json::Ordered& element : *value) {
            // An element that is no object, or has no readable time, costs only itself, while a
            // malformed "cited" throws and gives up the whole file.
            std::optional<AiHistoryEntry> entry = element.is_object() ? AiHistoryEntry::fromJson(element) : std::nullopt;
            if (entry)
                entries.push_back(std::move(*entry));
            else
                skipped = true;
        }
    } catch (const MalformedHistoryEntry&) {
        // Read as empty; the file is kept aside at the next save.
        Failure::caught(lcAssistant(), "reading the answer history");
        return result;
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const AiHistoryEntry& a, const AiHistoryEntry& b) { return a.atUs > b.atUs; });
    result.state = skipped ? FileState::Damaged : FileState::Whole;
    result.entries = std::move(entries);
    return result;
}

// Held by the calls that write, each a read and a write of the whole file.
QMutex& writing()
{
    // A QMutex is not recursive by default: a method holding it must not call another one that
    // takes it.
    static QMutex lock;
    return lock;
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
    // An unreadable file is moved, since none of its content goes into the new one. A damaged one
    // is copied, so the history stays in place under its own name until save() replaces it.
    const bool kept = state == FileState::Unreadable ? QFile::rename(path, aside) : QFile::copy(path, aside);
    if (!kept)
        throw HistoryWriteError(QStringLiteral("The unreadable history could not be kept aside"), path);
}

void appendText(QByteArray& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    appendJsonEscaped(out, utf8.constData(), std::size_t(utf8.size()), [] {});
    out += '"';
}

void appendMember(QByteArray& out, const char* name, const std::optional<QString>& text, bool first = false)
{
    // The name goes out unescaped, so it must be one that needs no escaping. No text becomes null
    // and an empty text becomes "", which keeps the two apart in a cited message.
    if (!first)
        out += ',';
    out += '"';
    out += name;
    out += "\":";
    if (text)
        appendText(out, *text);
    else
        out += "null";
}

// The entries as json::compact writes their toJson() list, byte for byte, without the tree (cited
// numbers repeated in one entry, which the tree would merge, go through it).
QByteArray historyBytes(const std::vector<AiHistoryEntry>& entries)
{
    qsizetype size = 2;
    for (const AiHistoryEntry& e : entries) {
        std::vector<int> numbers;
        for (const auto& c : e.cited)
            numbers.push_back(c.first);
        // Sorting brings repeats together: 7, 3, 7 becomes 3, 7, 7. One entry with a repeat sends
        // the whole list through the tree.
        std::sort(numbers.begin(), numbers.end());
        if (std::adjacent_find(numbers.begin(), numbers.end()) != numbers.end()) {
            json::Ordered list = json::Ordered::array();
            for (const AiHistoryEntry& entry : entries)
                list.push_back(entry.toJson());
            return json::compact(list);
        }
        size += 200 + e.answer.size() + e.question.size();
    }
    QByteArray out;
    out.reserve(size);
    out += '[';
    for (const AiHistoryEntry& e : entries) {
        if (&e != &entries.front())
            out += ',';
        out += '{';
        appendMember(out, "id", e.id, true);
        appendMember(out, "at", e.atText());
        appendMember(out, "cat", e.cat);
        appendMember(out, "convoKey", e.convoKey);
        appendMember(out, "convoTitle", e.convoTitle);
        appendMember(out, "question", e.question);
        appendMember(out, "answer", e.answer);
        appendMember(out, "scope", e.scope);
        out += ",\"cited\":{";
        for (const auto& [number, message] : e.cited) {
            if (&message != &e.cited.front().second)
                out += ',';
            out += '"' + QByteArray::number(number) + "\":{";
            appendMember(out, "datetime", message.datetime, true);
            appendMember(out, "text", message.text);
            appendMember(out, "direction", message.direction);
            out += '}';
        }
        out += "}}";
    }
    out += ']';
    return out;
}

void save(const QString& path, const std::vector<AiHistoryEntry>& entries, const std::function<void()>& beforeReplace = {})
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw HistoryWriteError(QStringLiteral("The history folder could not be created"), path);
    const QByteArray bytes = historyBytes(entries);

    const QString part = path + QStringLiteral(".part");
    // A save that fails leaves no part file behind taking room on a full disk.
    auto removePart = qScopeGuard([&part] { QFile::remove(part); });
    // Declared after the guard, so on a throw the file is closed first and removed second; Windows
    // refuses to remove a file that is still held open this way.
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw HistoryWriteError(QStringLiteral("The history could not be written"), part);
#ifndef Q_OS_WIN
    // flush() hands the bytes to the system and fsync() waits for the disk. Without it a power cut
    // after the rename could leave the history's name on an incomplete file.
    if (::fsync(file.handle()) != 0)
        throw HistoryWriteError(QStringLiteral("The history could not be written"), part);
#endif
    file.close();
    if (beforeReplace)
        beforeReplace();
    // Replaces the old file in one step (rename(2); MoveFileEx with replacing on Windows).
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(part.toStdU16String()), std::filesystem::path(path.toStdU16String()),
                            error);
    if (error)
        throw HistoryWriteError(QStringLiteral("The history could not be replaced"), path);
    // Up to here a failure, or an exception from `beforeReplace`, still removes the part file;
    // after the rename there is none left to remove.
    removePart.dismiss();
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
        // Only the last component names the history: "/data/My phone (2)/" loses its closing
        // slash, gives "My phone (2)" and ends as "My_phone__2_.json".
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
    // Reached for an empty path and for the root "/", which has nothing after its slash.
    if (name.isEmpty())
        name = QStringLiteral("sauvegarde");
    return QDir(dir()).filePath(name + QStringLiteral(".json"));
}

std::vector<AiHistoryEntry> AiHistory::load(const QString& backupPath)
{
    return readFile(file(backupPath)).entries;
}

void AiHistory::add(const QString& backupPath, const AiHistoryEntry& entry, const std::function<void()>& beforeReplace)
{
    const QMutexLocker lock(&writing());
    const QString path = file(backupPath);
    Loaded loaded = readFile(path);
    keepAside(path, loaded.state);
    std::vector<AiHistoryEntry> entries;
    entries.reserve(loaded.entries.size() + 1);
    // In front because the list is newest first; the next read sorts by time anyway.
    entries.push_back(entry);
    std::move(loaded.entries.begin(), loaded.entries.end(), std::back_inserter(entries));
    save(path, entries, beforeReplace);
}

void AiHistory::remove(const QString& backupPath, const QString& id)
{
    const QMutexLocker lock(&writing());
    const QString path = file(backupPath);
    Loaded loaded = readFile(path);
    keepAside(path, loaded.state);
    // An id that matches nothing still rewrites the file, and one shared by several entries
    // removes them all.
    std::erase_if(loaded.entries, [&id](const AiHistoryEntry& e) { return e.id == id; });
    save(path, loaded.entries);
}

void AiHistory::clear(const QString& backupPath)
{
    const QMutexLocker lock(&writing());
    const QString path = file(backupPath);
    // A history that does not exist counts as cleared. Files kept aside under other names stay.
    if (QFile::exists(path) && !QFile::remove(path))
        throw HistoryWriteError(QStringLiteral("The history could not be deleted"), path);
}

void AiHistory::removeLeftovers(const QDateTime& startedAt)
{
    // The pattern fits the part names save() makes; histories and the files kept aside end
    // differently and do not match.
    removeFilesWrittenBefore(dir(), {QStringLiteral("*.json.part")}, startedAt);
}

}
