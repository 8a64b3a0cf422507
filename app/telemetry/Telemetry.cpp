/*
 * Builds small JSON usage events and posts them without waiting for the outcome. Events from
 * launch and sendOnce pass through send, which drops them when the switch is off or in a snapshot
 * run; post drops them when there is no server address. One State holds the switch, the used keys,
 * the limits and the count of open posts, without a lock. load brings the saved switch into it, so
 * it belongs before launch.
 */
#include "telemetry/Telemetry.h"

#include "net/JsonText.h"
#include "net/ServerPost.h"
#include "platform/Log.h"
#include "platform/PreferenceWrites.h"
#include "platform/Preferences.h"
#include "platform/SystemLocale.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>

#include <cmath>

namespace tw {

namespace {

struct State {
    bool enabled = true;
    bool snapshotRun = false;
    QSet<QString> once;
    int pending = 0;
    std::chrono::milliseconds connectTimeout = Telemetry::kConnectTimeout;
    std::chrono::milliseconds replyTimeout = Telemetry::kReplyTimeout;
};

// The first call also connects the switch to preference writes, once per process. A write made
// before that call goes unseen here until load reads the preference.
State& state()
{
    static State s;
    // The switch follows every write of its preference, also one that could not be saved: it holds
    // for this run.
    static const QMetaObject::Connection follows = QObject::connect(
        &PreferenceWrites::instance(), &PreferenceWrites::written, &PreferenceWrites::instance(),
        [](const QString& key, const QVariant& value, bool) {
            if (key == QLatin1String(prefs::statsEnabled.key))
                s.enabled = value.toBool();
        });
    return s;
}

}

bool Telemetry::enabled()
{
    return state().enabled;
}

const QString& Telemetry::source()
{
    // Worked out once and kept, so the application object must exist by the first call.
    static const QString value = [] {
        // Native separators and lower case let one search string match the path however it is
        // written.
        const QString path = QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toLower();
        return path.contains(QStringLiteral("\\windowsapps\\")) ? QStringLiteral("microsoft_store")
                                                                 : QStringLiteral("installateur");
    }();
    return value;
}

void Telemetry::load(bool snapshotRun)
{
    state().snapshotRun = snapshotRun;
    state().enabled = Preferences::read(prefs::statsEnabled);
}

void Telemetry::launch()
{
    const bool first = !Preferences::read(prefs::statsLaunched);
    // An unwritable store must not stop the start; the next start counts as first again.
    if (first && !Preferences::write(prefs::statsLaunched, true))
        qCInfo(lcPrefs) << "the first launch will be counted again";
    const QString locale = systemLocaleName();
    // Drops an encoding suffix: "fr_FR.UTF-8" is sent as "fr_FR".
    const qsizetype dot = locale.indexOf(QLatin1Char('.'));
    send(QStringLiteral("lancement"),
         Properties{{"premier", first}, {"langue", json::utf8(dot < 0 ? locale : locale.left(dot))}});
}

void Telemetry::send(const QString& name, Properties properties)
{
    if (!state().enabled)
        return;
    if (state().snapshotRun)
        return;
    post(name, properties);
}

void Telemetry::sendOnce(const QString& key, const QString& name, Properties properties)
{
    if (state().once.contains(key))
        return;
    state().once.insert(key);
    send(name, std::move(properties));
}

bool Telemetry::setEnabled(bool value)
{
    state();  // follows the write
    return Preferences::write(prefs::statsEnabled, value);
}

double Telemetry::gigabytes(qint64 bytes)
{
    // Dividing by 1e8 gives tenths of a gigabyte to round: 1,250,000,000 bytes give 12.5, then 13,
    // then 1.3.
    return std::round(static_cast<double>(bytes) / 1e8) / 10.0;
}

QByteArray Telemetry::body(const QString& name, const Properties& properties)
{
    // Anything but an object is replaced by an empty one, since setting a named key on an array or
    // a text would throw. The common properties are set afterwards and overwrite the caller's of
    // the same name.
    Properties props = properties.is_object() ? properties : Properties::object();
    props["source"] = json::utf8(source());
    props["version"] = kVersion;
    props["plateforme"] = "windows";
    Properties event;
    event["name"] = json::utf8(name);
    event["properties"] = std::move(props);
    return json::compact(event);
}

void Telemetry::post(const QString& name, const Properties& properties)
{
    if (serverBase().isEmpty())
        return;
    net::PostLimits limits;
    limits.connect = state().connectTimeout;
    limits.reply = state().replyTimeout;
    limits.maxBody = 64 * 1024;
    // Counted before the post starts, so a reply handler that ran at once would still bring the
    // count back to where it was.
    ++state().pending;
    // Nothing waits for the outcome; the reply is dropped.
    net::postJson(QStringLiteral("/api/event"), body(name, properties), limits, nullptr,
                  [](const net::PostReply&) { --state().pending; });
}

int Telemetry::pendingPosts()
{
    return state().pending;
}

void Telemetry::reset(std::chrono::milliseconds connect, std::chrono::milliseconds reply)
{
    // The pending count is left alone: posts under way still lower it when they end, and zeroing
    // it here would take it below zero.
    State& s = state();
    s.enabled = true;
    s.snapshotRun = false;
    s.once.clear();
    s.connectTimeout = connect;
    s.replyTimeout = reply;
}

}
