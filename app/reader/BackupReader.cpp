/*
 * Reads a backup folder into one BackupResult. readBackupData finds the folder, rejects what it
 * cannot open, and runs the extractors of kParsers, in turn for an encrypted backup and on several
 * threads for a plain one. A category that fails becomes an entry in `errors` while the others go
 * on. enrich then uses the contacts just read to add names and known persons to the other records,
 * so it has to wait until the extractors have ended.
 */
#include "reader/BackupReader.h"
#include "reader/BackupReadErrors.h"

#include "parsers/CalendarExtractor.h"
#include "parsers/CallsExtractor.h"
#include "parsers/ContactsExtractor.h"
#include "parsers/NotesExtractor.h"
#include "parsers/PhotosExtractor.h"
#include "parsers/SafariExtractor.h"
#include "parsers/SmsExtractor.h"
#include "parsers/WhatsappExtractor.h"
#include "backup/BackupLibrary.h"
#include "errors/Error.h"
#include "errors/FileSystemError.h"
#include "backup/Manifest.h"
#include "records/RecordWords.h"
#include "formats/SqliteError.h"
#include "formats/TextCut.h"
#include "l10n/Catalog.h"
#include "platform/ParallelParts.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace tw {

namespace {

// A plain function pointer is enough because the lambdas in the table capture nothing; they hold
// no state that threads would have to share.
struct Extractor {
    Category category;
    void (*run)(Manifest&, BackupResult&);
};

// The position in this table links an extractor to its error slot: addErrors finds the category by
// the same index.
const Extractor kParsers[] = {
    {Category::Sms, [](Manifest& m, BackupResult& r) { r.sms = parseSms(m); }},
    {Category::Calls, [](Manifest& m, BackupResult& r) { r.calls = parseCalls(m); }},
    {Category::Contacts, [](Manifest& m, BackupResult& r) { r.contacts = parseContacts(m); }},
    {Category::Whatsapp,
     [](Manifest& m, BackupResult& r) {
         WhatsappRead read = readWhatsapp(m);
         r.whatsapp = std::move(read.records);
         r.ownNumber = std::move(read.ownNumber);
     }},
    {Category::Notes, [](Manifest& m, BackupResult& r) { r.notes = parseNotes(m); }},
    {Category::Calendar, [](Manifest& m, BackupResult& r) { r.calendar = parseCalendar(m); }},
    {Category::Safari, [](Manifest& m, BackupResult& r) { r.safari = parseSafari(m); }},
    {Category::Photos, [](Manifest& m, BackupResult& r) { r.photos = parsePhotos(m); }},
};

// Keeps the exception itself beside its code, so that it outlives the catch block and the thread
// it was caught on.
struct Failed {
    QString code;
    std::exception_ptr failure;
};

// Call it only from inside a catch block: elsewhere std::current_exception() is null.
Failed failedNow(const std::exception& failure) { return {errorCode(failure), std::current_exception()}; }

// The table's functions assign to `result` only after their parser has returned, so a category
// that fails leaves its records untouched and fills just its `error` slot.
void runExtractor(const Extractor& e, Manifest& manifest, BackupResult& result, std::optional<Failed>& error)
{
    try {
        e.run(manifest, result);
    } catch (const std::exception& failure) {
        error = failedNow(failure);
    }
}

void addErrors(const std::vector<std::optional<Failed>>& errors, BackupResult& result)
{
    // Walking the slots in table order makes the order of the reported errors independent of which
    // thread failed first.
    for (size_t i = 0; i < errors.size(); ++i)
        if (errors[i])
            result.errors.push_back({kParsers[i].category, errors[i]->code, errors[i]->failure});
}

// An encrypted backup's content decrypts into one cache: its categories are read one after another.
void readSequentially(Manifest& manifest, BackupResult& result)
{
    std::vector<std::optional<Failed>> errors(std::size(kParsers));
    for (size_t i = 0; i < std::size(kParsers); ++i)
        runExtractor(kParsers[i], manifest, result, errors[i]);
    addErrors(errors, result);
}

// A plain backup's categories are read at once, each on its own thread with a manifest of its own
// (the first on this thread with `manifest`); each fills only its own vector of `result`.
void readInParallel(const QString& dir, Manifest& manifest, BackupResult& result)
{
    // Given its full size before the threads start: each writes only its own element, so no lock
    // is needed and nothing moves in memory.
    std::vector<std::optional<Failed>> errors(std::size(kParsers));
    std::vector<std::thread> threads;
    // `i` is captured by value because the loop goes on changing it; the references stay valid
    // because the threads are joined before this function returns.
    for (size_t i = 1; i < std::size(kParsers); ++i)
        threads.emplace_back([&, i] {
            // This outer try is for the Manifest constructor, as runExtractor already catches what
            // the extractor throws. An exception leaving a thread's function would end the
            // program.
            try {
                Manifest own(dir);
                runExtractor(kParsers[i], own, result, errors[i]);
            } catch (const std::exception& failure) {
                errors[i] = failedNow(failure);
            }
        });
    runExtractor(kParsers[0], manifest, result, errors[0]);
    // The slots and `result` may be read only after these joins.
    for (std::thread& t : threads)
        t.join();
    addErrors(errors, result);
}

template <typename Record>
void name(std::span<Record> records, QString Record::*field, const QHash<QString, QString>& index)
{
    // Records share few distinct numbers: each is looked up once, and its name held once.
    QHash<QString, std::remove_cvref_t<decltype(Record::name)>> seen;
    for (Record& r : records) {
        // A name the record already carries wins over the address book's.
        if (r.name && !r.name->isEmpty())
            continue;
        const QString& number = r.*field;
        auto it = seen.constFind(number);
        if (it == seen.constEnd())
            it = seen.insert(number, index.value(phoneKey(number)));
        r.name = *it;
    }
}

// The manifest, or a sentence that names it when SQLite cannot open it.
Manifest openManifest(const QString& dir, std::unique_ptr<BackupContent> content)
{
    try {
        return Manifest(dir, std::move(content));
    } catch (const SqliteError& e) {
        throw UnreadableManifestError(e.name(), dir);
    }
}

}

