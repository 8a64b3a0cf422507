#pragma once

#include "BackupSqlite.h"
#include "formats/SqlValue.h"

#include <QByteArray>
#include <QString>

// Phone databases of the non-message categories, with the tables and column types the phone uses,
// and realistic sample content for them.
namespace tw::test {

class BackupBuilder;

// Where the phone keeps each database.
namespace where {
inline const QString whatsappDomain = u"AppDomainGroup-group.net.whatsapp.WhatsApp.shared"_qs;
inline const QString whatsappDb = u"ChatStorage.sqlite"_qs;
inline const QString homeDomain = u"HomeDomain"_qs;
inline const QString addressBookDb = u"Library/AddressBook/AddressBook.sqlitedb"_qs;
inline const QString callHistoryDb = u"Library/CallHistoryDB/CallHistory.storedata"_qs;
inline const QString calendarDb = u"Library/Calendar/Calendar.sqlitedb"_qs;
inline const QString notesDomain = u"AppDomainGroup-group.com.apple.notes"_qs;
inline const QString notesDb = u"NoteStore.sqlite"_qs;
inline const QString safariGroupDomain = u"AppDomainGroup-group.com.apple.safari"_qs;
inline const QString safariHomeDb = u"Library/Safari/History.db"_qs;
inline const QString cameraRollDomain = u"CameraRollDomain"_qs;
inline const QString photosDb = u"Media/PhotoData/Photos.sqlite"_qs;
}

// Table definitions. Each creates the tables in an empty database.
namespace schema {
QString whatsapp();
QString addressBook();
QString callHistory();
QString calendar();
QString notes();
QString safari();
// `table` is "ZASSET" (current libraries) or "ZGENERICASSET" (older ones).
QString photos(const QString& table = u"ZASSET"_qs);
}

// A column value as SQLite would return it: null, integer, real, text or blob.
SqlValue sqlValueOf(const QVariant& v);

// A wall-clock time in Paris, where the sample's phone lives, as an Apple time stamp (seconds since
// 2001-01-01 UTC): the same instant whatever the zone of the machine that writes the sample.
double appleParis(int y, int mo, int d, int h, int mi, int s = 0);

// gzip member of `data` (what the phone stores for a note's body).
QByteArray gzipBytes(const QByteArray& data);
// The stored form of a note's text: a protobuf-like wrapper around the UTF-8 text, gzip-compressed.
QByteArray noteData(const QString& text);

// Sample databases with realistic content, added to a backup with the media they refer to. The
// address book names the people of the sample's messages too.
void addWhatsappSample(BackupBuilder& b);
void addContactsSample(BackupBuilder& b);
void addCallsSample(BackupBuilder& b);
void addCalendarSample(BackupBuilder& b);
void addNotesSample(BackupBuilder& b);
void addSafariSample(BackupBuilder& b);
void addPhotosSample(BackupBuilder& b);
// All of the above.
void addCategorySamples(BackupBuilder& b);

// Large databases for timing the read: `messages` WhatsApp messages over 40 chats, a fifth of them
// with media; `assets` camera-roll assets, each with its file in the backup.
void addWhatsappBulk(BackupBuilder& b, qint64 messages);
void addPhotosBulk(BackupBuilder& b, qint64 assets);

}
