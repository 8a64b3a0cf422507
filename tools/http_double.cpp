// Runs the test double of the maker's server for end-to-end runs (127.0.0.1 only): prints "port N",
// then one line per request received ("POST /api/event <body>"), and a line "violation <path>: <what>"
// for each departure from the request format.
//   http_double [--port N] [--silent]
#include "support/HttpDouble.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption silentOption(QStringLiteral("silent"), QStringLiteral("Accept requests, never answer."));
    parser.addOption(portOption);
    parser.addOption(silentOption);
    parser.process(app);

    tw::test::HttpDouble server(parser.isSet(silentOption), static_cast<quint16>(parser.value(portOption).toUInt()));
    if (!server.isListening()) {
        std::fprintf(stderr, "http_double: cannot listen\n");
        return 1;
    }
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