QString UnreadableManifestError::text() const { return l10n::tr().reportManifestUnreadable(message()); }

// Reduces a phone number to its last nine digits, so that national and international spellings
// meet: "+33 6 12 34 56 78" and "06 12 34 56 78" both give "612345678". Shorter numbers keep all
// their digits, and text without digits gives an empty key, which callers must not use as a match.
QString phoneKey(const QString& text)
{
    QString digits;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    return digits.size() > 8 ? digits.right(9) : digits;
}

// Maps phone keys to contact names. Contacts with a blank or placeholder name are left out, and
// when two contacts share a number the first one keeps it.
QHash<QString, QString> contactIndex(const std::vector<ContactRecord>& contacts)
{
    QHash<QString, QString> index;
    for (const ContactRecord& c : contacts) {
        const QString n = c.name.trimmed();
        if (n.isEmpty() || n == words::noName)
            continue;
        for (const QString& piece : c.phones.split(u',')) {
            const QString key = phoneKey(piece);
            // Records copy the name: a huge one is cut, the contact keeps it whole.
            if (!key.isEmpty() && !index.contains(key))
                index.insert(key, cutAtGrapheme(n, kLineTextUnits));
        }
    }
    return index;
}

namespace {

// What the address book knows of each person, by phone key and by lower-case e-mail address.
struct KnownIndex {
    // Both kinds of key fit in one table without clashing: e-mail keys contain "@", phone keys
    // only digits.
    QHash<QString, KnownPersonRef> byAddress;

