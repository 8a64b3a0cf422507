#pragma once

#include "records/Category.h"
#include "records/MessageTime.h"
#include "records/OptionalText.h"

#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QString>
#include <QStringView>
#include <QStringList>

#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

enum class MediaKind : quint8 { Image, Video, Audio, File };
enum class MessageDirection : quint8 { Sent, Received };
enum class CallDirection : quint8 { Outgoing, Incoming, Missed };

// The words records carry in their written forms: "image", "video", "audio", "file";
// "envoyé", "reçu"; "sortant", "entrant", "manqué".
const QString& mediaKindKey(MediaKind kind);
const QString& directionWord(MessageDirection direction);
const QString& directionWord(CallDirection direction);
// The kind of a media key; none for any other text.
std::optional<MediaKind> mediaKindOf(QStringView key);

// One attachment of a message record.
struct MediaItem {
    MediaKind kind = MediaKind::File;
    QString path;                    // readable (or, encrypted, cache) path; empty when not in the backup
    QString ext;                     // lower case, or empty
    QString name;                    // file name to show and save under
    std::optional<double> duration;  // WhatsApp only, seconds, present only when > 0
};

// Empty means the record has no `media` field.
using MediaList = QList<MediaItem>;

// What the backup knows of a message's other party beyond its display name: the address book's
// names and the WhatsApp push name, the address book's phone numbers and e-mail addresses. Used to
// mask them; not part of the written record.
struct KnownPerson : QSharedData {
    QStringList names;
    QStringList addresses;
};
using KnownPersonRef = QExplicitlySharedDataPointer<const KnownPerson>;

struct SmsRecord {
    MessageTime datetime;
    MessageDirection direction = MessageDirection::Received;
    QString contact;  // conversation key
    QString handle;
    QString text;
    MediaList media;
    OptionalText name;       // set by the contact enrichment
    KnownPersonRef known{};  // set by the contact enrichment
};

struct CallRecord {
    QString datetime;
    CallDirection direction = CallDirection::Missed;
    QString number;
    QString duration;
    std::optional<QString> name;
};

struct ContactRecord {
    QString name;
    QString phones;  // joined with ", "
    QString emails;
    // The parts of the name and the nickname, trimmed; not part of the written record.
    QString first{};
    QString last{};
    QString nickname{};
    QString organisation{};
};

struct WhatsappRecord {
    MessageTime datetime;
    MessageDirection direction = MessageDirection::Received;
    QString chat;  // conversation key
    std::optional<QString> number;
    QString text;
    MediaList media;
    OptionalText name;
    QString pushName{};     // the name the partner gave themselves, when the chat storage has it
    KnownPersonRef known{}; // set by the contact enrichment
};

struct NoteRecord {
    QString datetime;
    QString title;
    QString body;
};

struct CalendarRecord {
    QString datetime;
    QString title;
    QString location;
    QString calendar;
};

struct SafariRecord {
    QString datetime;
    QString title;
    QString url;
};

struct PhotoRecord {
    QString datetime;
    QString filename;
    QString path;
    QString ext;
    QString type;
    QString dimensions;
    QString favorite;
    QString geo;
};

// Whether a message's text is its own: false when it is the placeholder of its first media kind.
bool hasOwnText(const QString& text, const MediaList& media);

// The Info.plist values shown for a backup.
struct DeviceInfo {
    QString deviceName;
    QString productVersion;
    QString productType;
    QString lastBackupDate;
};

struct CategoryError {
    Category category;
    QString code;                 // "sqlite N" or the error type's name
    std::exception_ptr failure = {}; // the error itself, for the text the explorer shows; may be null
};

// One whole backup read into memory. The record vectors are filled once by the read and never
// resized afterwards; moving the result keeps every record at its address (copying does not), so
// holders that compare records by identity keep one instance and move it.
struct BackupResult {
    std::vector<SmsRecord> sms;
    std::vector<CallRecord> calls;
    std::vector<ContactRecord> contacts;
    std::vector<WhatsappRecord> whatsapp;
    std::vector<NoteRecord> notes;
    std::vector<CalendarRecord> calendar;
    std::vector<SafariRecord> safari;
    std::vector<PhotoRecord> photos;
    // The number the phone's own WhatsApp messages are sent from, when the chat storage names one,
    // and the address book's card holding it (set by the contact enrichment); the masking calls the
    // card's names and addresses "Moi". Not part of the written result.
    std::optional<QString> ownNumber{};
    KnownPersonRef owner{};
    std::optional<DeviceInfo> device;  // none when Info.plist is missing or unreadable
    std::vector<CategoryError> errors; // in category order
    bool encrypted = false;
};

}
