/*
 * Writes /bin/sh scripts that answer in place of the device tools, and the state files that decide
 * what those scripts say. Each script is a header with the state folder and its own name, a shared
 * prelude that logs the call, and a body for the tool. The setters only write files, which a
 * script looks up at each call, so a test can change an answer without installing the tool again.
 * The scripts append to calls.log in the state folder, and log() and calls() read it back.
 * context() points the device link at these folders.
 */
#include "support/FakeTools.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace tw::test {

namespace {

// Inside single quotes sh expands nothing, so only the quote itself needs care: it closes the
// string, adds an escaped quote and opens the string again. The text it's becomes 'it'\''s'.
QString shellQuote(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

// Makes the parent folders too, so callers can name deep paths outright. Old content is replaced,
// and empty bytes still leave a file, which is enough for the hang markers.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
}

// Logs the call, then answers from the files <base>.out, .err and .rc.
const char* kPrelude = R"SH(
# One write per call, so that tools run at once never mix their lines.
log_call() {
  line="$NAME$(printf '\t')"; first=1
  for a in "$@"; do if [ $first = 1 ]; then line="$line$a"; first=0; else line="$line | $a"; fi; done
  if [ "$NAME" = idevicebackup2 ]; then line="$line || BACKUP_PASSWORD=${BACKUP_PASSWORD-<unset>}"; fi
  printf '%s\n' "$line" >> "$S/calls.log"
}
answer() {
  [ -f "$1.delay" ] && sleep "$(cat "$1.delay")"
  [ -f "$1.out" ] && cat "$1.out"
  [ -f "$1.err" ] && cat "$1.err" >&2
  if [ -f "$1.rc" ]; then exit "$(cat "$1.rc")"; fi
  exit 0
}
log_call "$@"
)SH";

// The prelude has logged the call by the time a body runs, so a body may shift the arguments away.
// A name that matches neither test gets the idevicebackup2 body.
QString toolBody(const QString& name)
{
    // The arguments play no part here: each call gets the answer stored under the tool's name.
    if (name == u"idevice_id" || name == u"idevicepair")
        return QStringLiteral("answer \"$S/%1\"\n").arg(name);
    // The arguments pick the file: "-u a -q b" reads info/a/b, "-u a -k c" reads info/a/key-c, and
    // "-u a" alone reads info/a/all. A key wins over a domain. With neither .out nor .rc present
    // the device counts as not found, even if a .delay exists. A hang uses exec, so that killing
    // the tool's process ID ends the sleep itself and leaves no child behind.
    if (name == u"ideviceinfo")
        return QStringLiteral(R"SH(U=_; Q=all; K=
while [ $# -gt 0 ]; do
  case "$1" in -u) U="$2"; shift 2;; -q) Q="$2"; shift 2;; -k) K="$2"; shift 2;; *) shift;; esac
done
if [ -z "$U" ]; then echo "ERROR: UDID must not be empty!" >&2; exit 2; fi
if [ -n "$K" ]; then B="$S/info/$U/key-$K"; else B="$S/info/$U/$Q"; fi
if [ -f "$B.hang" ]; then exec sleep 600; fi
if [ ! -f "$B.out" ] && [ ! -f "$B.rc" ]; then echo "ERROR: Device $U not found!" >&2; exit 255; fi
answer "$B"
)SH");
    // "encryption on" becomes encryption-on, the folder name that setBackupRun() takes. The
    // `after` file is sourced, not run as a program, so it sees the script's variables and the
    // arguments from the subcommand on, and it runs before the exit code is given.
    return QStringLiteral(R"SH(SUB=
while [ $# -gt 0 ]; do
  case "$1" in -u|-s) shift 2;; backup|restore) SUB="$1"; break;; encryption) SUB="encryption-$2"; break;; *) shift;; esac
