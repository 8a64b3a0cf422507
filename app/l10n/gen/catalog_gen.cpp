// Turns the catalog data files (one JSON file per area, every key with its texts in all six
// languages) into the AppLocalizations class. The build fails on any inconsistency in the data.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using json = nlohmann::ordered_json;

namespace {

const std::vector<std::string> kLangs = {"de", "en", "es", "fr", "it", "pt"};
const std::vector<std::string> kClassSuffix = {"De", "En", "Es", "Fr", "It", "Pt"};

struct Param {
    std::string name;
    bool isInt = false;
    bool grouped = false;
};

enum class Kind { Plain, Params, Plural, Select };

struct Entry {
    std::string key;
    std::string file;
    Kind kind = Kind::Plain;
    std::vector<Param> params;
    std::string pluralParam;
    std::string selectParam;
    std::vector<std::string> cases;
    std::set<std::string> sameAsEnglish;
    json texts; // lang -> text or forms
};

std::vector<std::string> errors;

void fail(const Entry& e, const std::string& what)
{
    errors.push_back(e.file + ": " + e.key + ": " + what);
}

// Placeholders {name} in a text; sets ok=false on a stray brace.
std::set<std::string> placeholders(const std::string& text, bool& ok)
{
    std::set<std::string> out;
    ok = true;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{') {
            const size_t close = text.find('}', i);
            if (close == std::string::npos) { ok = false; return out; }
            const std::string name = text.substr(i + 1, close - i - 1);
            if (name.empty() || name.find_first_not_of(
                    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos) {
                ok = false; return out;
            }
            out.insert(name);
            i = close;
        } else if (text[i] == '}') {
            ok = false; return out;
        }
    }
    return out;
}

std::u16string toUtf16(const std::string& s)
{
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        char32_t cp; int len;
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c >> 5) == 0x6) { cp = c & 0x1f; len = 2; }
        else if ((c >> 4) == 0xe) { cp = c & 0x0f; len = 3; }
        else { cp = c & 0x07; len = 4; }
        for (int k = 1; k < len && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3ff)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// A u"" literal with every non-ASCII unit escaped, so no compiler can misread the source charset.
std::string lit(const std::string& utf8)
{
    std::ostringstream o;
    o << "u\"";
    for (char16_t u : toUtf16(utf8)) {
        if (u == '"' || u == '\\') o << '\\' << static_cast<char>(u);
        else if (u == '\n') o << "\\n";
        else if (u >= 0x20 && u < 0x7f) o << static_cast<char>(u);
        else { char buf[8]; std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(u)); o << buf; }
    }
    o << '"';
    return o.str();
}

std::string cppType(const Param& p) { return p.isInt ? "qint64" : "const QString&"; }

std::string signature(const Entry& e, bool qualified)
{
    std::ostringstream o;
    o << "QString " << (qualified ? "AppLocalizations::" : "") << e.key << "(";
    for (size_t i = 0; i < e.params.size(); ++i)
        o << (i ? ", " : "") << cppType(e.params[i]) << " " << e.params[i].name;
    o << ") const";
    return o.str();
}

std::string argList(const Entry& e)
{
    std::ostringstream o;
    o << "{";
    for (size_t i = 0; i < e.params.size(); ++i) {
        const Param& p = e.params[i];
        o << (i ? ", " : "") << "{u\"" << p.name << "\", ";
        if (!p.isInt) o << p.name;
        else if (p.grouped) o << "detail::grouped(lang(), " << p.name << ")";
        else o << "QString::number(" << p.name << ")";
        o << "}";
    }
    o << "}";
    return o.str();
}

Entry parseEntry(const json& j, const std::string& file)
{
    Entry e;
    e.file = file;
    e.key = j.value("key", "");
    if (e.key.empty()) { errors.push_back(file + ": an entry without key"); return e; }
    if (j.contains("params")) {
        for (const auto& p : j["params"]) {
            Param param;
            param.name = p.value("name", "");
            const std::string type = p.value("type", "text");
            param.isInt = type == "int";
            if (type != "int" && type != "text") fail(e, "parameter type must be text or int");
            const std::string format = p.value("format", "plain");
            if (format != "plain" && format != "grouped") fail(e, "integer format must be plain or grouped");
            param.grouped = param.isInt && format == "grouped";
            e.params.push_back(param);
        }
    }
    e.kind = e.params.empty() ? Kind::Plain : Kind::Params;
    if (j.contains("plural")) { e.kind = Kind::Plural; e.pluralParam = j["plural"]; }
    if (j.contains("select")) {
        e.kind = Kind::Select;
        e.selectParam = j["select"];
        for (const auto& c : j.value("cases", json::array())) e.cases.push_back(c);
        if (e.cases.empty()) fail(e, "a select key needs its cases");
    }
    for (const auto& l : j.value("sameAsEnglish", json::array())) e.sameAsEnglish.insert(l.get<std::string>());
    for (const auto& l : kLangs) {
        if (!j.contains(l)) { fail(e, "missing language " + l); continue; }
        e.texts[l] = j[l];
    }
    return e;
}

