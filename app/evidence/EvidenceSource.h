#pragma once

#include "report/PreparedBackup.h"

#include <QString>

#include <vector>

namespace tw::report {
class ReportModel;
}

namespace tw::evidence {

// One conversation offered to the evidence builder: its category key ("sms" or "whatsapp"), its
// key, its title and all its messages, oldest first, unfiltered. The rows belong to the explorer's
// loaded backup; sources are compared by address.
struct EvidenceSource {
    QString kind;
    QString key;
    QString title;
    std::vector<const report::MessageRow*> messages;

    bool whatsapp() const { return kind == QLatin1String("whatsapp"); }
    // "kind|key", the text a preselection names a source by.
    QString preselectionKey() const { return kind + QLatin1Char('|') + key; }
    // "WhatsApp" or "SMS".
    QString sourceLabel() const { return whatsapp() ? QStringLiteral("WhatsApp") : QStringLiteral("SMS"); }
};

// Every SMS conversation that is not a group, then every WhatsApp conversation, each newest first.
std::vector<EvidenceSource> evidenceSources(report::ReportModel& model);

// The preselection: sources whose title equals `openTitle` ignoring case, and, when `titlePart` is
// given, sources whose title contains it ignoring case.
QStringList preselection(const std::vector<EvidenceSource>& sources, const std::optional<QString>& openTitle,
                         const std::optional<QString>& titlePart);

}
