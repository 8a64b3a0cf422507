/*
 * Runs the pairing tool for one device and sorts its answer into what the user must do next.
 */
#include "device/Pairing.h"

#include "device/ToolLocator.h"
#include "device/ToolRun.h"

namespace tw::device {

PairResult pairDevice(const DeviceLinkContext& context, const QString& udid)
{
    const QString path = tool(context, QStringLiteral("idevicepair"));
    const platform::ProcessResult run = runTool(context, path, {QStringLiteral("-u"), udid, QStringLiteral("pair")});
    requireStarted(run, path);
    PairResult result;
    result.output = decodeToolOutput(run.out + run.err).trimmed();
    // Both signs are needed: a zero exit without the word SUCCESS in the output still counts as
    // not paired.
    result.ok = run.exitCode == 0 && result.output.contains(u"SUCCESS");
    return result;
}

PairHint pairHint(const QString& output)
{
    const QString text = output.toLower();
    // Tested first, so a text that mentions both a dialog and a passcode gives Trust.
    if (text.contains(u"pending") || text.contains(u"dialog"))
        return PairHint::Trust;
    // Current releases say "a passcode is set"; older wording says "password".
    if (text.contains(u"password") || text.contains(u"passcode"))
        return PairHint::Unlock;
    return PairHint::Other;
}

}