std::set<std::string> paramNames(const Entry& e)
{
    std::set<std::string> s;
    for (const auto& p : e.params) s.insert(p.name);
    return s;
}

void checkText(const Entry& e, const std::string& lang, const std::string& text,
               const std::set<std::string>* mustEqual, std::set<std::string>* found)
{
    if (text.empty()) { fail(e, lang + ": empty text"); return; }
    bool ok = true;
    const auto ph = placeholders(text, ok);
    if (!ok) { fail(e, lang + ": stray brace in \"" + text + "\""); return; }
    const auto names = paramNames(e);
    for (const auto& p : ph)
        if (!names.count(p)) fail(e, lang + ": unknown placeholder {" + p + "}");
    if (mustEqual && ph != *mustEqual) fail(e, lang + ": placeholders differ from English");
    if (found) *found = ph;
}

void check(const Entry& e)
{
    if (e.kind == Kind::Plural) {
        bool known = false;
        for (const auto& p : e.params) known |= p.name == e.pluralParam && p.isInt;
        if (!known) fail(e, "plural parameter must be an integer parameter");
    }
    if (e.kind == Kind::Select) {
        bool known = false;
        for (const auto& p : e.params) known |= p.name == e.selectParam && !p.isInt;
        if (!known) fail(e, "select parameter must be a text parameter");
    }
    std::set<std::string> english;
    std::set<std::string> englishOther;
    for (const auto& lang : std::vector<std::string>{"en", "de", "es", "fr", "it", "pt"}) {
        if (!e.texts.contains(lang)) continue;
        const json& t = e.texts[lang];
        const bool first = lang == "en";
        switch (e.kind) {
        case Kind::Plain:
            if (!t.is_string()) { fail(e, lang + ": a plain key holds one text"); break; }
        {
            std::set<std::string> found;
            checkText(e, lang, t, nullptr, &found);
            if (!found.empty()) fail(e, lang + ": placeholder in a plain key");
        }
            break;
        case Kind::Params:
            if (!t.is_string()) { fail(e, lang + ": a key with parameters holds one text"); break; }
            checkText(e, lang, t, first ? nullptr : &english, first ? &english : nullptr);
            if (first && english != paramNames(e)) fail(e, "en: not every parameter is used");
            break;
        case Kind::Plural:
        case Kind::Select: {
            if (!t.is_object()) { fail(e, lang + ": forms expected"); break; }
            if (!t.contains("other")) { fail(e, lang + ": no \"other\" form"); break; }
            for (auto it = t.begin(); it != t.end(); ++it) {
                const std::string form = it.key();
                const bool allowed = e.kind == Kind::Plural
                    ? (form == "=0" || form == "one" || form == "other")
                    : (form == "other" || std::find(e.cases.begin(), e.cases.end(), form) != e.cases.end());
                if (!allowed) fail(e, lang + ": unexpected form " + form);
                if (!it.value().is_string()) { fail(e, lang + ": form " + form + " is not a text"); continue; }
                if (form == "other")
                    checkText(e, lang, it.value(), first ? nullptr : &englishOther, first ? &englishOther : nullptr);
                else
                    checkText(e, lang, it.value(), nullptr, nullptr);
            }
            if (e.kind == Kind::Select)
                for (const auto& c : e.cases)
                    if (!t.contains(c)) fail(e, lang + ": select form " + c + " missing");
            break;
        }
        }
    }
}

