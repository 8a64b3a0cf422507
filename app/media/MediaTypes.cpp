/*
 * Sorts files into kinds by their extension and filters extensions for use in cache names. The
 * image, video, audio and HEIF checks compare exactly, so their callers must pass lower case;
 * isLaunchBlocked and cacheExtension lower the case themselves. Nothing is read from the file
 * itself.
 */
#include "media/MediaTypes.h"

#include <QSet>

namespace tw::media {

namespace {

// Case counts here: "JPG" does not match "jpg".
bool in(const QString& ext, std::initializer_list<const char*> list)
{
    for (const char* e : list)
        if (ext == QLatin1String(e))
            return true;
    return false;
}

}

bool isDrawableImage(const QString& ext)
{
    return in(ext, {"jpg", "jpeg", "png", "gif", "webp", "bmp"});
}

bool isVideo(const QString& ext)
{
    return in(ext, {"mov", "mp4", "m4v", "3gp"});
}

bool isPlayableAudio(const QString& ext)
{
    return in(ext, {"mp3", "m4a", "wav"});
}

bool isHeif(const QString& ext)
{
    return in(ext, {"heic", "heif", "hif", "heics", "heifs"});
}

bool isLaunchBlocked(const QString& ext)
{
    // Built once, on the first call. Entries must be lower case, because the lookup lowers ext
    // first and an upper-case entry would never match.
    static const QSet<QString> blocked = {
        // Windows programs, scripts and installers
        "exe", "com", "scr", "pif", "cpl", "msi", "msp", "mst", "msc", "bat", "cmd", "ps1", "psm1", "psd1",
        "vbs", "vbe", "js", "jse", "wsf", "wsh", "wsc", "hta", "jar", "lnk", "url", "reg", "inf", "scf",
        "gadget", "application", "appref-ms", "dll", "sys", "drv", "ocx", "chm", "library-ms", "settingcontent-ms",
        "appx", "appxbundle", "msix", "msixbundle", "iso", "img", "vhd", "vhdx",
        // Unix programs, scripts and launchers
        "sh", "bash", "zsh", "csh", "ksh", "fish", "run", "bin", "out", "elf", "so", "desktop", "appimage",
        "deb", "rpm", "snap", "flatpak", "flatpakref", "py", "pyc", "pyw", "pl", "rb", "php", "lua", "tcl",
        "command", "tool", "app", "pkg", "dmg", "workflow", "action", "scpt", "applescript", "ipa", "apk",
    };
    return blocked.contains(ext.toLower());
}

QString cacheExtension(const QString& ext)
{
    const QString e = ext.toLower();
    if (e.isEmpty() || e.size() > 10)
        return {};
    // Compares ranges rather than asking for letters in general, so that accented letters fail
    // too. "jpg" passes, and "tar.gz" gives an empty text because of its dot.
    for (QChar c : e)
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return {};
    return e;
}

}
