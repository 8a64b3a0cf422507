/*
 * Runs make-fuzz-seeds into a temporary folder and checks that each target listed by tools/fuzz
 * has a filled corpus folder. The server_reply seeds are then turned into replies by replyOf() and
 * given to the assistant's own parsers, which must read them as an answer, evidence items or
 * errors.
 */
#include "assistant/AiExchange.h"

#include <QtTest>

#include <optional>

namespace {

// The optional keeps a failed run apart from one that succeeds and prints nothing.
std::optional<QString> run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The reply a server_reply seed stands for: two status bytes, then the body.
tw::net::PostReply replyOf(const QByteArray& seed)
{
    tw::net::PostReply reply;
    // The high byte comes first: 0x01 0x90 gives 1 * 256 + 144 = 400. Without quint8 a byte from
    // 0x80 up could turn negative. A seed of under two bytes gives status 0 and an empty body.
    reply.status = seed.size() < 2 ? 0 : (int(quint8(seed[0])) << 8 | int(quint8(seed[1])));
    reply.body = seed.mid(2);
    return reply;
}

}

// Every fuzz target starts from seeds; the reply target's are replies the program reads as an answer,
// as evidence items and as errors.
class TestFuzzSeeds : public QObject {
    Q_OBJECT
private slots:
    void everyTargetHasSeeds()
    {
        QTemporaryDir out;
        QVERIFY(run(QStringLiteral(TW_BINARY_DIR "/tools/make-fuzz-seeds"), {out.path()}));
        // A failed listing becomes an empty list, which the check for server_reply rejects;
        // otherwise the loop below would pass without testing a target.
        const QStringList targets = run(QStringLiteral(TW_SOURCE_DIR "/tools/fuzz"), {QStringLiteral("--list")})
                                        .value_or(QString())
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(targets.contains(QStringLiteral("server_reply")));
        for (const QString& target : targets)
            QVERIFY2(!QDir(out.filePath(QStringLiteral("corpus_") + target)).isEmpty(), qPrintable(target));

        const QString replies = out.filePath(QStringLiteral("corpus_server_reply/"));
        const tw::assistant::AiAnswer ask = tw::assistant::answerFromReply(replyOf(readAll(replies + "ask")), {});
        QVERIFY(ask.text && ask.text->contains(QStringLiteral("[#")));
        const tw::assistant::EvidenceAnswer evidence =
            tw::assistant::evidenceFromReply(replyOf(readAll(replies + "evidence")), {});
        QVERIFY(evidence.items && !evidence.items->empty());
        for (const char* name : {"not-found", "too-long", "refused"})
            QVERIFY2(tw::assistant::answerFromReply(replyOf(readAll(replies + name)), {}).error, name);
    }
};

QTEST_GUILESS_MAIN(TestFuzzSeeds)
#include "tst_fuzz_seeds.moc"
