// libFuzzer target: an evidence selection file, matched against a few messages, gives a result or
// none, and its summary is written.
#include "evidence/EvidenceSelection.h"
#include "evidence/EvidenceSource.h"
#include "report/PreparedBackup.h"

namespace {

// byNumber holds pointers to sms, whatsapp and the rows inside data, so all of them must stay in
// place for as long as the picks are used.
struct Messages {
    std::unique_ptr<tw::report::PreparedBackup> data;
    tw::evidence::EvidenceSource sms{QStringLiteral("sms"), QStringLiteral("+33612345678"), QStringLiteral("Élise"), {}};
    tw::evidence::EvidenceSource whatsapp{QStringLiteral("whatsapp"), QStringLiteral("Paul"), QStringLiteral("Paul"), {}};
    std::map<int, tw::evidence::EvidencePick> byNumber;

    Messages()
    {
        tw::BackupResult r;
        for (int i = 0; i < 4; ++i) {
            tw::SmsRecord m;
            // One arg call fills both places: i = 0 gives 2024-03-01 10:01:00 and i = 3 gives
            // 2024-03-04 10:04:00.
            m.datetime = QStringLiteral("2024-03-0%1 10:0%1:00").arg(i + 1);
            m.contact = m.handle = sms.key;
            m.text = QStringLiteral("Rendez-vous %1 à la gare").arg(i);
            r.sms.push_back(m);
        }
        tw::WhatsappRecord w;
        // Same time as the first SMS, so the time alone does not tell these two messages apart.
        w.datetime = QStringLiteral("2024-03-01 10:01:00");
        w.chat = whatsapp.key;
        w.text = QStringLiteral("Ça marche");
        r.whatsapp.push_back(w);
        data = tw::report::prepareBackup(std::move(r));
        // Numbering starts at 1 and runs on from the SMS rows into the WhatsApp rows.
        int n = 1;
        for (const tw::report::MessageRow& row : data->sms.rows)
            byNumber[n++] = {&sms, &row};
        for (const tw::report::MessageRow& row : data->whatsapp.rows)
            byNumber[n++] = {&whatsapp, &row};
    }
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and only read afterwards, so later inputs skip the preparation.
    static const Messages messages;
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto result = tw::evidence::matchSelection(file, messages.byNumber))
        (void)tw::evidence::selectionSummaryJson(*result).size();
    return 0;
}
