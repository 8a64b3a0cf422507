#include "records/RecordJson.h"

namespace tw {

using json = nlohmann::ordered_json;

namespace {

std::string s(const QString& v) { return v.toStdString(); }

void putMedia(json& j, const MediaList& media)
{
    if (media.isEmpty())
        return;
    json list = json::array();
    for (const MediaItem& m : media)
        list.push_back(toJson(m));
    j["media"] = std::move(list);
}

void putName(json& j, const std::optional<QString>& name)
{
    if (name)
        j["name"] = s(*name);
}

template <typename T>
json list(const std::vector<T>& records)
{
    json out = json::array();
    for (const T& r : records)
        out.push_back(toJson(r));
    return out;
}

}

json toJson(const MediaItem& m)
{
    json j = {{"kind", s(mediaKindKey(m.kind))}, {"path", s(m.path)}, {"ext", s(m.ext)}, {"name", s(m.name)}};
    if (m.duration)
        j["duration"] = *m.duration;
    return j;
}

json toJson(const SmsRecord& r)
{
    json j = {{"datetime", s(r.datetime)}, {"direction", s(directionWord(r.direction))}, {"contact", s(r.contact)},
              {"handle", s(r.handle)}, {"text", s(r.text)}};
    putMedia(j, r.media);
    putName(j, r.name);
    return j;
}

json toJson(const CallRecord& r)
{
    json j = {{"datetime", s(r.datetime)}, {"direction", s(directionWord(r.direction))}, {"number", s(r.number)},
              {"duration", s(r.duration)}};
    putName(j, r.name);
    return j;
}

json toJson(const ContactRecord& r)
{
    return {{"name", s(r.name)}, {"phones", s(r.phones)}, {"emails", s(r.emails)}};
}

json toJson(const WhatsappRecord& r)
{
    json j = {{"datetime", s(r.datetime)}, {"direction", s(directionWord(r.direction))}, {"chat", s(r.chat)}};
    if (r.number)
        j["number"] = s(*r.number);
    j["text"] = s(r.text);
    putMedia(j, r.media);
    putName(j, r.name);
    return j;
}

json toJson(const NoteRecord& r)
{
    return {{"datetime", s(r.datetime)}, {"title", s(r.title)}, {"body", s(r.body)}};
}

json toJson(const CalendarRecord& r)
{
    return {{"datetime", s(r.datetime)}, {"title", s(r.title)}, {"location", s(r.location)},
            {"calendar", s(r.calendar)}};
}

json toJson(const SafariRecord& r)
{
    return {{"datetime", s(r.datetime)}, {"title", s(r.title)}, {"url", s(r.url)}};
}

json toJson(const PhotoRecord& r)
{
    return {{"datetime", s(r.datetime)}, {"filename", s(r.filename)}, {"path", s(r.path)}, {"ext", s(r.ext)},
            {"type", s(r.type)}, {"dimensions", s(r.dimensions)}, {"favorite", s(r.favorite)}, {"geo", s(r.geo)}};
}

json toJson(const DeviceInfo& d)
{
    return {{"Device Name", s(d.deviceName)}, {"Product Version", s(d.productVersion)},
            {"Product Type", s(d.productType)}, {"Last Backup Date", s(d.lastBackupDate)}};
}

json toJson(const BackupResult& r)
{
    json j = json::object();
    j["sms"] = list(r.sms);
    j["calls"] = list(r.calls);
    j["contacts"] = list(r.contacts);
    j["whatsapp"] = list(r.whatsapp);
    j["notes"] = list(r.notes);
    j["calendar"] = list(r.calendar);
    j["safari"] = list(r.safari);
    j["photos"] = list(r.photos);
    j["device"] = r.device ? toJson(*r.device) : json::object();
    json errors = json::object();
    for (const CategoryError& e : r.errors)
        errors[s(categoryKey(e.category))] = s(e.code);
    j["errors"] = std::move(errors);
    j["encrypted"] = r.encrypted;
    return j;
}

namespace {

// A value's dump(2) for a place `depth` levels deep: its inner lines indented by as much.
std::string nested(const json& j, int depth)
{
    std::string text = j.dump(2);
    const std::string indent(std::size_t(2 * depth), ' ');
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '\n')
            out += indent;
    }
    return out;
}

class JsonStream {
public:
    explicit JsonStream(const std::function<void(std::string_view)>& write) : _write(write) {}

    void member(const char* key, const json& value) { open(key); _write(nested(value, 1)); }

    template <typename Record>
    void list(const char* key, const std::vector<Record>& records)
    {
        open(key);
        if (records.empty()) {
            _write("[]");
            return;
        }
        _write("[\n");
        for (std::size_t i = 0; i < records.size(); ++i) {
            _write(i ? ",\n    " : "    ");
            _write(nested(toJson(records[i]), 2));
        }
        _write("\n  ]");
    }

    void close() { _write(_first ? "{}" : "\n}"); }

private:
    void open(const char* key)
    {
        _write(_first ? "{\n  " : ",\n  ");
        _first = false;
        _write(json(key).dump());
        _write(": ");
    }

    const std::function<void(std::string_view)>& _write;
    bool _first = true;
};

}

void writeJson(const BackupResult& r, const std::function<void(std::string_view)>& write)
{
    JsonStream out(write);
    out.list("sms", r.sms);
    out.list("calls", r.calls);
    out.list("contacts", r.contacts);
    out.list("whatsapp", r.whatsapp);
    out.list("notes", r.notes);
    out.list("calendar", r.calendar);
    out.list("safari", r.safari);
    out.list("photos", r.photos);
    BackupResult rest;
    rest.device = r.device;
    rest.errors = r.errors;
    rest.encrypted = r.encrypted;
    json whole = toJson(rest);
    for (const char* key : {"device", "errors", "encrypted"})
        out.member(key, whole[key]);
    out.close();
}

}
