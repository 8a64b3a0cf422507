/*
 * Picks and loads Qt's translation file for one language, then answers Qt's text lookups from it,
 * with a second context to try for file icon texts.
 */
#include "l10n/QtTranslations.h"

#include <QLibraryInfo>

#include <cstring>

namespace l10n {

bool QtTranslations::loadFor(const QString& languageCode, const QString& folder)
{
    const QString name = languageCode == QStringLiteral("pt") ? QStringLiteral("qtbase_pt_BR")
                                                              : QStringLiteral("qtbase_") + languageCode;
    return load(name, folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder);
}

QString QtTranslations::translate(const char* context, const char* sourceText, const char* disambiguation,
                                  int n) const
{
    QString text = QTranslator::translate(context, sourceText, disambiguation, n);
    // Only an empty result goes on, so a file that holds the text under the new context wins; the
    // null test protects strcmp.
    if (text.isEmpty() && context && std::strcmp(context, "QAbstractFileIconProvider") == 0) {
        text = QTranslator::translate("QFileDialog", sourceText, disambiguation, n);
        if (text.isEmpty())
            text = QTranslator::translate("QFileDialog", sourceText, nullptr, n);
    }
    return text;
}

}
