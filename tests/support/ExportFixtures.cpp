/*
 * Supplies two fixed backup results whose records are filled in by position, so their values must
 * follow the field order of the record types. One covers the categories with awkward cell
 * contents, the other holds only messages and a device, for text direction.
 */
#include "ExportFixtures.h"

#include "records/RecordWords.h"

namespace tw::test {

BackupResult exportSample()
{
    BackupResult r;
    const MediaItem voice{MediaKind::Audio, "/m/a.m4a", "m4a", "a.m4a", {}};
    const MediaItem photo{MediaKind::Image, "/m/p.jpg", "jpg", "p.jpg", {}};
    // The first four rows share one named conversation: a comma with quotes, a voice placeholder,
    // and a text starting with "=" that a spreadsheet would take for a formula. The last has no
    // name, and spaces at both ends of its text that trimming would lose.
    r.sms = {
        {"2024-03-01 09:00:00", MessageDirection::Received, "+33612345678", "+33612345678", "Café à 10 € ?", {}, "Élise Martin"},
        {"2024-03-01 09:05:00", MessageDirection::Sent, "+33612345678", "+33612345678", "Oui, \"le\" grand", {}, "Élise Martin"},
        {"2024-03-01 09:06:00", MessageDirection::Received, "+33612345678", "+33612345678", words::voiceMessage, {voice}, "Élise Martin"},
        {"2024-03-01 09:07:00", MessageDirection::Received, "+33612345678", "+33612345678", "=HYPERLINK(\"x\")", {photo}, "Élise Martin"},
        {"2024-03-02 18:00:00", MessageDirection::Received, "+4915112345678", "+4915112345678", " ★ top ", {}, std::nullopt},
    };
    // The chat name holds a slash and a colon, which cannot stand in file names everywhere, and
    // the first text spans two lines. The sent row has no sender.
    r.whatsapp = {
        {"2024-04-10 20:00:00", MessageDirection::Received, "Team / Plans: Summer", QString("+34600111222"), "line one\nline two", {}, std::nullopt},
        {"2024-04-10 20:01:00", MessageDirection::Sent, "Team / Plans: Summer", std::nullopt, words::photo, {photo}, std::nullopt},
    };
    // One call for each of three directions, with the durations as text; only the first has a
    // name.
    r.calls = {
        {"2024-05-01 08:00:00", CallDirection::Missed, "+33612345678", "0", "Élise Martin"},
        {"2024-05-02 08:00:00", CallDirection::Outgoing, "+4915112345678", "125", std::nullopt},
        {"2024-05-03 08:00:00", CallDirection::Incoming, "-1", "12", std::nullopt},
    };
    // The first contact has two numbers in a single comma-separated value, the second a
    // placeholder name and an empty address.
    r.contacts = {
        {"Élise Martin", "+33 6 12 34 56 78, 06 12 34 56 78", "elise@example.org"},
        {words::noName, "+4915112345678", ""},
    };
    r.notes = {{"2024-06-01 12:00:00", words::noTitle, "@ home: list, of, things"}};
    r.calendar = {{"2024-07-14 10:00:00", "Défilé", "Champs-Élysées, Paris", "Home"}};
    r.safari = {{"2024-08-01 21:00:00", "Recherche", "https://example.org/?q=a,b", }};
    // The image has the favorite mark and a position, while the video leaves both empty.
    r.photos = {
        {"2024-09-01 15:00:00", "IMG_0001.HEIC", "/p/1", "heic", words::photo, "4032x3024", words::favorite, "48.85, 2.35"},
        {"2024-09-02 15:00:00", "IMG_0002.MOV", "/p/2", "mov", words::video, "1920x1080", "", ""},
    };
    r.device = DeviceInfo{"Élise's iPhone", "17.5", "iPhone15,2", "2024-11-02T09:15:00Z"};
    return r;
}

BackupResult rightToLeftSample()
{
    BackupResult r;
    const QString arabic = QString::fromUtf8(kArabicName), number = QString::fromUtf8(kArabicNumber);
    // The first text mixes Arabic with digits and Latin names, which run left to right inside it.
    // The Hebrew one ends in "!", a character without a direction of its own, so the side it
    // appears on depends on the paragraph's direction.
    r.sms = {
        {"2024-08-20 17:01:00", MessageDirection::Received, number, number,
         QString::fromUtf8("تمام! سأنتظرك عند البوابة 12 مع Ahmed و Sara"), {}, arabic},
        {"2024-08-20 17:02:00", MessageDirection::Sent, number, number, QString::fromUtf8("شكرا"), {}, arabic},
        {"2024-08-20 17:03:00", MessageDirection::Received, number, number, QString::fromUtf8("מוכן!"), {}, arabic},
    };
    r.device = DeviceInfo{"iPhone", "17.5", "iPhone15,2", "2024-11-02T09:15:00Z"};
    return r;
}

}
