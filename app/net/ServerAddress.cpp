/*
 * Decides which server base address may be used, taking the first source that is set: the
 * override, then the environment variable, then the build's default. Whichever it is goes through
 * acceptedServerBase, so an unacceptable value gives an empty string rather than falling back to
 * the next source.
 */
#include "net/ServerAddress.h"

#include <QHostAddress>
#include <QUrl>

#ifndef TW_SERVER_BASE
#define TW_SERVER_BASE ""
#endif

namespace tw {

namespace {

std::optional<QString>& override()
{
    static std::optional<QString> value;
    return value;
}

}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Only a literal IP address parses here and no name is looked up, so a host name other than
    // localhost does not count as loopback.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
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
    if (scheme != QStringLiteral("https") && !(scheme == QStringLiteral("http") && isLoopbackHost(url.host())))
        return {};
    return url.toString(QUrl::FullyEncoded);
}

QString serverBase()
{
    if (override())
        return acceptedServerBase(*override());
    // Worked out once, at the first call made without an override; later changes to the
    // environment have no effect.
    static const QString base = [] {
        if (qEnvironmentVariableIsSet("TALLYWICK_SERVER_BASE"))
            return acceptedServerBase(qEnvironmentVariable("TALLYWICK_SERVER_BASE"));
        return acceptedServerBase(QString::fromUtf8(TW_SERVER_BASE));
    }();
    return base;
}

void ServerBaseOverride::set(std::optional<QString> base)
{
    override() = std::move(base);
}

}