done
D="$S/backup2/$SUB"
if [ -f "$D/hang" ]; then exec sleep 600; fi
for f in "$D"/chunk.*; do [ -f "$f" ] || continue; cat "$f"; sleep 0.1; done
[ -f "$D/err" ] && cat "$D/err" >&2
[ -f "$D/after" ] && . "$D/after"
[ -f "$D/rc" ] && exit "$(cat "$D/rc")"
exit 0
)SH");
}

// Sets the whole permission mask instead of adding to it, so writing a tool again with
// `executable` false also takes the execute bit away.
void writeScript(const QString& path, const QString& body, bool executable)
{
    writeFile(path, body.toUtf8());
    QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        perms |= QFile::ExeOwner;
    QFile::setPermissions(path, perms);
}

}

// The state folder must exist before the first call, as the scripts append to calls.log without
// making its folder.
FakeTools::FakeTools()
{
    if (!_dir.isValid())
        qFatal("no temporary folder");
    QDir root(_dir.path());
    for (const char* sub : {"app", "bin", "state", "usb"})
        root.mkpath(QString::fromLatin1(sub));
}

QString FakeTools::appDir() const { return _dir.filePath(QStringLiteral("app")); }
QString FakeTools::binDir() const { return _dir.filePath(QStringLiteral("bin")); }
QString FakeTools::stateDir() const { return _dir.filePath(QStringLiteral("state")); }
QString FakeTools::usbDir() const { return _dir.filePath(QStringLiteral("usb")); }

void FakeTools::installTools(const QString& version, const QString& dir)
{
    for (const char* name : {"idevice_id", "ideviceinfo", "idevicepair", "idevicebackup2"})
        installTool(dir.isEmpty() ? appDir() : dir, QString::fromLatin1(name), QString::fromLatin1(name) + u' ' + version);
}

void FakeTools::installTool(const QString& dir, const QString& name, const QString& versionOutput, bool executable)
{
    // Here too exec makes the sleeping process the one that the caller started and can kill.
    const QString version = versionOutput == u"hang" ? QStringLiteral("exec sleep 600")
                                                     : QStringLiteral("printf '%s\\n' ") + shellQuote(versionOutput) +
                                                           QStringLiteral("; exit 0");
    // The -v test stands before the prelude, so version probes are not logged. The script sets its
    // own PATH because the context's PATH holds only binDir(), where cat and sleep are not found.
    // The three-argument arg() fills all places in one pass, so a %1 within the version text stays
    // as it is.
    const QString script = QStringLiteral("#!/bin/sh\nPATH=/usr/bin:/bin\nS=%1\nNAME=%2\n"
                                          "if [ \"$1\" = \"-v\" ]; then %3; fi\n")
                               .arg(shellQuote(stateDir()), name, version) +
                           QString::fromLatin1(kPrelude) + toolBody(name);
    QDir().mkpath(dir);
    writeScript(QDir(dir).filePath(name), script, executable);
}

// Has no -v branch, so each call is logged, whatever its arguments, and then ends with the fixed
// code.
void FakeTools::installWindowsProgram(const QString& name, int exitCode)
{
    const QString script = QStringLiteral("#!/bin/sh\nPATH=/usr/bin:/bin\nS=%1\nNAME=%2\n")
                               .arg(shellQuote(stateDir()), name) +
                           QString::fromLatin1(kPrelude) + QStringLiteral("exit %1\n").arg(exitCode);
    writeScript(QDir(binDir()).filePath(name), script, true);
}

// Writes all three files each time, so no error text or exit code of an earlier answer lingers. A
// .delay or .hang set before stays in force.
void FakeTools::writeAnswer(const QString& base, const QByteArray& out, int exitCode, const QByteArray& err)
{
    writeFile(base + QStringLiteral(".out"), out);
    writeFile(base + QStringLiteral(".err"), err);
    writeFile(base + QStringLiteral(".rc"), QByteArray::number(exitCode));
}

