// libFuzzer target: the reading of the server's replies. The first two bytes give the status
// (big-endian), the rest is the body. Every input gives an answer or an error code, never both, and
// never a crash, whatever the body's depth, encoding or shape.
#include "assistant/AiExchange.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    tw::net::PostReply reply;
    reply.status = (int(data[0]) << 8 | int(data[1])) % 1000;
    reply.body = QByteArray(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const QList<QPair<QString, QString>> aliases{{QStringLiteral("Personne A1"), QStringLiteral("Marie Dupont")},
                                                 {QStringLiteral("Personne A"), QStringLiteral("Marie")}};

    const tw::assistant::AiAnswer answer = tw::assistant::answerFromReply(reply, aliases);
    if (answer.text.has_value() == answer.error.has_value())
        std::abort();
    if (answer.text && reply.status != 200)
        std::abort();

    const tw::assistant::EvidenceAnswer evidence = tw::assistant::evidenceFromReply(reply, aliases);
    if (evidence.items.has_value() == evidence.info.error.has_value() || evidence.info.text)
        std::abort();
    if (evidence.items)
        for (const tw::assistant::EvidenceItem& item : *evidence.items)
            if (item.keep != (item.force >= 3))
                std::abort();
    return 0;
}
