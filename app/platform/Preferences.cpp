/*
 * Reads and writes the typed preferences in an INI file, opening a QSettings for each call. The
 * typed reads and writes share untyped helpers, and the path set by reset decides which file they
 * open. A write is flushed first, then logged if it failed, then announced through
 * PreferenceWrites.
 */
#include "platform/Preferences.h"

#include "platform/Log.h"
#include "platform/PreferenceWrites.h"

#include <QSettings>

namespace tw {

namespace {

QString& testFile()
{
    static QString path;
    return path;
}

QSettings open()
{
    if (!testFile().isEmpty())
        return QSettings(testFile(), QSettings::IniFormat);
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QString::fromLatin1(Preferences::kCompany),
                     QString::fromLatin1(Preferences::kProduct));
}

QVariant value(const char* key)
{
    return open().value(QString::fromLatin1(key));
}

bool store(const char* key, const QVariant& value)
{
    QSettings settings = open();
    settings.setValue(QString::fromLatin1(key), value);
    // Forces the file write now, so that the status read next covers it rather than only the
    // change in memory.
    settings.sync();
    const bool saved = settings.status() == QSettings::NoError;
    // The key is ours; the value and the file's path may be the person's.
    if (!saved)
        qCWarning(lcPrefs) << "preference not saved:" << key
                           << (settings.status() == QSettings::AccessError ? "AccessError" : "FormatError");
    // Emitted after a failure too, with saved false. Followers connected directly run before this
    // function returns, so a slow one delays the writer.
    emit PreferenceWrites::instance().written(QString::fromLatin1(key), value, saved);
    return saved;
}

}

QString Preferences::filePath()
{
    return open().fileName();
}

void Preferences::reset(const QString& path)
{
    testFile() = path;
}

bool Preferences::stored(const char* key)
{
    return open().contains(QString::fromLatin1(key));
}

template <>
QString Preferences::read(const Preference<QString>& preference)
{
    const QVariant v = value(preference.key);
    return v.isValid() ? v.toString() : preference.fallback;
}

template <>
bool Preferences::read(const Preference<bool>& preference)
{
    const QVariant v = value(preference.key);
    // INI values come back as text: toBool takes "false", "0" and an empty string as false, other
    // text as true.
    return v.isValid() ? v.toBool() : preference.fallback;
}

template <>
bool Preferences::write(const Preference<QString>& preference, const QString& value)
{
    return store(preference.key, value);
}

template <>
bool Preferences::write(const Preference<bool>& preference, const bool& value)
{
    return store(preference.key, value);
}

}
