/*
 * Supplies the building blocks for the non-message databases: table definitions as SQL text,
 * conversions for column values and time stamps, and the compressed form of a note's body. The
 * schema functions only return text, which has to be run on an empty database before rows go in.
 * noteData() goes from the inside out, nesting length-prefixed fields built with field() and
 * varint() and passing the result to gzipBytes(). addCategorySamples() runs all the sample writers
 * on one builder.
 */
#include "CategoryFixtures.h"

#include <QDateTime>
#include <QTimeZone>

#include <zlib.h>

#include <stdexcept>

namespace tw::test {

namespace schema {

// Holds several statements, as the other schemas do, so it has to go through FixtureDb::exec(). A
// prepared Statement would compile only the first.
QString whatsapp()
{
    return uR"(
CREATE TABLE ZWACHATSESSION (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZARCHIVED INTEGER,
  ZSESSIONTYPE INTEGER, ZUNREADCOUNT INTEGER, ZLASTMESSAGE INTEGER, ZLASTMESSAGEDATE TIMESTAMP,
  ZCONTACTJID VARCHAR, ZPARTNERNAME VARCHAR, ZLASTMESSAGETEXT VARCHAR);
CREATE TABLE ZWAMEDIAITEM (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZFILESIZE INTEGER,
  ZMOVIEDURATION INTEGER, ZMESSAGE INTEGER, ZLATITUDE FLOAT, ZLONGITUDE FLOAT, ZMEDIALOCALPATH VARCHAR,
  ZMEDIAURL VARCHAR, ZTITLE VARCHAR, ZVCARDNAME VARCHAR);
CREATE TABLE ZWAMESSAGE (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZISFROMME INTEGER,
  ZMESSAGESTATUS INTEGER, ZMESSAGETYPE INTEGER, ZSORT INTEGER, ZCHATSESSION INTEGER, ZGROUPMEMBER INTEGER,
  ZMEDIAITEM INTEGER, ZMESSAGEDATE TIMESTAMP, ZSENTDATE TIMESTAMP, ZFROMJID VARCHAR, ZSTANZAID VARCHAR,
  ZTEXT VARCHAR, ZTOJID VARCHAR);
CREATE INDEX ZWAMESSAGE_ZCHATSESSION_INDEX ON ZWAMESSAGE (ZCHATSESSION);
CREATE TABLE ZWAPROFILEPUSHNAME (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZJID VARCHAR,
  ZPUSHNAME VARCHAR);
)"_qs;
}

// ABMultiValue.label is a number while the label texts are in ABMultiValueLabel, which declares no
// id column. Its implicit rowid is what a number can refer to. Label texts are unique, so
// inserting one twice fails.
QString addressBook()
{
    return uR"(
CREATE TABLE ABPerson (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, First TEXT, Last TEXT, Middle TEXT,
  Organization TEXT, Department TEXT, Note TEXT, Kind INTEGER, Nickname TEXT, CreationDate INTEGER,
  ModificationDate INTEGER, DisplayName TEXT);
CREATE TABLE ABMultiValue (UID INTEGER PRIMARY KEY, record_id INTEGER, property INTEGER,
  identifier INTEGER, label INTEGER, value TEXT, guid TEXT);
CREATE TABLE ABMultiValueLabel (value TEXT, UNIQUE(value));
CREATE INDEX ABMultiValueRecordIDIndex ON ABMultiValue(record_id);
)"_qs;
}