void writeHeader(std::ostream& h, const std::vector<Entry>& entries)
{
    h << "// Generated from app/l10n/catalog/*.json by catalog_gen. Do not edit.\n"
         "#pragma once\n\n#include <QString>\n#include <QVariant>\n\n#include <vector>\n\n"
         "namespace l10n {\n\n"
         "enum class Lang : int { de, en, es, fr, it, pt };\n\n"
         "class AppLocalizations {\npublic:\n"
         "    Lang lang() const { return _lang; }\n"
         "    // The catalog's language code: \"de\", \"en\", \"es\", \"fr\", \"it\" or \"pt\".\n"
         "    QString localeName() const;\n"
         "    bool operator==(const AppLocalizations& other) const { return _lang == other._lang; }\n\n";
    for (const auto& e : entries) {
        if (e.kind == Kind::Plain) h << "    const QString& " << e.key << "() const;\n";
        else h << "    " << signature(e, false) << ";\n";
    }
    h << "\nprotected:\n    explicit constexpr AppLocalizations(Lang lang) : _lang(lang) {}\n\n"
         "private:\n    Lang _lang;\n};\n\n";
    for (size_t i = 0; i < kLangs.size(); ++i)
        h << "class AppLocalizations" << kClassSuffix[i] << " final : public AppLocalizations {\npublic:\n"
          << "    constexpr AppLocalizations" << kClassSuffix[i] << "() : AppLocalizations(Lang::" << kLangs[i]
          << ") {}\n};\n\n";
    h << "// One row per key, for tests and tools that walk the whole catalog.\n"
         "struct KeyParam {\n    const char* name;\n    bool isInt;\n    bool grouped;\n};\n\n"
         "enum class KeyKind { Plain, Params, Plural, Select };\n\n"
         "struct KeyInfo {\n    const char* name;\n    const char* file;\n    KeyKind kind;\n"
         "    std::vector<KeyParam> params;\n    const char* pluralParam;\n"
         "    std::vector<const char*> selectCases;\n    std::vector<Lang> sameAsEnglish;\n"
         "    QString (*invoke)(const AppLocalizations&, const QVariantList&);\n};\n\n"
         "const std::vector<KeyInfo>& allKeys();\n\n}\n";
}

void writeSource(std::ostream& c, const std::vector<Entry>& entries)
{
    c << "// Generated from app/l10n/catalog/*.json by catalog_gen. Do not edit.\n"
         "#include \"l10n/AppLocalizations.h\"\n#include \"l10n/MessageFormat.h\"\n\n"
         "namespace l10n {\n\n"
         "QString AppLocalizations::localeName() const\n{\n"
         "    static const QString names[6] = {u\"de\"_qs, u\"en\"_qs, u\"es\"_qs, u\"fr\"_qs, u\"it\"_qs, u\"pt\"_qs};\n"
         "    return names[static_cast<int>(_lang)];\n}\n\n";
    for (const auto& e : entries) {
        if (e.kind == Kind::Plain) {
            c << "const QString& AppLocalizations::" << e.key << "() const\n{\n    static const QString t[6] = {";
            for (size_t i = 0; i < kLangs.size(); ++i)
                c << (i ? ", " : "") << "QStringLiteral(" << lit(e.texts[kLangs[i]]) << ")";
            c << "};\n    return t[static_cast<int>(lang())];\n}\n\n";
            continue;
        }
        c << signature(e, true) << "\n{\n";
        if (e.kind == Kind::Params) {
            c << "    static constexpr const char16_t* t[6] = {";
            for (size_t i = 0; i < kLangs.size(); ++i) c << (i ? ", " : "") << lit(e.texts[kLangs[i]]);
            c << "};\n    return detail::fill(t[static_cast<int>(lang())], " << argList(e) << ");\n";
        } else if (e.kind == Kind::Plural) {
            c << "    static constexpr detail::PluralForms f[6] = {";
            for (size_t i = 0; i < kLangs.size(); ++i) {
                const json& t = e.texts[kLangs[i]];
                auto form = [&](const char* k) { return t.contains(k) ? lit(t[k]) : std::string("nullptr"); };
                c << (i ? ", " : "") << "{" << form("=0") << ", " << form("one") << ", " << form("other") << "}";
            }
            c << "};\n    return detail::fill(detail::plural(lang(), " << e.pluralParam
              << ", f[static_cast<int>(lang())]), " << argList(e) << ");\n";
        } else {
            for (size_t i = 0; i < kLangs.size(); ++i) {
                const json& t = e.texts[kLangs[i]];
                c << "    static constexpr detail::SelectCase c" << kClassSuffix[i] << "[] = {";
                for (size_t k = 0; k < e.cases.size(); ++k)
                    c << (k ? ", " : "") << "{u\"" << e.cases[k] << "\", " << lit(t[e.cases[k]]) << "}";
                c << "};\n";
            }
            c << "    static constexpr detail::SelectForms f[6] = {";
            for (size_t i = 0; i < kLangs.size(); ++i)
                c << (i ? ", " : "") << "{c" << kClassSuffix[i] << ", " << lit(e.texts[kLangs[i]]["other"]) << "}";
            c << "};\n    return detail::fill(detail::select(f[static_cast<int>(lang())], " << e.selectParam
              << "), " << argList(e) << ");\n";
        }
        c << "}\n\n";
    }
    c << "namespace {\n\n";
    for (const auto& e : entries) {
        c << "QString invoke_" << e.key << "(const AppLocalizations& l, const QVariantList& a)\n{\n";
        if (e.kind == Kind::Plain) {
            c << "    Q_UNUSED(a);\n    return l." << e.key << "();\n}\n\n";
            continue;
        }
        c << "    return l." << e.key << "(";
        for (size_t i = 0; i < e.params.size(); ++i)
            c << (i ? ", " : "") << "a.value(" << i << ")." << (e.params[i].isInt ? "toLongLong()" : "toString()");
        c << ");\n}\n\n";
    }
    c << "}\n\nconst std::vector<KeyInfo>& allKeys()\n{\n    static const std::vector<KeyInfo> keys = {\n";
    const char* kinds[] = {"Plain", "Params", "Plural", "Select"};
    for (const auto& e : entries) {
        c << "        {\"" << e.key << "\", \"" << e.file << "\", KeyKind::" << kinds[static_cast<int>(e.kind)] << ", {";
        for (size_t i = 0; i < e.params.size(); ++i)
            c << (i ? ", " : "") << "{\"" << e.params[i].name << "\", " << (e.params[i].isInt ? "true" : "false")
              << ", " << (e.params[i].grouped ? "true" : "false") << "}";
        c << "}, " << (e.pluralParam.empty() ? "nullptr" : "\"" + e.pluralParam + "\"") << ", {";
        for (size_t i = 0; i < e.cases.size(); ++i) c << (i ? ", " : "") << "\"" << e.cases[i] << "\"";
        c << "}, {";
        bool firstLang = true;
        for (const auto& l : e.sameAsEnglish) { c << (firstLang ? "" : ", ") << "Lang::" << l; firstLang = false; }
        c << "}, &invoke_" << e.key << "},\n";
    }
    c << "    };\n    return keys;\n}\n\n}\n";
}

