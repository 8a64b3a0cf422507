/*
 * Checks that one ProcessServices::reset() hands its settings to the services for preferences,
 * server address, ffmpeg and language, and that a later reset drops what they, telemetry and the
 * backup keys have kept. All of this state belongs to the process, so each test begins with a
 * reset of its own. The values read before the first reset are the yardstick for a reset without
 * arguments.
 */
#include "services/ProcessServices.h"

#include "crypto/BackupCrypto.h"
#include "l10n/Catalog.h"
#include "l10n/LocaleController.h"
#include "media/MediaFiles.h"
#include "net/ServerAddress.h"
#include "platform/Preferences.h"
#include "telemetry/Telemetry.h"
#include "support/EncryptedBackup.h"
#include "support/FakeFfmpeg.h"
#include "support/HttpDouble.h"
#include "support/MediaTestKit.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace tw;
using namespace tw::test;
using l10n::LocaleController;

class TestProcessServices : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;
    // The program's own values, before any reset.
    QString _programPrefs;
    QString _programServer;
    media::MaybePath _programFfmpeg;

    QString path(const QString& name) const { return _dir.filePath(name); }

    // A picture only ffmpeg reads, so its display copy depends on the ffmpeg in use.
    QString tiff() const
    {
        // The content is no picture at all. The tests pass the format "tiff" themselves, so the
        // outcome rests on the ffmpeg setting.
        const QString file = path(QStringLiteral("backup/aa/aa01"));
        writeBytes(file, "not read here");
        return file;
    }

private slots:
    void initTestCase()
    {
        // Qt Test runs initTestCase before the test slots, so these are still the start values.
        // Read after a reset, they would only compare the reset with itself.
        _programPrefs = Preferences::filePath();
        _programServer = serverBase();
        _programFfmpeg = media::MediaFiles::ffmpeg();
    }

    void eachSettingReachesItsService()
    {
        FakeFfmpeg ff;
        ProcessServices::reset({.preferenceFile = path(QStringLiteral("mine.ini")),
                                .serverBase = QStringLiteral("http://127.0.0.1:9/"),
                                .ffmpeg = FfmpegChoice::at(ff.program()),
                                .preferredLocales = [] { return QStringList{QStringLiteral("it-IT")}; }});
        QCOMPARE(Preferences::filePath(), path(QStringLiteral("mine.ini")));
        QCOMPARE(serverBase(), QStringLiteral("http://127.0.0.1:9"));
        QCOMPARE(media::MediaFiles::ffmpeg(), media::MaybePath(ff.program()));
        // The language is chosen in load(), so it must follow the reset that supplies the
        // preferred locales; it-IT then gives "it".
        LocaleController::instance().load();
        QCOMPARE(l10n::tr().localeName(), QStringLiteral("it"));

        // ffmpeg had a path from the reset above, so an empty one here shows that none() replaces
        // a value already set.
        ProcessServices::reset({.ffmpeg = FfmpegChoice::none()});
        QCOMPARE(media::MediaFiles::ffmpeg(), media::MaybePath());
    }

    // Every service kept something; one reset puts them all back as the program starts them.
    void aResetForgetsWhatTheServicesKept()
    {
        HttpDouble server;
        ProcessServices::reset({.preferenceFile = path(QStringLiteral("kept.ini")),
                                .serverBase = server.baseUrl(),
                                .ffmpeg = FfmpegChoice::none(),
                                .preferredLocales = [] { return QStringList{QStringLiteral("it-IT")}; }});
        Telemetry::load(/*snapshotRun=*/false);
        Telemetry::sendOnce(QStringLiteral("key"), QStringLiteral("event"), {});
        // The post must arrive before telemetry is switched off. This count of 1 is also the base
        // for the 2 expected at the end.
        QTRY_COMPARE(server.requests().size(), 1);
        QVERIFY(Telemetry::setEnabled(false));
        // Three sources now hold three languages: "de" saved, "es" for the run and "it" from the
        // system. Whichever one outlived the reset could be told by its code.
        QVERIFY(LocaleController::instance().set(QStringLiteral("de")));
        LocaleController::instance().load(QStringLiteral("es"));
        QCOMPARE(l10n::tr().localeName(), QStringLiteral("es"));
        const QString picture = tiff();
        // With no ffmpeg the answer is an empty path. The same picture is asked for again below,
        // where a kept answer would show.
        QCOMPARE(await(media::MediaFiles::displayable(picture, QStringLiteral("tiff"))), media::MaybePath());
        const QString encrypted = path(QStringLiteral("encrypted"));
        EncryptedBackupBuilder builder;
        builder.addFile(QStringLiteral("HomeDomain"), QStringLiteral("Library/x"), "x");
        builder.write(encrypted);
        // The result of unlock() is not looked at here; the keys found on the next line prove that
        // it worked.
        await(BackupCrypto::unlock(encrypted, QStringLiteral("test1234")));
        QVERIFY(BackupCrypto::keysFor(encrypted));

        ProcessServices::reset();
        QCOMPARE(Preferences::filePath(), _programPrefs);
        QCOMPARE(serverBase(), _programServer);
        QVERIFY(Telemetry::enabled());
        QCOMPARE(LocaleController::instance().value(), QString());
        // No load() has run since the reset, so this is the text language in place before one is
        // loaded.
        QCOMPARE(l10n::tr().localeName(), QStringLiteral("fr"));
        // Neither the saved, the run's nor the stand-in system's language (the tests run in the C locale).
        const QString effective = l10n::languageCode(LocaleController::instance().locale());
        QVERIFY2(effective != QLatin1String("de") && effective != QLatin1String("es") && effective != QLatin1String("it"),
                 qPrintable(effective));
        QCOMPARE(media::MediaFiles::ffmpeg(), _programFfmpeg);
        QVERIFY(!BackupCrypto::keysFor(encrypted));

        // The once-key is free again, and a new ffmpeg gives a new answer for the same picture.
        FakeFfmpeg ff;
        // The server double is the same one, so its request count goes on from 1.
        ProcessServices::reset({.serverBase = server.baseUrl(), .ffmpeg = FfmpegChoice::at(ff.program())});
        Telemetry::sendOnce(QStringLiteral("key"), QStringLiteral("event"), {});
        QTRY_COMPARE(server.requests().size(), 2);
        QTRY_COMPARE(Telemetry::pendingPosts(), 0);
        QVERIFY(await(media::MediaFiles::displayable(picture, QStringLiteral("tiff"))));
        // One call shows that the picture was converted by the new ffmpeg and not answered from
        // before.
        QCOMPARE(ff.calls().size(), 1);
        // The server double and the fake ffmpeg end with this function, so the services must stop
        // pointing at them.
        ProcessServices::reset();
    }
};

QTEST_GUILESS_MAIN(TestProcessServices)
#include "tst_process_services.moc"
