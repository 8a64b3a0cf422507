/*
 * Turns records and whole backups into JSON in two ways: toJson builds a tree in memory, writeJson
 * sends the same layout out as text in pieces. Both share the fields() overloads, which hand each
 * key and value to a writer; Tree stores them, Members writes them through Output. A new field
 * therefore goes into fields() once, but a new top-level key of the backup goes into both
 * toJson(const BackupResult&) and writeJson. Output holds text back until a piece is full, so
 * writeJson ends with a flush.
 */
#include "records/RecordJson.h"

#include "formats/JsonEscape.h"

#include <string>

namespace tw {

using json = nlohmann::ordered_json;

namespace {

std::string s(const QString& v) { return v.toStdString(); }

// The fields of each record in their written order, handed to a writer `o` that has
// text(key, value), number(key, value) and list(key, items).
template <typename Out>
void fields(const MediaItem& m, Out& o)
{
    o.text("kind", mediaKindKey(m.kind));
    o.text("path", m.path);
    o.text("ext", m.ext);
    o.text("name", m.name);
    // An absent duration leaves the key out rather than writing a zero.
    if (m.duration)
        o.number("duration", *m.duration);
}

// Both keys are optional in the output: a message without attachments has no "media" at all, not
// an empty array.
template <typename Out>
void mediaAndName(const MediaList& media, const std::optional<QString>& name, Out& o)
{
    if (!media.isEmpty())
        o.list("media", media);
    if (name)
        o.text("name", *name);
}

template <typename Out>
void fields(const SmsRecord& r, Out& o)
{
    o.text("datetime", r.datetime);
    o.text("direction", directionWord(r.direction));
    o.text("contact", r.contact);
    o.text("handle", r.handle);
    o.text("text", r.text);
    mediaAndName(r.media, r.name, o);
}

template <typename Out>
void fields(const CallRecord& r, Out& o)
{
    o.text("datetime", r.datetime);
    o.text("direction", directionWord(r.direction));
    o.text("number", r.number);
    o.text("duration", r.duration);
    if (r.name)
        o.text("name", *r.name);
}

template <typename Out>
void fields(const ContactRecord& r, Out& o)
{
    o.text("name", r.name);
    o.text("phones", r.phones);
    o.text("emails", r.emails);
}

template <typename Out>
void fields(const WhatsappRecord& r, Out& o)
{
    o.text("datetime", r.datetime);
    o.text("direction", directionWord(r.direction));
    o.text("chat", r.chat);
    // Stands here and not at the end because the call order is the key order in both outputs.
    if (r.number)
        o.text("number", *r.number);
    o.text("text", r.text);
    mediaAndName(r.media, r.name, o);
}

template <typename Out>
void fields(const NoteRecord& r, Out& o)
{
    o.text("datetime", r.datetime);
    o.text("title", r.title);
    o.text("body", r.body);
}

template <typename Out>
void fields(const CalendarRecord& r, Out& o)
{
    o.text("datetime", r.datetime);
    o.text("title", r.title);
    o.text("location", r.location);
    o.text("calendar", r.calendar);
}

template <typename Out>
void fields(const SafariRecord& r, Out& o)
{
    o.text("datetime", r.datetime);
    o.text("title", r.title);
    o.text("url", r.url);
}

template <typename Out>
void fields(const PhotoRecord& r, Out& o)
{
    o.text("datetime", r.datetime);
    o.text("filename", r.filename);
    o.text("path", r.path);
    o.text("ext", r.ext);
    o.text("type", r.type);
    o.text("dimensions", r.dimensions);
    o.text("favorite", r.favorite);
    o.text("geo", r.geo);
}

template <typename Out>
void fields(const DeviceInfo& d, Out& o)
{
    o.text("Device Name", d.deviceName);
    o.text("Product Version", d.productVersion);
    o.text("Product Type", d.productType);
    o.text("Last Backup Date", d.lastBackupDate);
}

// Builds the JSON tree of a record.
class Tree {
public:
    json j = json::object();

    void text(const char* key, const QString& value) { j[key] = s(value); }
    void number(const char* key, double value) { j[key] = value; }
    template <typename Item>
    void list(const char* key, const QList<Item>& items)
    {
        // Items become trees through their own toJson, so an attachment's fields come from the
        // same overload that Members uses.
        json a = json::array();
        for (const Item& item : items)
            a.push_back(toJson(item));
        j[key] = std::move(a);
    }
};

template <typename Record>
json tree(const Record& r)
{
    Tree t;
    fields(r, t);
    // A member of a local is not moved implicitly; without std::move the whole tree would be
    // copied.
    return std::move(t.j);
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

json toJson(const MediaItem& m) { return tree(m); }
json toJson(const SmsRecord& r) { return tree(r); }
json toJson(const CallRecord& r) { return tree(r); }
json toJson(const ContactRecord& r) { return tree(r); }
json toJson(const WhatsappRecord& r) { return tree(r); }
json toJson(const NoteRecord& r) { return tree(r); }
json toJson(const CalendarRecord& r) { return tree(r); }
json toJson(const SafariRecord& r) { return tree(r); }
json toJson(const PhotoRecord& r) { return tree(r); }
json toJson(const DeviceInfo& d) { return tree(d); }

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
    // A missing device gives {}, so the key is there either way.
    j["device"] = r.device ? toJson(*r.device) : json::object();
    json errors = json::object();
    // Keyed by category word: a second error of a category would replace the first.
    for (const CategoryError& e : r.errors)
        errors[s(categoryKey(e.category))] = s(e.code);
    j["errors"] = std::move(errors);
    j["encrypted"] = r.encrypted;
    return j;
}

namespace {

// Gathers the text in a buffer and hands it on in pieces of about kPiece bytes.
class Output {
public:
    static constexpr std::size_t kPiece = 64 * 1024;

