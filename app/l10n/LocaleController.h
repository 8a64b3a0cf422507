#pragma once

#include "l10n/Catalog.h"

#include <QLocale>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace tw {
class ProcessServices;
}

namespace l10n {

// Holds the saved interface language ("" = follow the system), persists it as ui.locale and turns it
// into the effective locale, always one of the six supported ones.
class LocaleController : public QObject {
    Q_OBJECT
public:
    static LocaleController& instance();

    QString value() const { return _value; }

    // Reads ui.locale and sets the current catalog to the effective locale's. A language of the
    // screenshot run (ZQ_LANG) is used instead of the saved value; an empty one follows the system.
    void load(std::optional<QString> runLanguage = std::nullopt);
    // Writes ui.locale (flushed); the value follows every saved write of ui.locale, from here or
    // from elsewhere, with valueChanged only when it differs. False, with the value and the
    // language unchanged, when the choice could not be saved.
    [[nodiscard]] bool set(const QString& code);
    // The effective locale, computed afresh on every call.
    QLocale locale() const;

signals:
    void valueChanged(const QString& value);

private:
    friend class tw::ProcessServices;
    LocaleController();
    void follow(const QString& key, const QVariant& value, bool saved);
    // The system's preferred languages, asked afresh each time.
    using PreferredLocales = std::function<QStringList()>;
    // Forgets the value and the run's language and sets the French catalog, as at the start;
    // `preferred` stands for the system's preferred languages (empty: the system's own).
    void reset(PreferredLocales preferred);

    QString _value;
    std::optional<QString> _runLanguage;
    PreferredLocales _preferred;
};

}
