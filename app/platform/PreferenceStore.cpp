/*
 * Reads and writes preferences in an INI file through a short-lived QSettings made for each call.
 * The path set by reset is shared by all calls and decides which file they open. Writes go through
 * one helper that throws when saving fails.
 */
#include "platform/PreferenceStore.h"

#include <QSettings>

namespace tw {

namespace {

QString& testFile()
{
    static QString path;
    return path;
}

// QSettings cannot be copied; returning it as a temporary builds it directly in the caller.
QSettings open()
{
    if (!testFile().isEmpty())
        return QSettings(testFile(), QSettings::IniFormat);
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QString::fromLatin1(PreferenceStore::kCompany),
                     QString::fromLatin1(PreferenceStore::kProduct));
}

void write(const QString& key, const QVariant& value)
{
    QSettings settings = open();
    settings.setValue(key, value);
    // setValue only changes memory; without the sync, the status below could not show a failed
    // file write.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw PreferenceStoreError("Préférences non enregistrées : " + settings.fileName().toStdString());
}

}

QString PreferenceStore::filePath()
{
    return open().fileName();
}

void PreferenceStore::reset(const QString& path)
{
    testFile() = path;
}

bool PreferenceStore::contains(const QString& key)
{
    return open().contains(key);
}

QString PreferenceStore::string(const QString& key, const QString& fallback)
{
    const QVariant v = open().value(key);
    // A stored empty string is still valid and is returned; only a missing key gives the fallback.
    return v.isValid() ? v.toString() : fallback;
}

bool PreferenceStore::boolean(const QString& key, bool fallback)
{
    const QVariant v = open().value(key);
    return v.isValid() ? v.toBool() : fallback;
}

void PreferenceStore::setString(const QString& key, const QString& value)
{
    write(key, value);
}

void PreferenceStore::setBoolean(const QString& key, bool value)
{
    write(key, value);
}

}
