#pragma once

#include "device/DeviceLinkContext.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tw::test {

// Shell scripts standing in for the libimobiledevice tools (and winget/reg), written into a
// temporary folder. Their answers come from files in a state folder that the test fills; every
// call is logged. The context() points the device link at them.
class FakeTools {
public:
    // Output of `ideviceinfo` in the printer styles of the 1.3.0 and 1.4.0 releases.
    enum class Style { v130, v140 };

    FakeTools();

    QString root() const { return _dir.path(); }
    // The executable's folder as the device link sees it.
    QString appDir() const;
    // Holds winget and reg; the only folder on the context's PATH.
    QString binDir() const;
    QString stateDir() const;
    // A fake sysfs USB device list, empty until plugAppleDevice().
    QString usbDir() const;

    // Writes the four tools into `dir` (default appDir()), each answering `-v` with "<name> <version>".
    void installTools(const QString& version = QStringLiteral("1.4.0"), const QString& dir = {});
    // One copy of a tool in `dir`; `versionOutput` is printed for `-v` ("hang" sleeps instead).
    void installTool(const QString& dir, const QString& name, const QString& versionOutput, bool executable = true);
    // A Windows program (winget, reg) in binDir() that exits with `exitCode`.
    void installWindowsProgram(const QString& name, int exitCode);

    // `idevice_id -l`.
    void setDeviceList(const QByteArray& out, int exitCode = 0, const QByteArray& err = {});
    // `ideviceinfo -u udid [-q domain]`; an empty domain means all values.
    void setInfo(const QString& udid, const QString& domain, const QByteArray& out, int exitCode = 0,
                 const QByteArray& err = {});
    // `ideviceinfo -u udid [-q domain]` answers only after that many seconds.
    void setInfoDelay(const QString& udid, const QString& domain, double seconds);
    // `ideviceinfo -u udid [-q domain]` never answers: the tool's own process sleeps until killed.
    void setInfoHangs(const QString& udid, const QString& domain);
    // `ideviceinfo -u udid -k key`.
    void setKey(const QString& udid, const QString& key, const QByteArray& out, int exitCode = 0,
                const QByteArray& err = {});
    // A device whose all-values, disk usage and backup domains answer.
    void addReadableDevice(const QString& udid, const QString& name, bool encrypts = false);
    // `idevicepair`, answering after `delaySeconds`.
    void setPair(const QByteArray& out, int exitCode, const QByteArray& err = {}, double delaySeconds = 0);
    // `idevicebackup2` for a subcommand ("backup", "restore", "encryption-on", "encryption-off"):
    // prints the chunks to standard output one by one with a pause between them, then `err` to
    // standard error, runs `after` (shell) and exits with `exitCode`.
    void setBackupRun(const QString& subcommand, const QList<QByteArray>& chunks, int exitCode,
                      const QByteArray& err = {}, const QString& after = {});
    // The subcommand sleeps until killed.
    void setBackupRunHangs(const QString& subcommand);

    // Makes the fake USB list show an Apple mobile device.
    void plugAppleDevice();

    // Every logged call of a tool: its arguments joined by " | ", then for idevicebackup2
    // " || BACKUP_PASSWORD=<value>" (or "<unset>").
    QStringList calls(const QString& name) const;
    // The whole log as written.
    QByteArray log() const;

    tw::device::DeviceLinkContext context() const;

    static QByteArray recordedValues(Style style, const QString& udid, const QString& name);

private:
    void writeAnswer(const QString& base, const QByteArray& out, int exitCode, const QByteArray& err);

    QTemporaryDir _dir;
};

}
