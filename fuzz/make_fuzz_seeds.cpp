// make-fuzz-seeds OUTDIR
// Writes a seed corpus for every fuzz target, OUTDIR/corpus_<target>/, from generated samples: the
// property lists of a plain and an encrypted backup, keybags and keyed-archive file metadata,
// message bodies, task lists, selection files, answer histories, small phone databases and the
// server double's replies to real request bodies.

#include "assistant/AiExchange.h"
#include "assistant/AiHistory.h"
#include "assistant/AssistantService.h"
#include "support/BackupBuilder.h"
#include "support/BackupPlist.h"
#include "support/BackupSample.h"
#include "support/BackupSmsDb.h"
#include "support/CategoryFixtures.h"
#include "support/EncryptedBackup.h"
#include "support/HttpDouble.h"
#include "ToolUsage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace tw::test;

namespace {

// Set by main before the generators run, because seed builds every output path from it.
QString g_out;

// Writes one corpus file: target "keybag" with name "file-blob" becomes
// OUTDIR/corpus_keybag/file-blob. Names must differ within a target, since a second seed of the
// same name replaces the first.
void seed(const char* target, const QString& name, const QByteArray& bytes)
{
    const QString dir = QDir(g_out).filePath(u"corpus_"_qs + QLatin1String(target));
    QDir().mkpath(dir);
    QFile f(QDir(dir).filePath(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// A file that cannot be opened reads as empty, so its seed would be an empty file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds the sample backups in their own subfolders of tmp and copies only their property lists,
// plus a few key blobs, into the corpora.
void plists(const QString& tmp)
{
    const QString plain = writeSampleBackup(QDir(tmp).filePath(u"plain"_qs));
    EncryptedBackupBuilder encrypted;
    encrypted.addFile(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs, "x");
    const QString enc = QDir(tmp).filePath(u"encrypted"_qs);
    encrypted.write(enc);
    int n = 0;
    // The plain backup gets number 1 and the encrypted one number 2, giving names such as
    // sample1-Info.plist and sample2-Manifest.plist.
    for (const QString& dir : {plain, enc}) {
        ++n;
        for (const char* file : {"Info.plist", "Manifest.plist"}) {
            const QByteArray bytes = readAll(QDir(dir).filePath(QLatin1String(file)));
            const QString name = u"sample%1-"_qs.arg(n) + QLatin1String(file);
            // Two backups, two files and four targets make 16 seeds, and each target also gets the
            // file that is not its main subject.
            for (const char* target : {"bplist", "xml_plist", "backup_info", "keybag"})
                seed(target, name, bytes);
        }
    }
    // Keybags of other shapes: XML Manifest.plist, no second salt, one class only.
    const std::vector<std::pair<const char*, EncryptionOptions>> shapes = {
        {"xml", [] { EncryptionOptions o; o.xmlManifestPlist = true; return o; }()},
        {"no-dpsl", [] { EncryptionOptions o; o.dpIterations = 0; return o; }()},
        {"one-class", [] { EncryptionOptions o; o.classes = {3}; o.manifestClass = 3; return o; }()},
    };
    for (const auto& [name, options] : shapes) {
        const QString dir = QDir(tmp).filePath(QLatin1String(name));
        // Only Manifest.plist is written here, as the keybag seed needs nothing else of the
        // backup.
        EncryptedBackupBuilder(options).writeManifestPlist(dir);
        seed("keybag", QLatin1String(name) + u"-Manifest.plist"_qs, readAll(QDir(dir).filePath(u"Manifest.plist"_qs)));
    }
    // Keyed-archive metadata of stored files, as the Files rows of an encrypted backup hold it.
    const QByteArray wrapped = le32(3) + QByteArray(40, '\x5a');
    seed("file_key", u"photo"_qs, EncryptedBackupBuilder::fileBlob(3, wrapped, u"Media/DCIM/100APPLE/IMG_0001.HEIC"_qs, 2400000));
    seed("file_key", u"sms"_qs, EncryptedBackupBuilder::fileBlob(1, le32(1) + QByteArray(40, '\x11'), u"Library/SMS/sms.db"_qs, 81920));
    // A file size of 0 together with a longer, nested path.
    seed("file_key", u"attachment"_qs,
         EncryptedBackupBuilder::fileBlob(4, le32(4) + QByteArray(40, '\x07'),
                                          u"Library/SMS/Attachments/0c/12/ABCD/IMG_2024.jpeg"_qs, 0));
    // The keybag target also passes its input to fileKeyInfo, so a metadata blob gives that half
    // of it a well-formed start.
    seed("keybag", u"file-blob"_qs, EncryptedBackupBuilder::fileBlob(3, wrapped, u"Library/Notes/notes.sqlite"_qs, 4096));
}

void bodies()
{
    // Covers the empty string, accents, letters outside the basic plane (two UTF-16 units each),
    // U+FFFC placeholders, a line break and joined emoji. The last two vary the length: 200
    // exceeds a signed byte, and 20000 times four characters, 80000, exceeds 16 bits.
    const QStringList texts{u""_qs, u"Noter test"_qs, u"Café à 10 € ?"_qs, u"𝖍𝖊𝖑𝖑𝖔 𝖜𝖔𝖗𝖑𝖉"_qs, u"\uFFFCtest 1\uFFFCtest 2"_qs,
                            u"ligne un\nligne deux"_qs, u"👩\u200D👩\u200D👧 famille"_qs, u"a"_qs.repeated(200),
                            u"mot "_qs.repeated(20000)};
    for (qsizetype i = 0; i < texts.size(); ++i)
        seed("attributed_body", u"body%1"_qs.arg(i), typedstreamBody(texts[i]));
}

void taskLists()
{
    // Mixes what entries may look like: a space or a T in the time, an offset, absent ids, a null
    // out, and keys the other entries lack, such as poids and tags.
    seed("batch_tasks", u"mixed"_qs,
         "[{\"id\": 1, \"at\": \"2024-07-14 12:02:30\", \"match\": \"CRÊPES\", \"out\": \"famille.png\"},\n"
         " {\"id\": 2, \"at\": \"2024-05-10T14:04:00\", \"match\": \"c’est  Zoé\", \"out\": \"ana.png\", \"poids\": 2.50},\n"
         " {\"at\": \"2024-04-02 18:05:00\", \"cat\": \"whatsapp\", \"out\": null},\n"
         " {\"at\": \"2024-07-14T12:00:00+02:00\", \"cat\": \"telegram\", \"tags\": [\"a\", null]}]");
    seed("batch_tasks", u"empty"_qs, "[]");
    seed("batch_tasks", u"one"_qs, "[{\"at\": \"2024-01-01 00:00\"}]");
    // The times, categories and words follow the first SMS and the WhatsApp message built by the
    // evidence selection target, so a change to those messages should be carried over here. "ça"
    // differs in case from "Ça marche", and the second time carries an offset.
    seed("evidence_selection", u"two"_qs,
         "[{\"at\": \"2024-03-01T10:01:00\", \"cat\": \"sms\", \"match\": \"gare\", \"theme\": \"Rendez-vous\", "
         "\"why\": \"le lieu\", \"keep\": true},\n"
         " {\"at\": \"2024-03-01T10:01:00+01:00\", \"cat\": \"whatsapp\", \"match\": \"ça\"}]");
    // No message of that target is dated 2023, so this entry has nothing to find.
    seed("evidence_selection", u"missing"_qs, "[{\"at\": \"2023-01-01T00:00:00Z\", \"cat\": \"sms\"}]");
    seed("evidence_selection", u"empty"_qs, "[]");
}

void histories(const QString& tmp)
{
    // Set before the first AiHistory call, so that a history kept under APPDATA lands in the
    // temporary folder and not in the user's own.
    qputenv("APPDATA", QDir(tmp).filePath(u"appdata"_qs).toUtf8());
    const QString backup = u"/backups/00008110-001A2B3C4D5E6F70"_qs;
    for (int i = 0; i < 3; ++i) {
        tw::assistant::AiHistoryEntry e = tw::assistant::AiHistoryEntry::stampedNow();
        // Fixed values replace the id and time from stampedNow, so these do not change from run to
        // run; the three entries end in 0, 1 and 2.
        e.id = QString::number(1700000000000000LL + i);
        e.atUs = 1700000000000000LL + i;
        e.cat = i == 2 ? u"whatsapp"_qs : u"sms"_qs;
        e.convoKey = u"+33612345678"_qs;
        e.convoTitle = u"Élise"_qs;
        e.question = u"Quand est le rendez-vous ? %1"_qs.arg(i);
        e.answer = u"Le 1er mars à la gare [1]."_qs;
        e.scope = u"conversation"_qs;
        e.cited = {{1, tw::assistant::CitedMessage{u"2024-03-01 10:01:00"_qs, u"Rendez-vous à la gare"_qs, u"reçu"_qs}}};
        tw::assistant::AiHistory::add(backup, e);
        // The file is read back after each add, so history1 to history3 are successive states of
        // the same history.
        seed("ai_history", u"history%1"_qs.arg(i + 1), readAll(tw::assistant::AiHistory::file(backup)));
    }
}

// Both samples must be in the builder before stored reads their files back.
void phoneDatabases(const QString& tmp)
{
    BackupBuilder b(QDir(tmp).filePath(u"phone"_qs));
    addContactsSample(b);
    addCalendarSample(b);
    const auto stored = [&b](const QString& relativePath) {
        const QString id = BackupBuilder::fileId(where::homeDomain, relativePath);
        // A stored file sits in a folder named after the first two characters of its id: an id
        // starting with "ab12" is found under ab/.
        return readAll(QDir(b.dir()).filePath(id.left(2) + u'/' + id));
    };
    seed("phone_db", u"AddressBook.sqlitedb"_qs, stored(where::addressBookDb));
    seed("phone_db", u"Calendar.sqlitedb"_qs, stored(where::calendarDb));
}

// The double's replies to the two requests the program makes, and its error replies, each behind
// the two status bytes the target reads first.
void serverReplies()
{
    using tw::assistant::AssistantService;
    const auto msg = [](const char* at, tw::MessageDirection direction, const QString& text) {
        return tw::assistant::ExcerptMessage{QLatin1String(at), direction, u"+33612345678"_qs, u"Marie Dupont"_qs, text, {}, {}};
    };
    const std::vector<tw::assistant::ExcerptMessage> messages{
        msg("2024-03-01 10:01:00", tw::MessageDirection::Received, u"PREUVE : rendez-vous à la gare, Marie"_qs),
        msg("2024-03-01 10:02:00", tw::MessageDirection::Sent, u"D'accord, à 10 h ?"_qs),
        msg("2024-03-02 08:15:00", tw::MessageDirection::Received, u"PREUVE encore : 06 12 34 56 78"_qs),
    };
    // Both requests below are built from this one payload, so their replies concern the same three
    // messages.
    const tw::assistant::AiPayload payload = AssistantService::prepare(messages, u"+33612345678"_qs, u"Marie Dupont"_qs);
    // Inverse of the target's status reading: 413 becomes the bytes 1 and 157, which the target
    // reads as 1 * 256 + 157. Its remainder by 1000 leaves any status below 1000 unchanged.
    const auto withStatus = [](int status, const QByteArray& body) {
        return QByteArray(1, char(status >> 8)) + char(status & 0xff) + body;
    };
    // Asks the double's reply function directly, with only the method, path and body filled in.
    const auto replyTo = [](const QByteArray& path, const QByteArray& body) {
        HttpRequest request;
        request.method = "POST";
        request.path = path;
        request.body = body;
        return HttpDouble::defaultReply(request);
    };
    const HttpBehaviour ask = replyTo("/api/ai", tw::assistant::askBody(u"Quand Marie vient-elle ?"_qs, payload, false));
    seed("server_reply", u"ask"_qs, withStatus(ask.status, ask.body));
    const HttpBehaviour evidence = replyTo(
        "/api/ai/evidence", tw::assistant::evidenceBody(u"Les rendez-vous"_qs, {u"Rendez-vous"_qs}, payload, true));
    seed("server_reply", u"evidence"_qs, withStatus(evidence.status, evidence.body));
    const HttpBehaviour missing = replyTo("/api/other", "{}");
    seed("server_reply", u"not-found"_qs, withStatus(missing.status, missing.body));
    // These two error replies are spelled out by hand, with no request behind them.
    seed("server_reply", u"too-long"_qs, withStatus(413, "{\"error\":\"quota\"}"));
    seed("server_reply", u"refused"_qs, withStatus(400, "{\"error\":\"bad_request\"}"));
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // The size is checked before args[0] is read, so an empty command line prints the usage
    // instead of indexing an empty list.
    if (tw::tools::asksForHelp(args) || args.size() != 1 || tw::tools::isOption(args[0]))
        return tw::tools::printUsage("usage: make-fuzz-seeds OUTDIR\n", tw::tools::asksForHelp(args));
    g_out = app.arguments()[1];
    // Holds the intermediate backups and is removed when main returns; the seeds themselves go to
    // OUTDIR.
    QTemporaryDir tmp;
    plists(tmp.path());
    bodies();
    taskLists();
    histories(tmp.path());
    phoneDatabases(tmp.path());
    serverReplies();
    return 0;
}
