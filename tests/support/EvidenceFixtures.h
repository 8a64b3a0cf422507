#pragma once

#include "evidence/EvidenceSource.h"
#include "records/Records.h"

#include <QByteArray>
#include <QString>

#include <deque>

namespace tw::test {

// Message records and their explorer rows at stable addresses, for evidence sources.
struct EvidenceRows {
    std::deque<SmsRecord> sms;
    std::deque<WhatsappRecord> whatsapp;
    std::deque<report::MessageRow> rows;

    const report::MessageRow* addSms(const QString& datetime, const QString& text, bool sent = false,
                                     const QString& handle = QStringLiteral("+33612345678"));
    const report::MessageRow* addWhatsapp(const QString& datetime, const QString& text, bool sent = false);
};

// A PNG of the given size with the number drawn large in its middle (a stand-in screenshot).
QByteArray numberedPng(int number, int width = 800, int height = 1400);

}
