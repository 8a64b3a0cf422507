#include "telemetry/Telemetry.h"

#include "platform/PreferenceStore.h"
#include "platform/SnapshotSettings.h"
#include "platform/SystemLocale.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <cmath>

#ifndef TW_SERVER_BASE
#define TW_SERVER_BASE ""
#endif

namespace tw {

namespace {

const QString kEnabledKey = QStringLiteral("stats.enabled");
const QString kLaunchedKey = QStringLiteral("stats.launched");

struct State {
    bool enabled = true;
    QSet<QString> once;
    int pending = 0;
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds replyTimeout{15000};
    std::optional<QString> serverBaseOverride;
};

State& state()
{
    static State s;
    return s;
}

bool isLoopback(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

}

QString acceptedServerBase(const QString& candidate)
{
    QString text = candidate.trimmed();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    if (text.isEmpty())
        return {};
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("https") && !(scheme == QStringLiteral("http") && isLoopback(url.host())))
        return {};
    return url.toString(QUrl::FullyEncoded);
}

QString serverBase()
{
    if (state().serverBaseOverride)
        return acceptedServerBase(*state().serverBaseOverride);
    static const QString base = [] {
        if (qEnvironmentVariableIsSet("TALLYWICK_SERVER_BASE"))
            return acceptedServerBase(qEnvironmentVariable("TALLYWICK_SERVER_BASE"));
        return acceptedServerBase(QString::fromUtf8(TW_SERVER_BASE));
    }();
    return base;
}

void setServerBaseForTesting(std::optional<QString> base)
{
    state().serverBaseOverride = std::move(base);
}

bool Telemetry::enabled()
{
    return state().enabled;
}

const QString& Telemetry::source()
{
    static const QString value = [] {
        const QString path = QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toLower();
        return path.contains(QStringLiteral("\\windowsapps\\")) ? QStringLiteral("microsoft_store")
                                                                 : QStringLiteral("installateur");
    }();
    return value;
}

void Telemetry::load()
{
    state().enabled = PreferenceStore::boolean(kEnabledKey, true);
}

void Telemetry::launch()
{
    const bool first = !PreferenceStore::boolean(kLaunchedKey, false);
    if (first) {
        try {
            PreferenceStore::setBoolean(kLaunchedKey, true);
        } catch (const PreferenceStoreError&) {
            // An unwritable store must not stop the start; the next start counts as first again.
        }
    }
    const QString locale = systemLocaleName();
    const qsizetype dot = locale.indexOf(QLatin1Char('.'));
    send(QStringLiteral("lancement"),
         Properties{{"premier", first}, {"langue", utf8(dot < 0 ? locale : locale.left(dot))}});
}

void Telemetry::send(const QString& name, Properties properties)
{
    if (!state().enabled)
        return;
    if (SnapshotSettings::current().modeOn())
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
    state().enabled = value;
    try {
        PreferenceStore::setBoolean(kEnabledKey, value);
        return true;
    } catch (const PreferenceStoreError&) {
        return false;
    }
}

double Telemetry::gigabytes(qint64 bytes)
{
    return std::round(static_cast<double>(bytes) / 1e8) / 10.0;
}

QByteArray Telemetry::body(const QString& name, const Properties& properties)
{
    Properties props = properties.is_object() ? properties : Properties::object();
    props["source"] = utf8(source());
    props["version"] = kVersion;
    props["plateforme"] = "windows";
    Properties event;
    event["name"] = utf8(name);
    event["properties"] = std::move(props);
    return QByteArray::fromStdString(event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void Telemetry::post(const QString& name, const Properties& properties)
{
    const QString base = serverBase();
    if (base.isEmpty())
        return;
    const QUrl url(base + QStringLiteral("/api/event"));

    // Each post has its own client, so posts share nothing; the application object owns it until done.
    auto* client = new QNetworkAccessManager(QCoreApplication::instance());
    client->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    if (isLoopback(url.host()))
        client->setProxy(QNetworkProxy::NoProxy);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
    QNetworkReply* reply = client->post(request, body(name, properties));
    ++state().pending;

    auto* connectTimer = new QTimer(client);
    connectTimer->setSingleShot(true);
    auto* replyTimer = new QTimer(client);
    replyTimer->setSingleShot(true);
    QObject::connect(connectTimer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(replyTimer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::requestSent, client, [=] {
        connectTimer->stop();
        replyTimer->start(state().replyTimeout);
    });
    // The reply is read to its end and dropped as it arrives.
    QObject::connect(reply, &QNetworkReply::readyRead, client, [reply] { reply->readAll(); });
    QObject::connect(reply, &QNetworkReply::finished, client, [=] {
        connectTimer->stop();
        replyTimer->stop();
        --state().pending;
        client->deleteLater();
    });
    connectTimer->start(state().connectTimeout);
}

int Telemetry::pendingPosts()
{
    return state().pending;
}

void Telemetry::setTimeoutsForTesting(std::chrono::milliseconds connect, std::chrono::milliseconds reply)
{
    state().connectTimeout = connect;
    state().replyTimeout = reply;
}

void Telemetry::resetForTesting()
{
    State& s = state();
    s.enabled = true;
    s.once.clear();
    s.connectTimeout = std::chrono::milliseconds(10000);
    s.replyTimeout = std::chrono::milliseconds(15000);
    s.serverBaseOverride.reset();
}

}
