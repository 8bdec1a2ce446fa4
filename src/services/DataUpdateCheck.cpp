#include "services/DataUpdateCheck.h"

#include "platform/Log.h"
#include "scan/DataBundle.h"
#include "scan/DetectionDataStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

QString serverProblem(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return QStringLiteral("The update server answered with an error (HTTP %1).").arg(status);
    switch (reply->error()) {
    case QNetworkReply::NoError:
        return QString();
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return QStringLiteral("The update server did not answer in time.");
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("The update server cannot be reached; check the network connection (%1).")
            .arg(reply->errorString());
    default:
        return QStringLiteral("The update failed: %1.").arg(reply->errorString());
    }
}

} // namespace

QUrl DataUpdateCheck::defaultUpdateUrl()
{
    return QUrl(QStringLiteral("https://sweepling.example.com/detection-data/manifest.json"));
}

DataUpdateCheck::DataUpdateCheck(QString stateFolder, QObject *parent)
    : QObject(parent)
    , m_stateFolder(std::move(stateFolder))
    , m_url(defaultUpdateUrl())
    , m_network(new QNetworkAccessManager(this))
{
}

DataUpdateCheck::~DataUpdateCheck()
{
    if (m_reply)
        m_reply->abort();
}

void DataUpdateCheck::start()
{
    if (m_running)
        return;
    m_running = true;
    m_outcome = Outcome();
    if (!m_url.isValid() || (m_url.scheme() != QLatin1String("https") && m_url.scheme() != QLatin1String("http"))) {
        finish(Kind::Failed, QStringLiteral("The update URL \"%1\" is not a web address.").arg(m_url.toString()));
        return;
    }
    fetch(m_url, kManifestMaxBytes, Stage::Manifest);
}

void DataUpdateCheck::fetch(const QUrl &url, qint64 maxBytes, Stage stage)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(m_timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_network->get(request);
    QNetworkReply *reply = m_reply;
    // Refused by its announced size before a byte of the body is read, and
    // cut off the moment it outgrows its cap.
    const auto tooLarge = [reply, maxBytes] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        return (length.isValid() && length.toLongLong() > maxBytes) || reply->bytesAvailable() > maxBytes;
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, tooLarge] {
        if (tooLarge())
            reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, tooLarge] {
        if (tooLarge())
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, maxBytes, stage] { received(reply, maxBytes, stage); });
}

void DataUpdateCheck::received(QNetworkReply *reply, qint64 maxBytes, Stage stage)
{
    reply->deleteLater();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if ((length.isValid() && length.toLongLong() > maxBytes) || reply->bytesAvailable() > maxBytes) {
        finish(Kind::Failed, QStringLiteral("The update server sent more than the %1 bytes allowed.").arg(maxBytes));
        return;
    }
    if (const QString problem = serverProblem(reply); !problem.isEmpty()) {
        finish(Kind::Failed, problem);
        return;
    }
    const QByteArray bytes = reply->readAll();
    switch (stage) {
    case Stage::Manifest:
        readManifest(bytes, reply->url());
        return;
    case Stage::Signature:
        m_signature = bytes;
        fetch(m_bundleUrl, DataBundle::kMaxBytes, Stage::Bundle);
        return;
    case Stage::Bundle:
        m_bundle = bytes;
        install();
        return;
    }
}

void DataUpdateCheck::readManifest(const QByteArray &bytes, const QUrl &base)
{
    const QJsonObject manifest = QJsonDocument::fromJson(bytes).object();
    m_version = manifest.value(QStringLiteral("dataVersion")).toString();
    const QVersionNumber offered = DataBundle::parseDataVersion(m_version);
    const QUrl bundle = base.resolved(QUrl(manifest.value(QStringLiteral("bundle")).toString()));
    const QUrl signature = base.resolved(QUrl(manifest.value(QStringLiteral("signature")).toString()));
    const qint64 size = qint64(manifest.value(QStringLiteral("size")).toDouble(-1));
    if (offered.isNull() || manifest.value(QStringLiteral("bundle")).toString().isEmpty()
        || manifest.value(QStringLiteral("signature")).toString().isEmpty()) {
        finish(Kind::Failed, QStringLiteral("The update server sent a manifest that cannot be read."));
        return;
    }
    if (size > DataBundle::kMaxBytes) {
        finish(Kind::Failed, QStringLiteral("Detection data %1 is announced at %2 bytes, more than the %3 allowed.")
                                 .arg(m_version)
                                 .arg(size)
                                 .arg(DataBundle::kMaxBytes));
        return;
    }
    DetectionDataStore store(m_stateFolder);
    QString why;
    std::optional<DetectionDataStore::Stored> holder;
    const DataBundle *inUse = store.usable(&holder, &why);
    if (offered <= inUse->version() && !m_allowDowngrade) {
        finish(Kind::NoUpdate, QStringLiteral("Detection data %1.").arg(inUse->dataVersion()), inUse->dataVersion());
        return;
    }
    m_bundleUrl = bundle;
    fetch(signature, kSignatureMaxBytes, Stage::Signature);
}

void DataUpdateCheck::install()
{
    DetectionDataStore store(m_stateFolder);
    const DetectionDataStore::Outcome outcome = store.install(m_bundle, m_signature, m_allowDowngrade);
    switch (outcome.result) {
    case DetectionDataStore::Result::Installed:
        finish(Kind::Installed, outcome.message, outcome.dataVersion);
        return;
    case DetectionDataStore::Result::NotNewer: {
        // Another process installed it (or newer) in the meantime.
        QString why;
        std::optional<DetectionDataStore::Stored> holder;
        const QString version = store.usable(&holder, &why)->dataVersion();
        finish(Kind::NoUpdate, QStringLiteral("Detection data %1.").arg(version), version);
        return;
    }
    case DetectionDataStore::Result::Refused:
    case DetectionDataStore::Result::Failed:
        finish(Kind::Failed, outcome.message, m_version);
        return;
    }
}

void DataUpdateCheck::finish(Kind kind, const QString &message, const QString &version)
{
    m_outcome = Outcome{kind, message, version};
    m_running = false;
    m_bundle.clear();
    m_signature.clear();
    Log::line(QStringLiteral("Detection data update: %1").arg(message));
    Q_EMIT finished();
}
