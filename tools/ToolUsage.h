#pragma once

// The command-line tools' and benchmarks' usage text: asked for with -h or --help, it goes to
// standard output with exit code 0; after a command line the program does not take, to standard
// error with exit code 2. A failure after that is one line "program: text (detail)", exit code 1.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <initializer_list>
#include <optional>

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

// What follows an option on the command line.
enum class Value {
    None,      // a switch
    Text,      // any word
    Whole,     // 0, 1, 2…
    Real,      // 0.5, 48…
    Size,      // 1280x800
    WholeList, // 1000,10000
};

struct Option {
    const char* name;
    Value value = Value::None;
};

inline bool valueFits(const QString& text, Value kind)
{
    static const QRegularExpression whole(QStringLiteral("^\\d{1,18}$"));
    static const QRegularExpression size(QStringLiteral("^\\d{1,6}x\\d{1,6}$"));
    static const QRegularExpression list(QStringLiteral("^\\d{1,18}(,\\d{1,18})*$"));
    bool ok = false;
    switch (kind) {
    case Value::None:
        return true;
    case Value::Text:
        return !text.isEmpty() && !isOption(text);
    case Value::Whole:
        return whole.match(text).hasMatch();
    case Value::Real:
        return text.toDouble(&ok) >= 0 && ok;
    case Value::Size:
        return size.match(text).hasMatch();
    case Value::WholeList:
        return list.match(text).hasMatch();
    }
    return false;
}

// Checks a command line (the program's name left out) against the options the program takes and
// the number of plain arguments it allows. Returns the exit code when the program is to stop at
// once (the usage printed), nothing when the line is good.
inline std::optional<int> checkArguments(const QStringList& args, const char* usage,
                                         std::initializer_list<Option> options, int plainAllowed = 0)
{
    if (asksForHelp(args))
        return printUsage(usage, true);
    int plain = 0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!isOption(a)) {
            if (++plain > plainAllowed)
                return printUsage(usage, false);
            continue;
        }
        // "--name=value" as "--name value".
        const qsizetype eq = a.startsWith(QLatin1String("--")) ? a.indexOf(QLatin1Char('=')) : -1;
        const QString name = eq < 0 ? a : a.left(eq);
        const Option* known = nullptr;
        for (const Option& o : options)
            if (name == QLatin1String(o.name))
                known = &o;
        if (!known || (eq >= 0 && known->value == Value::None))
            return printUsage(usage, false);
        if (eq >= 0 ? !valueFits(a.mid(eq + 1), known->value)
                    : known->value != Value::None && (++i >= args.size() || !valueFits(args[i], known->value)))
            return printUsage(usage, false);
    }
    return std::nullopt;
}

// The value of the last "--name value" or "--name=value" of a checked command line.
inline std::optional<QString> optionValue(const QStringList& args, const char* name)
{
    std::optional<QString> value;
    const QString prefix = QLatin1String(name) + QLatin1Char('=');
    for (qsizetype i = 0; i < args.size(); ++i)
        if (args[i] == QLatin1String(name) && i + 1 < args.size())
            value = args[++i];
        else if (args[i].startsWith(prefix))
            value = args[i].mid(prefix.size());
    return value;
}

inline QStringList argumentsOf(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

// A failure once the command line was taken: "program: text (detail)" on standard error; exit code 1.
inline int failed(const char* program, const QString& text, const QString& detail = {})
{
    // A text that already names its file or folder is not followed by it again.
    const QString line = detail.isEmpty() || text.contains(detail) ? text : text + QStringLiteral(" (") + detail + QLatin1Char(')');
    std::fprintf(stderr, "%s: %s\n", program, line.toUtf8().constData());
    return 1;
}

}
