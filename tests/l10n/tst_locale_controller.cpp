/*
 * Checks how the interface language follows from the saved code, the system's preference list and
 * the snapshot settings, and how a new choice is stored and announced. The tests share the single
 * LocaleController instance, so they first point ProcessServices at a preference file in the
 * temporary folder, and where the effective language matters they call load() afterwards. The file
 * is also written and read directly through QSettings, which checks the stored state independently
 * of the controller.
 */
#include "l10n/LocaleController.h"
#include "platform/Preferences.h"
#include "platform/SnapshotSettings.h"
#include "services/ProcessServices.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using l10n::LocaleController;

class TestLocaleController : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

    QString prefsFile() const { return _dir.filePath(u"prefs.ini"_qs); }

    // "<absent>" removes the entry, which is a different state from a stored empty text. The
    // change reaches the file at the latest when the local QSettings is destroyed on return.
    void save(const QString& code)
    {
        QSettings s(prefsFile(), QSettings::IniFormat);
        if (code == u"<absent>")
            s.remove(u"ui.locale"_qs);
        else
            s.setValue(u"ui.locale"_qs, code);
    }

private slots:
    // Qt Test calls this before each test function and each data row, so no saved code carries
    // over.
    void init()
    {
        QFile::remove(prefsFile());
        tw::ProcessServices::reset({.preferenceFile = prefsFile()});
    }

    void effectiveLocale_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QString>("snapshot"); // "<unset>" or a value
        QTest::addColumn<QString>("zqLang");   // "<unset>" or a value
        QTest::addColumn<QString>("expected");
        // A marker is needed because an empty variable and a missing one lead to different results
        // below.
        const QString unset = u"<unset>"_qs;
        QTest::newRow("saved it beats system") << u"it"_qs << QStringList{u"fr-FR"_qs} << unset << unset << u"it"_qs;
        // Dutch is not supported, so the next entry decides: fr-CA gives fr, and en-US is not
        // reached.
        QTest::newRow("first supported preference")
            << u""_qs << QStringList{u"nl-NL"_qs, u"fr-CA"_qs, u"en-US"_qs} << unset << unset << u"fr"_qs;
        QTest::newRow("no supported preference") << u""_qs << QStringList{u"nl"_qs, u"ru"_qs} << unset << unset << u"en"_qs;
        QTest::newRow("portuguese of portugal") << u""_qs << QStringList{u"pt-PT"_qs} << unset << unset << u"pt"_qs;
        // A saved but unknown code leads to English; the system's French is not consulted.
        QTest::newRow("unknown saved code") << u"xx"_qs << QStringList{u"fr-FR"_qs} << unset << unset << u"en"_qs;
        QTest::newRow("never saved") << u"<absent>"_qs << QStringList{u"de-AT"_qs} << unset << unset << u"de"_qs;
        QTest::newRow("snapshot language wins") << u"fr"_qs << QStringList{u"it"_qs} << u"/tmp/x.png"_qs << u"de"_qs << u"de"_qs;
        // The empty language hands the choice to the system's Italian, passing over the saved
        // French.
        QTest::newRow("snapshot empty language is automatic")
            << u"fr"_qs << QStringList{u"it"_qs} << u"/tmp/x.png"_qs << u""_qs << u"it"_qs;
        // The presence of ZQ_SNAPSHOT turns snapshot mode on, not its value.
        QTest::newRow("empty snapshot variable still counts")
            << u"fr"_qs << QStringList{u"it"_qs} << u""_qs << u"es"_qs << u"es"_qs;
        QTest::newRow("snapshot without language") << u"fr"_qs << QStringList{u"it"_qs} << u"/tmp/x.png"_qs << unset << u"fr"_qs;
        QTest::newRow("language outside snapshot mode") << u"fr"_qs << QStringList{u"it"_qs} << unset << u"de"_qs << u"fr"_qs;
    }

    void effectiveLocale()
    {
        QFETCH(QString, saved);
        QFETCH(QStringList, system);
        QFETCH(QString, snapshot);
        QFETCH(QString, zqLang);
        QFETCH(QString, expected);
        save(saved);
        // Starts out empty, so variables set on the machine running the test have no influence.
        QProcessEnvironment env;
        if (snapshot != u"<unset>")
            env.insert(u"ZQ_SNAPSHOT"_qs, snapshot);
        if (zqLang != u"<unset>")
            env.insert(u"ZQ_LANG"_qs, zqLang);
        // The list is captured by value because the services keep the function after this row's
        // variables are gone.
        tw::ProcessServices::reset({.preferenceFile = prefsFile(), .preferredLocales = [system] { return system; }});
        auto& controller = LocaleController::instance();
        controller.load(tw::SnapshotSettings(env).snapshotLang());
        QCOMPARE(l10n::languageCode(controller.locale()), expected);
        QCOMPARE(l10n::tr().localeName(), expected);
        // value() keeps the saved text even when another language is in effect: "xx" stays "xx"
        // while the locale is en.
        QCOMPARE(controller.value(), saved == u"<absent>" ? QString() : saved);
    }

    void setWritesBeforeNotifyingAndOnlyOnChange()
    {
        tw::ProcessServices::reset({.preferenceFile = prefsFile(), .preferredLocales = [] { return QStringList{u"en-US"_qs}; }});
        auto& controller = LocaleController::instance();
        controller.load();
        QString storedWhenNotified;
        // Reads the file from inside the notification. If the signal came before the write, the
        // stored text would not yet be "de".
        connect(&controller, &LocaleController::valueChanged, this, [&] {
            storedWhenNotified = QSettings(prefsFile(), QSettings::IniFormat).value(u"ui.locale"_qs).toString();
        });
        QSignalSpy spy(&controller, &LocaleController::valueChanged);
        QVERIFY(controller.set(u"de"_qs));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(storedWhenNotified, u"de"_qs);

        // Same value again: written again, nobody notified.
        save(u"<absent>"_qs);
        // The entry was just removed from the file, so finding "de" again proves that this call
        // wrote it.
        QVERIFY(controller.set(u"de"_qs));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(QSettings(prefsFile(), QSettings::IniFormat).value(u"ui.locale"_qs).toString(), u"de"_qs);
        QCOMPARE(l10n::languageCode(controller.locale()), u"de"_qs);
        // The controller outlives this function, and the connected lambda refers to a local
        // variable; a later signal would write to it after its end.
        disconnect(&controller, nullptr, this, nullptr);
    }

    void setFailsWhenTheStoreCannotBeWritten()
    {
        // A folder where the file should be: the write cannot succeed, even for root.
        const QString blocked = _dir.filePath(u"blocked.ini"_qs);
        QVERIFY(QDir().mkpath(blocked));
        tw::ProcessServices::reset({.preferenceFile = blocked});
        QVERIFY(!LocaleController::instance().set(u"it"_qs));
        // The refused "it" must not remain as the current value.
        QCOMPARE(LocaleController::instance().value(), QString());
    }
};

QTEST_GUILESS_MAIN(TestLocaleController)
#include "tst_locale_controller.moc"