    explicit Output(const std::function<void(std::string_view)>& write) : _write(write) { _buffer.reserve(2 * kPiece); }

    void put(std::string_view text)
    {
        _buffer.append(text);
        if (_buffer.size() >= kPiece)
            flush();
    }

    // Skips the size check; the put() that follows each indent makes it.
    void indent(int depth) { _buffer.append(std::size_t(2 * depth), ' '); }

    // A JSON string in the form of dump(): UTF-8 as it is, quotes, backslashes and control characters
    // escaped. Long texts are converted a slice at a time, never cut inside a surrogate pair.
    void string(QStringView text)
    {
        constexpr qsizetype kSlice = 16 * 1024;
        _buffer += '"';
        for (qsizetype at = 0; at < text.size();) {
            // With 16384 units per slice, a high surrogate at unit 16383 moves to the next slice,
            // since half a pair can't be converted to UTF-8. One at the very end of the text
            // stays, so n never drops to 0 and the loop advances.
            qsizetype n = std::min(kSlice, text.size() - at);
            if (at + n < text.size() && text[at + n - 1].isHighSurrogate())
                --n;
            escaped(text.mid(at, n).toUtf8());
            at += n;
        }
        _buffer += '"';
    }

    void flush()
    {
        if (_buffer.empty())
            return;
        // The view points into _buffer, which is cleared next, so the callee must use or copy it
        // during the call.
        _write(_buffer);
        _buffer.clear();
    }

private:
    void escaped(const QByteArray& utf8)
    {
        // The callback lets the buffer go out while a slice is still being escaped; the check
        // afterwards covers what it left.
        appendJsonEscaped(_buffer, utf8.constData(), std::size_t(utf8.size()), [this] {
            if (_buffer.size() >= kPiece)
                flush();
        });
        if (_buffer.size() >= kPiece)
            flush();
    }

    // A reference: the function must outlive this object, as it does in writeJson.
    const std::function<void(std::string_view)>& _write;
    std::string _buffer;
};

// Writes the members of one object `depth` levels deep in the layout of dump(2), straight from the
// records' texts.
class Members {
public:
    Members(Output& out, int depth) : _out(out), _depth(depth) {}

    void text(std::string_view key, const QString& value)
    {
        open(key);
        _out.string(value);
    }
    void number(std::string_view key, double value)
    {
        open(key);
        // dump() formats the number as the tree would, so both outputs agree.
        _out.put(json(value).dump());
    }
    void boolean(std::string_view key, bool value)
    {
        open(key);
        _out.put(value ? "true" : "false");
    }
    // At depth 0 the key is indented by 2 spaces, each item's brace by 4 and its fields by 6, and
    // the closing bracket returns to 2.
    template <typename Items>
    void list(std::string_view key, const Items& items)
    {
        open(key);
        if (items.empty()) {
            _out.put("[]");
            return;
        }
        _out.put("[");
        bool first = true;
        for (const auto& item : items) {
            _out.put(first ? "\n" : ",\n");
            first = false;
            _out.indent(_depth + 2);
            object(_out, _depth + 2, [&](Members& m) { fields(item, m); });
        }
        _out.put("\n");
        _out.indent(_depth + 1);
        _out.put("]");
    }
    template <typename Body>
    void member(std::string_view key, const Body& body)
    {
        open(key);
        object(_out, _depth + 1, body);
    }

    // The caller has already written any indent or key, so the opening brace gets no indent.
    // _first still true after the body means no member was written, and the object closes on the
    // same line as {}.
    template <typename Body>
    static void object(Output& out, int depth, const Body& body)
    {
        out.put("{");
        Members m(out, depth);
        body(m);
        if (m._first) {
            out.put("}");
            return;
        }
        out.put("\n");
        out.indent(depth);
        out.put("}");
    }

private:
    void open(std::string_view key)
    {
        // Each member brings the separator before it, so nothing has to know which one is last.
        // The key goes out unescaped and must hold no quote, backslash or control character; the
        // field names and category words meet this.
        _out.put(_first ? "\n" : ",\n");
        _first = false;
        _out.indent(_depth + 1);
        _out.put("\"");
        _out.put(key);
        _out.put("\": ");
    }

    Output& _out;
    int _depth;
    bool _first = true;
};

}

// Calls `write` once per piece, in order; the pieces joined make the document.
void writeJson(const BackupResult& r, const std::function<void(std::string_view)>& write)
{
    Output out(write);
    Members::object(out, 0, [&](Members& m) {
        m.list("sms", r.sms);
        m.list("calls", r.calls);
        m.list("contacts", r.contacts);
        m.list("whatsapp", r.whatsapp);
        m.list("notes", r.notes);
        m.list("calendar", r.calendar);
        m.list("safari", r.safari);
        m.list("photos", r.photos);
        m.member("device", [&](Members& d) {
            if (r.device)
                fields(*r.device, d);
        });
        // The temporary key string lives until text() returns, so the view of it stays valid.
        m.member("errors", [&](Members& e) {
            for (const CategoryError& error : r.errors)
                e.text(categoryKey(error.category).toStdString(), error.code);
        });
        m.boolean("encrypted", r.encrypted);
    });
    out.flush();
}

}
