#pragma once

#include "records/Records.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string_view>

namespace tw {

// The ordered-JSON form of records and of the backup result: the keys in the records' field order,
// optional fields only when present, every text as UTF-8.
nlohmann::ordered_json toJson(const MediaItem& m);
nlohmann::ordered_json toJson(const SmsRecord& r);
nlohmann::ordered_json toJson(const CallRecord& r);
nlohmann::ordered_json toJson(const ContactRecord& r);
nlohmann::ordered_json toJson(const WhatsappRecord& r);
nlohmann::ordered_json toJson(const NoteRecord& r);
nlohmann::ordered_json toJson(const CalendarRecord& r);
nlohmann::ordered_json toJson(const SafariRecord& r);
nlohmann::ordered_json toJson(const PhotoRecord& r);
nlohmann::ordered_json toJson(const DeviceInfo& d);
nlohmann::ordered_json toJson(const BackupResult& result);

// Writes toJson(result).dump(2) in pieces of about 64 KiB, straight from the records' texts: no JSON
// tree is built and a long text is converted a slice at a time.
void writeJson(const BackupResult& result, const std::function<void(std::string_view)>& write);

}
