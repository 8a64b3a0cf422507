// Runs the test double of the maker's server for end-to-end runs (127.0.0.1 only): prints "port N",
// then one line per request received ("POST /api/event <body>"), and a line "violation <path>: <what>"
// for each departure from the request format.
//   http_double [--port N] [--silent]
#include "support/HttpDouble.h"
#include "ToolUsage.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    using tw::tools::Value;
    static const char usage[] = "usage: http_double [--port N] [--silent]\n"
                                "  --port N   port to listen on, 0 to 65535 (0, the default: any free port)\n"
                                "  --silent   accept requests, never answer\n";
    const QStringList args = tw::tools::argumentsOf(argc, argv);
    if (const auto stop = tw::tools::checkArguments(args, usage, {{"--port", Value::Whole}, {"--silent"}}))
        return *stop;
    bool number = false;
    const uint port = tw::tools::optionValue(args, "--port").value_or(QStringLiteral("0")).toUInt(&number);
    if (!number || port > 65535)
        return tw::tools::printUsage(usage, false);
    QCoreApplication app(argc, argv);

    tw::test::HttpDouble server(args.contains(QStringLiteral("--silent")), static_cast<quint16>(port));
    if (!server.isListening())
        return tw::tools::failed("http_double", QStringLiteral("cannot listen on port %1").arg(port));
    std::printf("port %u\n", static_cast<unsigned>(server.port()));
    std::fflush(stdout);
    server.onRequest([](const tw::test::HttpRequest& request) {
        std::printf("%s %s %s\n", request.method.constData(), request.path.constData(), request.body.constData());
        for (const QString& violation : request.violations)
            std::printf("violation %s: %s\n", request.path.constData(), qPrintable(violation));
        std::fflush(stdout);
    });
    return app.exec();
}
