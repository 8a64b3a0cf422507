// A command-line face of the device link for tests and manual checks. Passwords are read from
// standard input, never from the command line.
#include "backup/BackupLibrary.h"
#include "device/BackupRuns.h"
#include "device/DeviceDetails.h"
#include "device/DeviceErrors.h"
#include "device/DeviceLinkContext.h"
#include "device/DeviceScan.h"
#include "device/Pairing.h"
#include "jobs/RestoreRule.h"

#include "l10n/LocaleController.h"

#include "ToolUsage.h"

#include <QCoreApplication>
#include <QTextStream>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>

using json = nlohmann::ordered_json;
using namespace tw::device;

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// An absent value becomes JSON null rather than a missing key, so readers of the output can count
// on the key being there.
json optionalText(const std::optional<QString>& text)
{
    return text ? json(utf8(*text)) : json(nullptr);
}

json deviceJson(const DeviceMap& d)
{
    json storage = json::object();
    // Unknown storage prints as an empty object, not null. A free size that alone is unknown is
    // left out, so total and used can appear without it.
    if (d.storage) {
        storage["total"] = d.storage->total;
        storage["used"] = d.storage->used;
        if (d.storage->free)
            storage["free"] = *d.storage->free;
    }
    return json{{"name", utf8(d.name)},
                {"ios", utf8(d.ios)},
                {"udid", utf8(d.udid)},
                {"storage", storage},
                {"encrypts", d.encrypts ? json(*d.encrypts) : json(nullptr)}};
}

json scanJson(const DeviceScan& s)
{
    json devices = json::array();
    for (const DeviceMap& d : s.devices)
        devices.push_back(deviceJson(d));
    return json{{"devices", devices},
                {"problemTitle", optionalText(s.problemTitle)},
                {"problemDetail", optionalText(s.problemDetail)},
                {"toolMissing", s.toolMissing},
                {"appleMissing", s.appleMissing},
                {"pairUdid", optionalText(s.pairUdid)}};
}

json detailsJson(const DeviceDetails& details)
{
    json out = json::object();
    // Each section pairs a key with a pointer to its rows. The ordered JSON type keeps the order
    // in which sections and rows are added. If two rows of a section share a label, the later
    // value replaces the earlier one.
    for (const auto& [key, rows] : details.sections()) {
        json section = json::object();
        for (const DetailRow& row : *rows)
            section[utf8(row.label)] = utf8(row.value);
        out[utf8(key)] = section;
    }
    return out;
}

QString readPassword()
{
    // The stream reads ahead into its own buffer, which is lost on return, so a second call in the
    // same run could miss input. Each command therefore calls this at most once. At end of input
    // the result is a null string.
    QTextStream in(stdin);
    return in.readLine();
}

void printProgress(int p)
{
    std::printf("%d\n", p);
    // Without the flush, a program reading through a pipe would get the percentages in one late
    // block.
    std::fflush(stdout);
}

int usage(bool asked = false)
{
    return tw::tools::printUsage("usage: device-probe scan\n"
                                 "       device-probe details UDID\n"
                                 "       device-probe backup UDID DIR [--encrypt]   (password on standard input)\n"
                                 "       device-probe restore UDID DIR              (password on standard input if encrypted)\n"
                                 "       device-probe encryption-off UDID           (password on standard input)\n"
                                 "       device-probe pair UDID\n",
                                 asked);
}

// Returns the exit code of the process. A tw::Error thrown by a device call is not handled here
// but passes up to main.
int run(const QStringList& args)
{
    if (tw::tools::asksForHelp(args))
        return usage(true);
    // The device id and the folder: an argument that begins with "-" would reach the tools as an option.
    const qsizetype positional = args.value(0) == u"backup" && args.size() == 4 ? 3 : args.size();
    // Index 0 is the command itself. For "backup U D --encrypt" the bound is 3, so only U and D
    // are checked; "backup U --encrypt" has three arguments, so the option in the folder's place
    // is refused.
    for (qsizetype i = 1; i < positional; ++i)
        if (tw::tools::isOption(args[i]))
            return usage();
    const DeviceLinkContext context = DeviceLinkContext::current();
    const QString command = args.value(0);
    if (command == u"scan" && args.size() == 1) {
        std::cout << scanJson(scanDevices(context)).dump(2) << "\n";
        return 0;
    }
    if (command == u"details" && args.size() == 2) {
        std::cout << detailsJson(deviceDetails(context, args[1])).dump(2) << "\n";
        return 0;
    }
    if (command == u"backup" && (args.size() == 3 || (args.size() == 4 && args[3] == u"--encrypt"))) {
        const std::optional<QString> password = args.size() == 4 ? std::optional(readPassword()) : std::nullopt;
        // The folder goes before the device id here, the reverse of the command line.
        const QString folder = createBackup(context, args[2], std::nullopt, password, printProgress, args[1]);
        std::cout << "ok " << utf8(folder) << "\n";
        return 0;
    }
    if (command == u"restore" && args.size() == 3) {
        // Checked before the password is read, so a refused folder ends the run without waiting
        // for input.
        if (const auto refusal = tw::restoreRefusal(args[2])) {
            std::cerr << utf8(*refusal) << "\n";
            return 1;
        }
        // An unencrypted backup passes no password at all, and standard input is left unread.
        const std::optional<QString> password = tw::isEncryptedBackup(args[2]) ? std::optional(readPassword()) : std::nullopt;
        restoreBackup(context, args[2], args[1], printProgress, password);
        std::cout << "ok\n";
        return 0;
    }
    if (command == u"encryption-off" && args.size() == 2) {
        const EncryptionOffResult result = disableBackupEncryptionDetailed(context, args[1], readPassword());
        std::cout << (result.ok ? "ok" : "failed " + utf8(result.reason.value_or(QString()))) << "\n";
        return result.ok ? 0 : 1;
    }
    if (command == u"pair" && args.size() == 2) {
        const PairResult result = pairDevice(context, args[1]);
        // The tool's output follows on its own line whether pairing worked or not.
        std::cout << (result.ok ? "ok" : "failed") << "\n" << utf8(result.output) << "\n";
        return result.ok ? 0 : 1;
    }
    return usage();
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Catalog texts of the errors in the window's language: the saved one, else the system's.
    l10n::LocaleController::instance().load();
    QStringList args = QCoreApplication::arguments();
    // Drops the program name, so that args[0] is the command and args[1] the device id.
    args.removeFirst();
    try {
        return run(args);
    } catch (const tw::Error& e) {
        // Errors go to standard error, apart from any progress already printed to standard output.
        std::cerr << "error " << utf8(e.name()) << ": " << utf8(e.text()) << "\n";
        return 1;
    }
}
