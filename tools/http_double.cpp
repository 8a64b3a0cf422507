// Runs the test double of the maker's server for end-to-end runs: prints "port N", then one line per
// request received ("POST /api/event <body>").
//   http_double [--port N] [--silent]
#include "../tests/support/HttpDouble.h"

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
        std::fflush(stdout);
    });
    return app.exec();
}
