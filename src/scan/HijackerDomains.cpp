#include "scan/HijackerDomains.h"

#include "platform/Log.h"
#include "scan/DetectionData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

QString normalHost(QString host)
{
    host = host.trimmed().toLower();
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    return host;
}

} // namespace

const HijackerDomains &HijackerDomains::builtIn()
{
    static const HijackerDomains domains = [] {
        return fromJson(DetectionData::inUse().section(QStringLiteral("hijackerDomains")));
    }();
    return domains;
}

HijackerDomains HijackerDomains::fromJson(const QByteArray &json)
{
    HijackerDomains domains;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        Log::warning(QStringLiteral("The hijacker domain list is not a JSON object: %1").arg(error.errorString()));
        return domains;
    }
    const QJsonArray list = document.object().value(QStringLiteral("domains")).toArray();
    for (const QJsonValue &value : list) {
        const QJsonObject object = value.toObject();
        Entry entry{normalHost(object.value(QStringLiteral("domain")).toString()),
                    object.value(QStringLiteral("name")).toString(),
                    object.value(QStringLiteral("source")).toString()};
        if (entry.domain.isEmpty() || entry.source.isEmpty() || entry.domain.contains(QLatin1Char('/'))) {
            Log::warning(QStringLiteral("Hijacker domain entry without a domain or a source left out"));
            continue;
        }
        if (entry.name.isEmpty())
            entry.name = entry.domain;
        domains.m_entries.append(entry);
    }
    return domains;
}

QString HijackerDomains::hostOf(const QString &value)
{
    const QString text = value.trimmed();
    if (text.isEmpty())
        return {};
    QUrl url(text, QUrl::TolerantMode);
    // "example.com/start" has no scheme: browsers take it as http.
    if (url.scheme().isEmpty() || (url.host().isEmpty() && !text.contains(QLatin1String("://"))
                                   && url.scheme() != QLatin1String("about")
                                   && url.scheme() != QLatin1String("file")
                                   && url.scheme() != QLatin1String("chrome")))
        url = QUrl(QStringLiteral("http://") + text, QUrl::TolerantMode);
    return normalHost(url.host(QUrl::FullyEncoded));
}

QString HijackerDomains::hostOfReversed(const QString &identifier)
{
    QStringList labels = identifier.trimmed().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    std::reverse(labels.begin(), labels.end());
    return normalHost(labels.join(QLatin1Char('.')));
}

std::optional<HijackerDomains::Entry> HijackerDomains::matchHost(const QString &host) const
{
    const QString normal = normalHost(host);
    if (normal.isEmpty())
        return std::nullopt;
    for (const Entry &entry : m_entries) {
        if (normal == entry.domain
            || (normal.size() > entry.domain.size() && normal.endsWith(entry.domain)
                && normal.at(normal.size() - entry.domain.size() - 1) == QLatin1Char('.')))
            return entry;
    }
    return std::nullopt;
}

std::optional<HijackerDomains::Entry> HijackerDomains::match(const QString &value) const
{
    return matchHost(hostOf(value));
}