// ZADDRESS is declared BLOB, and SQLite converts nothing in such a column: a bound string stays
// text and a bound byte array stays a blob.
QString callHistory()
{
    return uR"(
CREATE TABLE ZCALLRECORD (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZANSWERED INTEGER,
  ZCALLTYPE INTEGER, ZDISCONNECTED_CAUSE INTEGER, ZFACE_TIME_DATA BLOB, ZNUMBER_AVAILABILITY INTEGER,
  ZORIGINATED INTEGER, ZREAD INTEGER, ZDATE TIMESTAMP, ZDURATION FLOAT, ZDEVICE_ID VARCHAR,
  ZISO_COUNTRY_CODE VARCHAR, ZLOCATION VARCHAR, ZNAME VARCHAR, ZSERVICE_PROVIDER VARCHAR,
  ZUNIQUE_ID VARCHAR, ZADDRESS BLOB);
CREATE INDEX ZCALLRECORD_ZDATE_INDEX ON ZCALLRECORD (ZDATE);
)"_qs;
}

// The REAL date columns turn a bound integer into a floating-point value, so whole seconds also
// come back as reals.
QString calendar()
{
    return uR"(
CREATE TABLE Calendar (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, store_id INTEGER, title TEXT,
  color TEXT, UUID TEXT);
CREATE TABLE Location (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, address TEXT,
  latitude REAL, longitude REAL, item_owner_id INTEGER);
CREATE TABLE CalendarItem (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, summary TEXT, location_id INTEGER,
  description TEXT, start_date REAL, start_tz TEXT, end_date REAL, all_day INTEGER, calendar_id INTEGER,
  orig_item_id INTEGER, status INTEGER, UUID TEXT);
)"_qs;
}

QString notes()
{
    return uR"(
CREATE TABLE ZICCLOUDSYNCINGOBJECT (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER,
  ZISPASSWORDPROTECTED INTEGER, ZMARKEDFORDELETION INTEGER, ZFOLDER INTEGER, ZNOTEDATA INTEGER,
  ZCREATIONDATE1 TIMESTAMP, ZMODIFICATIONDATE1 TIMESTAMP, ZIDENTIFIER VARCHAR, ZSNIPPET VARCHAR,
  ZTITLE1 VARCHAR, ZTITLE2 VARCHAR);
CREATE TABLE ZICNOTEDATA (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZNOTE INTEGER,
  ZCRYPTOTAG BLOB, ZCRYPTOINITIALIZATIONVECTOR BLOB, ZDATA BLOB);
)"_qs;
}

// SQLite treats NULLs as distinct in a UNIQUE column, so several items may lack an address and
// many visits may have no redirect, while a repeated non-null value is refused.
QString safari()
{
    // The phone declares url NOT NULL; left out so a visit of an item without address can be written.
    return uR"(
CREATE TABLE history_items (id INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT UNIQUE,
  domain_expansion TEXT NULL, visit_count INTEGER NOT NULL DEFAULT 0, daily_visit_counts BLOB,
  should_recompute_derived_visit_counts INTEGER NOT NULL DEFAULT 0, visit_count_score INTEGER NOT NULL DEFAULT 0);
CREATE TABLE history_visits (id INTEGER PRIMARY KEY AUTOINCREMENT, history_item INTEGER NOT NULL,
  visit_time REAL NOT NULL, title TEXT NULL, load_successful BOOLEAN NOT NULL DEFAULT 1,
  http_non_get BOOLEAN NOT NULL DEFAULT 0, synthesized BOOLEAN NOT NULL DEFAULT 0,
  redirect_source INTEGER NULL UNIQUE, redirect_destination INTEGER NULL UNIQUE,
  origin INTEGER NOT NULL DEFAULT 0, generation INTEGER NOT NULL DEFAULT 0, attributes INTEGER NOT NULL DEFAULT 0,
  score INTEGER NOT NULL DEFAULT 0);
CREATE INDEX history_visits__last_visit ON history_visits (history_item, visit_time DESC, synthesized ASC);
)"_qs;
}

