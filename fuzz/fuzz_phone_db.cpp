// libFuzzer target: any bytes as the address book and the calendar database of a backup: the
// contacts and calendar readers give records or one of the application's errors (their category's
// `errors` entry), never more.
#include "backup/Manifest.h"
#include "errors/Error.h"
#include "parsers/CalendarExtractor.h"
#include "parsers/ContactsExtractor.h"
#include "support/BackupBuilder.h"
#include "support/CategoryFixtures.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

struct Backup {
    QTemporaryDir dir;
    QString contacts, calendar;

    Backup()
    {
        tw::test::BackupBuilder b(dir.path());
        contacts = b.reserveFile(tw::test::where::homeDomain, tw::test::where::addressBookDb);
        calendar = b.reserveFile(tw::test::where::homeDomain, tw::test::where::calendarDb);
        b.writeManifestDb();
    }
};

void put(const QString& path, const uint8_t* data, size_t size)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char*>(data), qint64(size));
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Backup backup;
    put(backup.contacts, data, size);
    put(backup.calendar, data, size);
    try {
        tw::Manifest manifest(backup.dir.path());
        for (const tw::ContactRecord& c : tw::parseContacts(manifest))
            (void)(c.name.size() + c.phones.size());
        for (const tw::CalendarRecord& e : tw::parseCalendar(manifest))
            (void)(e.title.size() + e.datetime.size());
    } catch (const tw::Error&) {
    }
    return 0;
}
