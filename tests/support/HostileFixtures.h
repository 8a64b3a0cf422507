#pragma once

#include <QByteArray>
#include <QString>

// Crafted phone databases that are small on disk but expensive to read naively.
namespace tw::test {

class BackupBuilder;

// A WhatsApp database whose keys repeat: `sessions` sessions and `messages` messages all keyed 1,
// every message in session 1, so the message-session join gives sessions × messages rows.
void addWhatsappFanOut(BackupBuilder& b, int sessions, int messages);

// A notes database whose keys repeat: `notes` notes keyed 1 and as many data rows for note 1, each a
// gzip blob that inflates to `inflatedBytes` bytes of blanks, so the join gives notes² rows.
void addNotesFanOut(BackupBuilder& b, int notes, qsizetype inflatedBytes);

// A calendar database whose CalendarItem is a view that never ends (a recursive query without a
// bound) or one that joins a table of `rows` rows with itself three times and keeps nothing.
void addCalendarRecursiveView(BackupBuilder& b);
void addCalendarFanOutView(BackupBuilder& b, int rows);

// An sms.db of 24 messages to one number whose values are computed far past the file's size:
// `message` is a view over the stored rows giving `text` as printf('%.*c', 400000000, 'A') on every
// fourth row (PrintfView) or `attributedBody` as randomblob(100000000) on every row
// (RandomBlobView), or a table whose `text` is a virtual generated column of that printf
// (GeneratedColumn). Also Info.plist and Manifest.db.
enum class ComputedSms { PrintfView, RandomBlobView, GeneratedColumn };
void addSmsWithComputedValues(BackupBuilder& b, ComputedSms kind);

// An address book whose one contact has a first name of `units` UTF-16 units and the phone number
// +33612345678, with `messages` SMS and `calls` calls of that number, and Info.plist.
void addContactWithHugeName(BackupBuilder& b, qsizetype units, int messages, int calls);

// Replaces a file by a named pipe (which blocks whoever opens it for reading) or by a symbolic link
// to `target`. Throws std::runtime_error when the system refuses.
void replaceWithPipe(const QString& path);
void replaceWithLink(const QString& path, const QString& target);

// The schema with its Z_PK columns no longer primary keys, so they can repeat.
QString withRepeatableKeys(QString schema);

}
