/*
 * Collects the one-to-one conversations of the report model and picks by title those that start
 * out chosen. Sources point at the model's rows instead of copying them, so they are usable only
 * while those rows stay loaded.
 */
#include "evidence/EvidenceSource.h"

#include "report/ReportModel.h"

namespace tw::evidence {

std::vector<EvidenceSource> evidenceSources(report::ReportModel& model)
{
    std::vector<EvidenceSource> sources;
    for (const Category category : {Category::Sms, Category::Whatsapp}) {
        for (const report::Convo& c : model.allConvos(category)) {
            if (c.isGroup)
                continue;
            EvidenceSource s{categoryKey(category), c.key, c.title, {}};
            s.messages.reserve(size_t(c.size()));
            for (qsizetype i = 0; i < c.size(); ++i)
                s.messages.push_back(&c.row(i));
            sources.push_back(std::move(s));
        }
    }
    return sources;
}

QStringList preselection(const std::vector<EvidenceSource>& sources, const std::optional<QString>& openTitle,
                         const std::optional<QString>& titlePart)
{
    QStringList keys;
    for (const EvidenceSource& s : sources) {
        const QString title = s.title.toLower();
        // Either test is enough, and a source matching both is added once. A titlePart that is
        // present but empty matches every title.
        if ((openTitle && title == openTitle->toLower()) || (titlePart && title.contains(titlePart->toLower())))
            keys.append(s.preselectionKey());
    }
    return keys;
}

}