    KnownPersonRef find(const QString& address) const
    {
        // Must build its keys by the same rule as knownIndex, or addresses that are in the table
        // would not be found.
        if (address.contains(u'@'))
            return byAddress.value(address.trimmed().toLower());
        const QString key = phoneKey(address);
        return key.isEmpty() ? KnownPersonRef() : byAddress.value(key);
    }
};

KnownIndex knownIndex(const std::vector<ContactRecord>& contacts)
{
    KnownIndex index;
    for (const ContactRecord& c : contacts) {
        // One person object is shared by the entries of its addresses. The reference count lies in
        // the object itself, which is why a further reference can be made from the plain pointer
        // below.
        const QExplicitlySharedDataPointer<KnownPerson> person(new KnownPerson);
        for (const QString& name : {c.name, c.first, c.last, c.nickname, c.organisation})
            if (!name.isEmpty() && name != words::noName && !person->names.contains(name))
                person->names << name;
        for (const QString& list : {c.phones, c.emails})
            for (const QString& piece : list.split(QStringLiteral(", "), Qt::SkipEmptyParts))
                person->addresses << piece;
        for (const QString& address : person->addresses) {
            const QString key = address.contains(u'@') ? address.toLower() : phoneKey(address);
            // The first contact with an address keeps it, as in contactIndex.
            if (!key.isEmpty() && !index.byAddress.contains(key))
                index.byAddress.insert(key, KnownPersonRef(person.data()));
        }
    }
    return index;
}

// Each distinct address is looked up once: a history has few correspondents and many messages.
class KnownLookup {
public:
    explicit KnownLookup(const KnownIndex& index) : _index(index) {}
    // The reference points into `_seen`, and a later call that inserts may move the entries, so
    // callers copy the value at once.
    const KnownPersonRef& find(const QString& address)
    {
        auto it = _seen.constFind(address);
        if (it == _seen.constEnd())
            it = _seen.insert(address, _index.find(address));
        return *it;
    }

private:
    // Only referenced, so the index must outlive the lookup. It is just read here, which lets
    // several threads use one index, each with its own `_seen`.
    const KnownIndex& _index;
    QHash<QString, KnownPersonRef> _seen;
};

void addKnown(std::span<SmsRecord> records, KnownLookup& lookup)
{
    for (SmsRecord& r : records)
        if (!r.handle.isEmpty())
            r.known = lookup.find(r.handle);
}

void addKnown(std::span<WhatsappRecord> records, KnownLookup& lookup)
{
    for (WhatsappRecord& r : records) {
        // The sender's number comes first; the chat's address serves when there is no number or
        // the address book does not know it.
        r.known = r.number ? lookup.find(*r.number) : KnownPersonRef();
        if (!r.known)
            r.known = lookup.find(r.chat);
    }
}

// What the address book knows, added to one category's records: a long list in parts, each on a
// thread with lookups of its own.
template <typename Record>
void enrichWith(std::vector<Record>& records, QString Record::*address, const KnownIndex& known,
                const QHash<QString, QString>& names)
{
    constexpr std::size_t kPerPart = 100'000;
    // 250,000 records ask for 250,000 / 100,000 + 1 = 3 parts, fewer if the machine's limit is
    // lower; below 100,000 a single part does.
    const int parts = int(std::min<std::size_t>(std::size_t(partsForThisMachine()), records.size() / kPerPart + 1));
    runParts(equalCuts(records.size(), parts), [&](std::size_t from, std::size_t to) {
        std::span<Record> part(records.data() + from, to - from);
        // The two tables are tested apart because one can be empty without the other: contacts
        // with only e-mail addresses fill `known` but not `names`.
        if (!known.byAddress.isEmpty()) {
            KnownLookup lookup(known);
            addKnown(part, lookup);
        }
        if (!names.isEmpty())
            name(part, address, names);
    });
}

}

void enrich(BackupResult& result)
{
    // Both tables are finished before the parallel work starts and are only read from then on.
    const KnownIndex known = knownIndex(result.contacts);
    const QHash<QString, QString> names = contactIndex(result.contacts);
    if (result.ownNumber)
        result.owner = known.find(*result.ownNumber);
    if (known.byAddress.isEmpty() && names.isEmpty())
        return;
    // The categories' records are apart: WhatsApp's (part 1) are enriched beside the others (part 0).
    runEach(2, [&](std::size_t part) {
        if (part == 1) {
            enrichWith(result.whatsapp, &WhatsappRecord::chat, known, names);
            return;
        }
        enrichWith(result.sms, &SmsRecord::handle, known, names);
        // Calls have no addKnown of their own and receive names only.
        if (!names.isEmpty())
            name(std::span<CallRecord>(result.calls), &CallRecord::number, names);
    });
}

bool everyCategoryFailed(const BackupResult& result)
{
    // One category without an error entry is enough for false, even if it yielded no records.
    return std::all_of(kCategories.begin(), kCategories.end(), [&](Category c) {
        return std::any_of(result.errors.begin(), result.errors.end(), [c](const CategoryError& e) { return e.category == c; });
    });
}

QString errorCode(const std::exception& error)
{
    // Only the program's own Error types carry a name; other exceptions share one general code.
    if (auto e = dynamic_cast<const Error*>(&error))
        return e->name();
    return QStringLiteral("Exception");
}

BackupResult readBackupData(const QString& path, const EncryptedContentOpener& encrypted)
{
    const auto dir = findBackupDir(path);
    if (!dir)
        throw NoBackupError(path);
    BackupResult result;
    result.encrypted = isEncryptedBackup(*dir);
    // Encryption is settled before the readability test, which is made for plain backups only; an
    // encrypted one without an opener is thus reported as encrypted, not as damaged.
    if (result.encrypted && !encrypted)
        throw EncryptedBackupError(path);
    if (!result.encrypted && !manifestDbReadable(*dir))
        throw DamagedBackupError(path);
    {
        // The inner block destroys the manifest as soon as reading ends, before the records are
        // enriched.
        Manifest manifest = openManifest(*dir, result.encrypted ? encrypted(*dir) : std::make_unique<PlainBackupContent>());
        if (result.encrypted)
            readSequentially(manifest, result);
        else
            readInParallel(*dir, manifest, result);
    }
    enrich(result);
    result.device = readBackupInfo(*dir);
    return result;
}

}
