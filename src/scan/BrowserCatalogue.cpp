#include "scan/BrowserCatalogue.h"

#include "platform/Log.h"
#include "scan/DetectionData.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

QStringList strings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray()) {
        if (item.isString() && !item.toString().isEmpty())
            list.append(item.toString());
    }
    return list;
}

// A folder of the catalogue names folders below Application Support: no
// "..", no absolute path, nothing empty on the way.
bool isPlainRelativeFolder(const QString &folder)
{
    if (folder.isEmpty() || folder.startsWith(QLatin1Char('/')))
        return false;
    for (const QString &part : folder.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

QString normalisedUrl(const QString &text)
{
    QUrl url(text.trimmed());
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return {};
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower()
           + (url.port() >= 0 ? QLatin1Char(':') + QString::number(url.port()) : QString()) + path
           + (url.hasQuery() ? QLatin1Char('?') + url.query() : QString());
}

} // namespace

BrowserCatalogue BrowserCatalogue::fromJson(const QByteArray &json, const QByteArray &unwantedJson)
{
    BrowserCatalogue catalogue;
    if (!unwantedJson.isEmpty()) {
        const QJsonDocument unwanted = QJsonDocument::fromJson(unwantedJson);
        for (const QJsonValue &value : unwanted.object().value(QStringLiteral("extensions")).toArray()) {
            const QString id = value.toObject().value(QStringLiteral("id")).toString();
            if (id.size() == 32)
                catalogue.m_unwanted.insert(id, value.toObject().value(QStringLiteral("name")).toString());
            else
                catalogue.m_errors.append(QStringLiteral("unwanted extension entry without an id"));
        }
        if (catalogue.m_unwanted.isEmpty())
            catalogue.m_errors.append(QStringLiteral("no unwanted extension ids"));
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        catalogue.m_errors.append(QStringLiteral("not a JSON object"));
        return catalogue;
    }
    const QJsonObject root = document.object();
    const QJsonObject stores = root.value(QStringLiteral("stores")).toObject();
    for (const QJsonValue &value : root.value(QStringLiteral("chromium")).toArray()) {
        const QJsonObject entry = value.toObject();
        ChromiumBrowser browser;
        browser.name = entry.value(QStringLiteral("name")).toString();
        browser.folder = entry.value(QStringLiteral("folder")).toString();
        browser.rootIsProfile = entry.value(QStringLiteral("rootIsProfile")).toBool();
        if (browser.name.isEmpty() || !isPlainRelativeFolder(browser.folder)) {
            catalogue.m_errors.append(QStringLiteral("browser entry without a name or a plain folder: %1")
                                          .arg(browser.name));
            continue;
        }
        const QStringList storeNames = entry.value(QStringLiteral("store")).toString().split(
            QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &store : storeNames) {
            const QStringList urls = strings(stores.value(store).toObject().value(QStringLiteral("updateUrls")));
            if (urls.isEmpty())
                catalogue.m_errors.append(QStringLiteral("%1: store %2 has no update URL").arg(browser.name, store));
            for (const QString &url : urls) {
                if (!browser.storeUpdateUrls.contains(url))
                    browser.storeUpdateUrls.append(url);
            }
        }
        catalogue.m_chromium.append(browser);
    }
    catalogue.m_firefoxFolder = root.value(QStringLiteral("firefox")).toObject().value(QStringLiteral("folder")).toString();
    if (!isPlainRelativeFolder(catalogue.m_firefoxFolder)) {
        catalogue.m_errors.append(QStringLiteral("Firefox folder is not a plain folder"));
        catalogue.m_firefoxFolder.clear();
    }
    const QJsonObject safari = root.value(QStringLiteral("safari")).toObject();
    catalogue.m_safariContainer = safari.value(QStringLiteral("container")).toString();
    if (!isPlainRelativeFolder(catalogue.m_safariContainer)) {
        catalogue.m_errors.append(QStringLiteral("Safari container is not a plain folder"));
        catalogue.m_safariContainer.clear();
    }
    catalogue.m_safariExtensionPoints = strings(safari.value(QStringLiteral("extensionPoints")));
    return catalogue;
}

const BrowserCatalogue &BrowserCatalogue::builtIn()
{
    static const BrowserCatalogue catalogue = [] {
        const DataBundle &data = DetectionData::inUse();
        BrowserCatalogue loaded =
            fromJson(data.section(QStringLiteral("browsers")), data.section(QStringLiteral("unwantedExtensions")));
        for (const QString &error : loaded.errors())
            Log::warning(QStringLiteral("Browser catalogue: %1").arg(error));
        return loaded;
    }();
    return catalogue;
}

const BrowserCatalogue::ChromiumBrowser *BrowserCatalogue::chromiumBrowser(const QString &name) const
{
    for (const ChromiumBrowser &browser : m_chromium) {
        if (browser.name == name)
            return &browser;
    }
    return nullptr;
}

bool BrowserCatalogue::isStoreUpdateUrl(const ChromiumBrowser &browser, const QString &url)
{
    const QString wanted = normalisedUrl(url);
    if (wanted.isEmpty())
        return false;
    for (const QString &store : browser.storeUpdateUrls) {
        if (normalisedUrl(store) == wanted)
            return true;
    }
    return false;
}
