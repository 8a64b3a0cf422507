#pragma once

#include "CategoryFixturesDb.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// Phone databases of the non-message categories, with the tables and column types the phone uses,
// and realistic sample content for them.
namespace tw::test {

// One file to be put into a backup under its domain and relative path.
struct FixtureFile {
    QString domain;
    QString relativePath;
    QByteArray content;
};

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

// A file of the local disk, to be put into a backup.
FixtureFile fromDisk(const QString& domain, const QString& relativePath, const QString& localFile);

// Seconds since 2001-01-01 UTC, the phone's time stamps.
double appleSeconds(const QDateTime& t);
// A local time in the test zone as an Apple time stamp.
double appleSeconds(int y, int mo, int d, int h, int mi, int s = 0);

// gzip member of `data` (what the phone stores for a note's body).
QByteArray gzipBytes(const QByteArray& data);
// The stored form of a note's text: a protobuf-like wrapper around the UTF-8 text, gzip-compressed.
QByteArray noteData(const QString& text);

// Sample databases with realistic content. Each builds its database under `workDir` and returns the
// files that belong into the backup (the database and the media it refers to).
QList<FixtureFile> whatsappSample(const QString& workDir);
QList<FixtureFile> contactsSample(const QString& workDir);
QList<FixtureFile> callsSample(const QString& workDir);
QList<FixtureFile> calendarSample(const QString& workDir);
QList<FixtureFile> notesSample(const QString& workDir);
QList<FixtureFile> safariSample(const QString& workDir);
QList<FixtureFile> photosSample(const QString& workDir);
// All of the above.
QList<FixtureFile> categorySamples(const QString& workDir);

// Large databases for timing the read: `messages` WhatsApp messages over 40 chats, a fifth of them
// media items; `assets` camera-roll assets, every asset's file in the returned list.
QList<FixtureFile> whatsappBulk(const QString& workDir, int messages);
QList<FixtureFile> photosBulk(const QString& workDir, int assets);

}