void FakeTools::setDeviceList(const QByteArray& out, int exitCode, const QByteArray& err)
{
    writeAnswer(QDir(stateDir()).filePath(QStringLiteral("idevice_id")), out, exitCode, err);
}

// An empty `udid` is stored under "_", the name the script starts from when it gets no -u.
void FakeTools::setInfo(const QString& udid, const QString& domain, const QByteArray& out, int exitCode,
                        const QByteArray& err)
{
    const QString file = domain.isEmpty() ? QStringLiteral("all") : domain;
    writeAnswer(stateDir() + QStringLiteral("/info/") + (udid.isEmpty() ? QStringLiteral("_") : udid) + u'/' + file, out,
                exitCode, err);
}

// Slows an answer but does not make one: setInfo() has to be called for the same domain as well.
void FakeTools::setInfoDelay(const QString& udid, const QString& domain, double seconds)
{
    const QString file = domain.isEmpty() ? QStringLiteral("all") : domain;
    writeFile(stateDir() + QStringLiteral("/info/") + udid + u'/' + file + QStringLiteral(".delay"),
              QByteArray::number(seconds, 'f', 2));
}

// Only the marker's presence counts, and it is tested before any stored answer.
void FakeTools::setInfoHangs(const QString& udid, const QString& domain)
{
    const QString file = domain.isEmpty() ? QStringLiteral("all") : domain;
    writeFile(stateDir() + QStringLiteral("/info/") + udid + u'/' + file + QStringLiteral(".hang"), {});
}

void FakeTools::setKey(const QString& udid, const QString& key, const QByteArray& out, int exitCode,
                       const QByteArray& err)
{
    writeAnswer(stateDir() + QStringLiteral("/info/") + udid + QStringLiteral("/key-") + key, out, exitCode, err);
}

// Other domains and keys of this device still answer "not found" until they are set.
void FakeTools::addReadableDevice(const QString& udid, const QString& name, bool encrypts)
{
    setInfo(udid, {}, recordedValues(Style::v140, udid, name));
    setInfo(udid, QStringLiteral("com.apple.disk_usage"),
            "TotalDataCapacity: 900\nTotalDataAvailable: 300\nAmountDataAvailable: 250\n");
    setInfo(udid, QStringLiteral("com.apple.mobile.backup"), encrypts ? "WillEncrypt: true\n" : "WillEncrypt: false\n");
    setKey(udid, QStringLiteral("DeviceName"), name.toUtf8() + '\n');
}

void FakeTools::setPair(const QByteArray& out, int exitCode, const QByteArray& err, double delaySeconds)
{
    const QString base = QDir(stateDir()).filePath(QStringLiteral("idevicepair"));
    writeAnswer(base, out, exitCode, err);
    // writeAnswer() leaves .delay alone, so the delay of an earlier call would otherwise slow this
    // answer too.
    QFile::remove(base + QStringLiteral(".delay"));
    if (delaySeconds > 0)
        writeFile(base + QStringLiteral(".delay"), QByteArray::number(delaySeconds, 'f', 2));
}

void FakeTools::setBackupRun(const QString& subcommand, const QList<QByteArray>& chunks, int exitCode,
                             const QByteArray& err, const QString& after)
{
    const QString dir = stateDir() + QStringLiteral("/backup2/") + subcommand;
    // Without this, a run with fewer chunks would still print the older ones, and an earlier
    // `after` or hang marker would stay in force.
    QDir(dir).removeRecursively();
    // The shell's glob sorts by name, so the numbers are padded: chunk.010 follows chunk.009,
    // while chunk.10 would come before chunk.9.
    for (qsizetype i = 0; i < chunks.size(); ++i)
        writeFile(dir + QStringLiteral("/chunk.%1").arg(i, 3, 10, QLatin1Char('0')), chunks[i]);
    writeFile(dir + QStringLiteral("/err"), err);
    writeFile(dir + QStringLiteral("/rc"), QByteArray::number(exitCode));
    if (!after.isEmpty())
        writeFile(dir + QStringLiteral("/after"), after.toUtf8());
}