// Writes a file only when its content changed, so an unchanged catalog rebuilds nothing.
bool writeIfChanged(const std::string& path, const std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::stringstream old;
        old << in.rdbuf();
        if (old.str() == content) return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return static_cast<bool>(out);
}

}

int main(int argc, char** argv)
{
    std::string outDir;
    std::string dumpLang;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) outDir = argv[++i];
        else if (a == "--dump" && i + 1 < argc) dumpLang = argv[++i];
        else files.push_back(a);
    }
    std::sort(files.begin(), files.end());
    std::vector<Entry> entries;
    std::set<std::string> seen;
    for (const auto& path : files) {
        std::ifstream in(path);
        json data;
        try {
            data = json::parse(in);
        } catch (const std::exception& ex) {
            errors.push_back(path + ": " + ex.what());
            continue;
        }
        const std::string file = path.substr(path.find_last_of('/') + 1);
        if (!data.is_array()) { errors.push_back(file + ": the top level must be a list of keys"); continue; }
        for (const auto& j : data) {
            Entry e = parseEntry(j, file);
            if (!seen.insert(e.key).second) fail(e, "defined twice");
            check(e);
            entries.push_back(std::move(e));
        }
    }
    if (!errors.empty()) {
        for (const auto& e : errors) std::cerr << "catalog: " << e << "\n";
        return 1;
    }
    if (!dumpLang.empty()) {
        for (const auto& e : entries) std::cout << e.key << "\t" << e.texts["en"].dump() << "\t" << e.texts[dumpLang].dump() << "\n";
        return 0;
    }
    if (outDir.empty()) { std::cerr << "catalog: --out DIR is required\n"; return 2; }
    std::ostringstream h, c;
    writeHeader(h, entries);
    writeSource(c, entries);
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (!writeIfChanged(outDir + "/AppLocalizations.h", h.str()) ||
        !writeIfChanged(outDir + "/AppLocalizations.cpp", c.str())) {
        std::cerr << "catalog: cannot write into " << outDir << "\n";
        return 1;
    }
    return 0;
}
