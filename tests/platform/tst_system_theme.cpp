/*
 * Checks that SystemTheme reads the desktop portal's colour scheme, follows its changes and falls
 * back to the palette. initTestCase starts a separate session bus, puts its address in the
 * environment and registers a fake portal from a second thread; the tests then set the portal's
 * value or emit its signal. The address has to be in place before the process first opens its
 * session bus, because Qt keeps that connection.
 */
#include "platform/SystemTheme.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

namespace {

// A desktop portal that answers the appearance setting from its own thread, as a separate service would.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Atomic because the test's thread sets it while the portal's thread answers calls. The tests
    // use 1 for dark, 2 for light and 0 for no preference.
    std::atomic<uint> scheme{0};

public slots:
    QDBusVariant Read(const QString& ns, const QString& key)
    {
        // The value is wrapped twice: the reply is a variant that itself holds a variant with the
        // number.
        if (ns == u"org.freedesktop.appearance" && key == u"color-scheme")
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme.load()))));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(QString()))));
    }

signals:
    void SettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);
};

// Runs the portal's connection and object on a thread of their own, so a blocking call answers.
class PortalThread : public QThread {
public:
    explicit PortalThread(QString address) : _address(std::move(address)) {}
    // Points to a local object of run(), so it is valid only from the release of `ready` until the
    // event loop ends.
    FakePortal* portal = nullptr;
    QSemaphore ready;
    bool ok = false;

protected:
    void run() override
    {
        {
            QDBusConnection service = QDBusConnection::connectToBus(_address, QStringLiteral("portal"));
            // Created inside run() so that it belongs to this thread, whose event loop delivers
            // the calls to it.
            FakePortal object;
            portal = &object;
            ok = service.isConnected() &&
                 service.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &object,
                                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
                 service.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
            // Released even when registering failed, so that the waiting test goes on and sees
            // `ok` as false instead of hanging.
            ready.release();
            exec();
            service.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
            portal = nullptr;
        }
        // Comes after the inner block so that the local connection object is gone before its name
        // is given up.
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }

private:
    QString _address;
};

}

class TestSystemTheme : public QObject {
    Q_OBJECT
private:
    QProcess _bus;
    std::unique_ptr<PortalThread> _thread;
    FakePortal* _portal = nullptr;

private slots:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        // --nofork keeps the daemon as this QProcess's own child, so that kill() reaches it; the
        // address arrives on its standard output.
        _bus.start(daemon, {"--session", "--nofork", "--print-address"});
        QVERIFY(_bus.waitForReadyRead(5000));
        const QByteArray address = _bus.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        _thread = std::make_unique<PortalThread>(QString::fromUtf8(address));
        _thread->start();
        _thread->ready.acquire();
        QVERIFY(_thread->ok);
        _portal = _thread->portal;
    }

    void cleanupTestCase()
    {
        // Null when a missing daemon ended initTestCase early. The thread stops before the bus
        // does, so it can still unregister its object.
        if (_thread) {
            _thread->quit();
            _thread->wait();
        }
        _bus.kill();
        _bus.waitForFinished();
    }

    void readsAndFollowsThePortalSetting()
    {
        _portal->scheme = 1;
        auto theme = tw::SystemTheme::create();
        QVERIFY(theme->isDark());

        QSignalSpy changed(theme.get(), &tw::SystemTheme::changed);
        // The portal lives on another thread, so the call is queued there and returns at once;
        // that is why the result is awaited with QTRY_COMPARE.
        QMetaObject::invokeMethod(_portal, [this] {
            emit _portal->SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                         QDBusVariant(QVariant::fromValue(2u)));
        });
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(changed.constFirst().constFirst().toBool(), false);
        QVERIFY(!theme->isDark());

        // Other settings leave the theme alone.
        QMetaObject::invokeMethod(_portal, [this] {
            emit _portal->SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"),
                                         QDBusVariant(QVariant::fromValue(1u)));
        });
        // A signal that must not come can only be waited for: after 200 ms the count has to be the
        // earlier 1.
        QTest::qWait(200);
        QCOMPARE(changed.size(), 1);
    }

    void noPreferenceFallsBackToThePalette()
    {
        _portal->scheme = 0;
        auto theme = tw::SystemTheme::create();
        QCOMPARE(theme->isDark(), tw::paletteLooksDark());
    }
};

QTEST_GUILESS_MAIN(TestSystemTheme)
#include "tst_system_theme.moc"