// Call it after setBackupRun() for the same subcommand, as that one empties the folder, marker
// included.
void FakeTools::setBackupRunHangs(const QString& subcommand)
{
    writeFile(stateDir() + QStringLiteral("/backup2/") + subcommand + QStringLiteral("/hang"), {});
}

void FakeTools::plugAppleDevice()
{
    writeFile(usbDir() + QStringLiteral("/1-1/idVendor"), "05ac\n");
    writeFile(usbDir() + QStringLiteral("/1-1/idProduct"), "12a8\n");
}

// Empty until the first call creates the file. With no complete line yet, lastIndexOf() gives -1
// and the log is cut to nothing.
QByteArray FakeTools::log() const
{
    QFile file(QDir(stateDir()).filePath(QStringLiteral("calls.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray log = file.readAll();
    log.truncate(log.lastIndexOf('\n') + 1);  // a line still being written is not a call yet
    return log;
}

// A line is the tool's name, a tab and the arguments, so "idevicepair", tab, "pair" gives "pair".
// A call without arguments counts as an empty string.
QStringList FakeTools::calls(const QString& name) const
{
    QStringList out;
    for (const QString& line : QString::fromUtf8(log()).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(u'\t');
        if (line.left(tab) == name)
            out << line.mid(tab + 1);
    }
    return out;
}

tw::device::DeviceLinkContext FakeTools::context() const
{
    tw::device::DeviceLinkContext context;
    context.appDir = appDir();
    // Starts empty, not as a copy of the test's own environment, so tools installed on the machine
    // are not found through PATH.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), binDir());
    env.insert(QStringLiteral("HOME"), QDir::homePath());
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    context.environment = env;
    context.versionProbeTimeoutMs = 2000;
    context.encryptionOffTimeoutMs = 10000;
    context.deviceService.usbDevicesDir = usbDir();
    // Nothing here creates this socket; a test that needs one has to make it at this path.
    context.deviceService.socketPath = _dir.filePath(QStringLiteral("usbmuxd.sock"));
    context.deviceService.daemonDirs = {binDir()};
    return context;
}

QByteArray FakeTools::recordedValues(Style style, const QString& udid, const QString& name)
{
    QByteArray out;
    out += "ActivationState: Activated\n"
           "BasebandVersion: 5.00.00\n"
           "BluetoothAddress: aa:bb:cc:dd:ee:01\n"
           "BuildVersion: 22F76\n"
           "CPUArchitecture: arm64e\n"
           "DeviceClass: iPhone\n"
           "DeviceColor: 1\n"
           "DeviceName: " + name.toUtf8() + "\n"
           "ModelNumber: MTP03\n";
    // The older style starts the entries on the next line, indents them by one space and ends with
    // a blank line; the newer one puts the first entry on the key's own line.
    if (style == Style::v130)
        out += "NonVolatileRAM:\n auto-boot: dHJ1ZQ==\n backlight-level: MTUyOA==\n\n";
    else
        out += "NonVolatileRAM: auto-boot: dHJ1ZQ==\n  backlight-level: MTUyOA==\n";
    out += "PhoneNumber: +33 6 12 34 56 78\n"
           "ProductType: iPhone15,2\n"
           "ProductVersion: 18.5\n"
           "RegionInfo: ZD/A\n"
           "SerialNumber: F2LXXXXXXX\n";
    // Array entries carry their index in the older style ("0: 1") and stand alone in the newer
    // ("1").
    if (style == Style::v130)
        out += "SupportedDeviceFamilies[2]: \n 0: 1\n 1: 2\n";
    else
        out += "SupportedDeviceFamilies[2]:\n  1\n  2\n";
    out += "TimeZone: Europe/Paris\n"
           "UniqueDeviceID: " + udid.toUtf8() + "\n"
           "WiFiAddress: aa:bb:cc:dd:ee:00\n";
    return out;
}

}
