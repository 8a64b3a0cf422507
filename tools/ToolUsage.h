#pragma once

// The command-line tools' usage text: asked for with -h or --help, it goes to standard output with
// exit code 0; after a command line the tool does not take, to standard error with exit code 2.

#include <QStringList>

#include <cstdio>

namespace tw::tools {

inline bool asksForHelp(const QStringList& args)
{
    return args.contains(QStringLiteral("-h")) || args.contains(QStringLiteral("--help"));
}

inline int printUsage(const char* text, bool asked)
{
    std::fputs(text, asked ? stdout : stderr);
    return asked ? 0 : 2;
}

// An argument that begins with "-" is an option, never a folder or a device id.
inline bool isOption(const QString& arg)
{
    return arg.startsWith(QLatin1Char('-'));
}

}
