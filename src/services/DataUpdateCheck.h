#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// One check for newer detection data, without blocking the thread it runs
// on: it fetches the manifest at the update URL, a small JSON object
//   {"dataVersion": "2026.12.13.1", "bundle": URL, "signature": URL, "size": N}
// (URLs may be relative to the manifest), and when the version is newer than
// the data in use, the signature and the bundle, which DetectionDataStore
// checks and installs. A bundle announced (in the manifest or by the server)
// as larger than DataBundle::kMaxBytes is refused before its bytes are read,
// and no download may outgrow its cap while it arrives. Every request ends
// after timeoutMs without an answer. finished() is emitted once, on the
// object's thread; outcome() then holds the result for the user.
class DataUpdateCheck : public QObject
{
    Q_OBJECT
public:
    enum class Kind {
        NoUpdate,  // nothing newer
        Installed, // a newer bundle is installed
        Failed,    // offline, server error, bad signature, refused data
    };
    struct Outcome
    {
        Kind kind = Kind::Failed;
        QString message;
        QString dataVersion;
    };

    static constexpr qint64 kManifestMaxBytes = 64 * 1024;
    static constexpr qint64 kSignatureMaxBytes = 1024;
    static constexpr int kDefaultTimeoutMs = 30000;

    // The manifest of the product's site.
    static QUrl defaultUpdateUrl();

    explicit DataUpdateCheck(QString stateFolder, QObject *parent = nullptr);
    ~DataUpdateCheck() override;

    void setUpdateUrl(const QUrl &url) { m_url = url; }
    void setAllowDowngrade(bool allow) { m_allowDowngrade = allow; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    void start();
    bool isRunning() const { return m_running; }
    const Outcome &outcome() const { return m_outcome; }

Q_SIGNALS:
    void finished();

private:
    enum class Stage { Manifest, Signature, Bundle };

    void fetch(const QUrl &url, qint64 maxBytes, Stage stage);
    void received(QNetworkReply *reply, qint64 maxBytes, Stage stage);
    void readManifest(const QByteArray &bytes, const QUrl &base);
    void install();
    void finish(Kind kind, const QString &message, const QString &version = QString());

    QString m_stateFolder;
    QUrl m_url;
    bool m_allowDowngrade = false;
    int m_timeoutMs = kDefaultTimeoutMs;
    bool m_running = false;
    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    QUrl m_bundleUrl;
    QByteArray m_signature;
    QByteArray m_bundle;
    QString m_version;
    Outcome m_outcome;
};
