/*
 * Finds the copy of a command-line tool to run and decodes what such tools print. The lookup walks
 * the search folders in order, asks each copy it finds for its version by running it, and picks
 * the newest, with folder order settling ties. A copy whose version cannot be read counts as
 * version 0, so it stays a candidate but falls below the minimum. Nothing is remembered between
 * lookups, so each one costs a process per copy found.
 */
#include "device/ToolLocator.h"

#include "platform/ChildProcess.h"
#include "device/DeviceErrors.h"
#include "device/ToolTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace tw::device {

namespace {

struct Candidate {
    ToolVersion version;
    QString path;
};

QString joinVersion(const ToolVersion& version)
{
    QStringList parts;
    for (int part : version)
        parts << QString::number(part);
    return parts.join(u'.');
}

}

QString exeName(const QString& name)
{
#ifdef Q_OS_WIN
    return name + QStringLiteral(".exe");
#else
    return name;
#endif
}

QStringList searchDirs(const DeviceLinkContext& context)
{
    const QProcessEnvironment& env = context.environment;
    QStringList dirs;
    dirs << context.appDir << QDir(context.appDir).filePath(QStringLiteral("imdtools"));

    auto programFiles = [&](const QString& variable, const QString& windowsDefault) -> QString {
        const QString value = env.value(variable);
        if (!value.isEmpty())
            return value;
#ifdef Q_OS_WIN
        return windowsDefault;
#else
        // A Windows default would be a relative path here.
        Q_UNUSED(windowsDefault);
        return {};
#endif
    };
    const QString p = programFiles(QStringLiteral("ProgramFiles"), QStringLiteral("C:\\Program Files"));
    const QString x = programFiles(QStringLiteral("ProgramFiles(x86)"), QStringLiteral("C:\\Program Files (x86)"));
    const QString support = QStringLiteral("Common Files/Apple/Mobile Device Support");
    // Both libimobiledevice folders come before both Apple folders, so the two loops cannot be
    // merged without changing the search order.
    for (const QString& base : {p, x})
        if (!base.isEmpty())
            dirs << QDir(base).filePath(QStringLiteral("libimobiledevice"));
    for (const QString& base : {p, x})
        if (!base.isEmpty())
            dirs << QDir(base).filePath(support);

#ifndef Q_OS_WIN
    // Empty and relative entries would search the working folder.
    for (const QString& dir : env.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            dirs << dir;
#endif

    QStringList unique;
    for (const QString& dir : dirs) {
        const QString clean = QDir::cleanPath(dir);
        // Keeps the first of equal folders, so that a PATH entry repeating an earlier folder does
        // not get its copy probed twice.
        if (!clean.isEmpty() && !unique.contains(clean))
            unique << clean;
    }
    return unique;
}

ToolVersion parseVersion(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("(\\d+)\\.(\\d+)(?:\\.(\\d+))?"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return {0};
    ToolVersion version;
    for (int group = 1; group <= 3; ++group) {
        bool ok = false;
        const int value = m.captured(group).toInt(&ok);
        // A missing patch is captured as empty text, fails to convert and becomes 0: "1.4" gives
        // 1, 4, 0. A number too large for int becomes 0 too.
        version << (ok ? value : 0);
    }
    return version;
}

ToolVersion versionOf(const DeviceLinkContext& context, const QString& path)
{
    platform::ProcessRequest request;
    request.program = path;
    request.arguments = {QStringLiteral("-v")};
    request.environment = context.environment;
    request.timeoutMs = context.versionProbeTimeoutMs;
    const platform::ProcessResult run = platform::runProcess(request);
    // The exit code is not looked at, so a copy that prints its version and exits non-zero is
    // still read.
    if (!run.started || run.timedOut || run.crashed)
        return {0};
    return parseVersion(decodeToolOutput(run.out + run.err));
}

int cmpVersion(const ToolVersion& a, const ToolVersion& b)
{
    for (qsizetype i = 0; i < a.size() || i < b.size(); ++i) {
        const int x = i < a.size() ? a[i] : 0;
        const int y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x - y;
    }
    return 0;
}

QString tool(const DeviceLinkContext& context, const QString& name)
{
    const QString file = exeName(name);
    QList<Candidate> candidates;
    for (const QString& dir : searchDirs(context)) {
        const QString path = QDir(dir).filePath(file);
        if (QFileInfo(path).isFile())
            candidates.append({versionOf(context, path), path});
    }
    if (candidates.isEmpty())
        throw ToolError(toolNotFoundText(context.catalog, name));
    // With 1.3.0, 1.4.0 and 1.4.0 found in that order, the second copy comes first: the newest
    // wins, and the stable sort keeps folder order between equals.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return cmpVersion(a.version, b.version) > 0;
    });
    const Candidate& best = candidates.first();
    if (cmpVersion(best.version, kMinimumToolVersion) >= 0)
        return best.path;
    throw ToolError::tooOldCopy(toolTooOldText(context.catalog, joinVersion(best.version)));
}

QString decodeToolOutput(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes count as an error, so such output
    // also takes the local encoding.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLocal8Bit(bytes);
    return text;
}

}
