#pragma once

#include <QTranslator>

namespace l10n {

// Qt's own texts for its standard controls and dialogs, from the translations the platform ships
// (qtbase_<language>.qm; Portuguese as Brazilian). Texts that Qt 6 moved to another context but the
// shipped files still hold under the old one are found there too: the file dialog's "Folder" and
// "Drive" now come from QAbstractFileIconProvider, translated under QFileDialog.
class QtTranslations : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;

    // Loads the file for the interface language from the platform's translation folder, or from
    // folder when given; false when there is none.
    bool loadFor(const QString& languageCode, const QString& folder = QString());

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
};

}
