#pragma once

#include <QString>

#include <stdexcept>

namespace tw {

class ProcessServices;

class PreferenceStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The application's persistent preferences: one INI file in the folder named after the company and
// product of the host's version information (~/.config/Orrendel/Tallywick.ini here,
// %APPDATA%\Orrendel\Tallywick.ini on Windows). Writes are flushed before they return.
class PreferenceStore {
public:
    static constexpr const char* kCompany = "Orrendel";
    static constexpr const char* kProduct = "Tallywick";

    // The store's file.
    static QString filePath();

    static bool contains(const QString& key);
    static QString string(const QString& key, const QString& fallback = {});
    static bool boolean(const QString& key, bool fallback);
    // Throw PreferenceStoreError when the file cannot be written.
    static void setString(const QString& key, const QString& value);
    static void setBoolean(const QString& key, bool value);

private:
    friend class ProcessServices;
    // Uses `path` instead of the user's file; an empty path returns to it.
    static void reset(const QString& path);
};

}
