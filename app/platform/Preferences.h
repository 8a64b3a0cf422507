#pragma once

#include <QString>

namespace tw {

class ProcessServices;

// One preference: its key in the store, its type and its value while the store holds none.
template <typename T>
struct Preference {
    const char* key;
    T fallback;
};

// Every preference of the application.
namespace prefs {
inline const Preference<QString> outputDir{"outputDir", QString()}; // the backup folder; empty: the default
inline const Preference<QString> uiLocale{"ui.locale", QString()};  // a language code; empty: the system's
inline const Preference<bool> statsEnabled{"stats.enabled", true};
inline const Preference<bool> statsLaunched{"stats.launched", false};
inline const Preference<bool> aiConsent{"ai.consent", false};
}

// The application's persistent preferences: one INI file in the folder named after the company and
// product of the host's version information (~/.config/Orrendel/Tallywick.ini here,
// %APPDATA%\Orrendel\Tallywick.ini on Windows). Writes are flushed before they return.
class Preferences {
public:
    static constexpr const char* kCompany = "Orrendel";
    static constexpr const char* kProduct = "Tallywick";

    // The store's file.
    static QString filePath();

    template <typename T>
    static bool contains(const Preference<T>& preference)
    {
        return stored(preference.key);
    }
    template <typename T>
    static T read(const Preference<T>& preference);
    // The only writer. False when the file could not be written: the failure is logged, the store
    // keeps what it held, and the caller tells the person in its own place. Every write, saved or
    // not, is told to the program's followers (PreferenceWrites).
    template <typename T>
    [[nodiscard]] static bool write(const Preference<T>& preference, const T& value);

private:
    friend class ProcessServices;
    // Uses `path` instead of the user's file; an empty path returns to it.
    static void reset(const QString& path);

    static bool stored(const char* key);
};

// The types a preference may have.
template <>
QString Preferences::read(const Preference<QString>& preference);
template <>
bool Preferences::read(const Preference<bool>& preference);
template <>
bool Preferences::write(const Preference<QString>& preference, const QString& value);
template <>
bool Preferences::write(const Preference<bool>& preference, const bool& value);

}