// arg() replaces all three places of the marker, so "ZASSET" also gives the index name
// ZASSET_ZDATECREATED. The name goes into the SQL unquoted and must be a plain identifier.
QString photos(const QString& table)
{
    return uR"(
CREATE TABLE %1 (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZCOMPLETE INTEGER,
  ZFAVORITE INTEGER, ZHIDDEN INTEGER, ZKIND INTEGER, ZKINDSUBTYPE INTEGER, ZTRASHEDSTATE INTEGER,
  ZHEIGHT INTEGER, ZWIDTH INTEGER, ZDURATION FLOAT, ZDATECREATED TIMESTAMP, ZMODIFICATIONDATE TIMESTAMP,
  ZLATITUDE FLOAT, ZLONGITUDE FLOAT, ZDIRECTORY VARCHAR, ZFILENAME VARCHAR, ZUNIFORMTYPEIDENTIFIER VARCHAR,
  ZUUID VARCHAR);
CREATE INDEX %1_ZDATECREATED ON %1 (ZDATECREATED);
)"_qs.arg(table);
}

}

// Picks the result by the exact type held, and whatever is not listed becomes the empty value. A
// bool is not listed, so pass it as an int to get an integer.
SqlValue sqlValueOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong: return qint64(v.toLongLong());
    case QMetaType::Double: return v.toDouble();
    case QMetaType::QString: return v.toString();
    case QMetaType::QByteArray: return v.toByteArray();
    default: return {};
    }
}

// Reads the arguments as Paris clock time, daylight saving included, and counts from the UTC
// epoch. 2001-01-02 00:00 in Paris is 23:00 UTC the day before, which gives 82800 and not 86400.
// The epoch and the zone are built once and reused.
double appleParis(int y, int mo, int d, int h, int mi, int s)
{
    static const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    static const QTimeZone paris(QByteArrayLiteral("Europe/Paris"));
    return double(epoch.msecsTo(QDateTime(QDate(y, mo, d), QTime(h, mi, s), paris))) / 1000.0;
}

QByteArray gzipBytes(const QByteArray& data)
{
    z_stream zs{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own.
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound() gives the worst-case size for the settings just made, so it must follow the
    // init call. With that much room a single deflate() call can finish the stream.
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))) + 32, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    // Cuts the buffer down to the bytes really written. The compressor is released next, before
    // the result is tested, so the throwing path frees it too.
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate");
    return out;
}

namespace {

// Emits seven bits per byte, lowest first, with the high bit set on all but the last. 300 becomes
// AC 02. The loop body runs before its test, so 0 still gives one zero byte.
QByteArray varint(quint64 v)
{
    QByteArray out;
    do {
        char b = char(v & 0x7f);
        v >>= 7;
        if (v)
            b = char(b | 0x80);
        out.append(b);
    } while (v);
    return out;
}

// A length-delimited protobuf field: key, length, payload. The key is written as one byte, which
// holds for field numbers up to 15; field 3 gives 1A and field 5 gives 2A.
QByteArray field(int number, const QByteArray& payload)
{
    return char((number << 3) | 2) + varint(quint64(payload.size())) + payload;
}

}

// The text is measured in two ways: field() counts its UTF-8 bytes, while the attribute run counts
// UTF-16 units. For "é!" the text field is 1A 03 C3 A9 21 and the run length is 2.
QByteArray noteData(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // An attribute run covering the text, as the phone writes one after the string.
    const QByteArray run = QByteArray("\x08", 1) + varint(quint64(text.size())) + QByteArray("\x12\x02\x08\x01", 4);
    // The literals contain zero bytes, so their sizes are given explicitly; without them the
    // QByteArray would end at the first zero.
    const QByteArray note = QByteArray("\x08\x00\x10\x00", 4) + field(3, utf8) + field(5, run);
    const QByteArray doc = QByteArray("\x08\x00", 2) + field(2, note);
    return gzipBytes(doc);
}

// Uses the fixed samples for WhatsApp and photos as well, with no bulk choice. It does not write
// the manifest database, which stays with the caller. The writers share one signature, which lets
// them sit in one list.
void addCategorySamples(BackupBuilder& b)
{
    for (auto add : {addWhatsappSample, addContactsSample, addCallsSample, addCalendarSample, addNotesSample,
                     addSafariSample, addPhotosSample})
        add(b);
}

}
