#include "scan/DetectionDataStore.h"

#include "platform/Log.h"
#include "platform/UserStateFile.h"
#include "scan/BundleSignature.h"

#include <QDir>
#include <QFile>

namespace {

// The signature line and its newline ahead of the bundle.
constexpr qint64 kEnvelopeBytes = 256;

DetectionDataStore::Outcome outcome(DetectionDataStore::Result result, const QString &message,
                                    const QString &version = QString())
{
    return {result, message, version};
}

QByteArray envelope(const QByteArray &bundle, const QByteArray &signature)
{
    return signature.trimmed() + '\n' + bundle;
}

} // namespace

DetectionDataStore::DetectionDataStore(const QString &folder)
    : m_folder(folder)
{
}

std::optional<DataBundle> DetectionDataStore::check(const QByteArray &bundle, const QByteArray &signature,
                                                    QString *error)
{
    if (bundle.size() > DataBundle::kMaxBytes) {
        *error = QStringLiteral("The detection data is %1 bytes, more than the %2 allowed.")
                     .arg(bundle.size())
                     .arg(DataBundle::kMaxBytes);
        return std::nullopt;
    }
    // The signature is checked before a byte of the bundle is parsed.
    if (!BundleSignature::verifyTrusted(bundle, signature)) {
        *error = QStringLiteral("The detection data is not signed by a trusted key.");
        return std::nullopt;
    }
    QString why;
    std::optional<DataBundle> parsed = DataBundle::parse(bundle, &why);
    if (!parsed) {
        *error = QStringLiteral("The detection data is refused: %1.").arg(why);
        return std::nullopt;
    }
    if (!parsed->runsOn(QStringLiteral(SWEEPLING_VERSION))) {
        *error = QStringLiteral("Detection data %1 needs Sweepling %2 or later.")
                     .arg(parsed->dataVersion(), parsed->minimumProgramVersion());
        return std::nullopt;
    }
    return parsed;
}

std::optional<DetectionDataStore::Stored> DetectionDataStore::readFile(const QString &fileName, QString *error) const
{
    error->clear();
    bool exists = false;
    const std::optional<QByteArray> bytes =
        UserStateFile(fileName, DataBundle::kMaxBytes + kEnvelopeBytes).read(error, &exists);
    if (!bytes || !exists)
        return std::nullopt;
    const qsizetype newline = bytes->indexOf('\n');
    if (newline < 0 || newline > kEnvelopeBytes) {
        *error = QStringLiteral("%1 is not a detection data file.").arg(fileName);
        return std::nullopt;
    }
    Stored stored{DataBundle(), bytes->mid(newline + 1), bytes->left(newline)};
    std::optional<DataBundle> bundle = check(stored.bytes, stored.signature, error);
    if (!bundle)
        return std::nullopt;
    stored.bundle = *bundle;
    return stored;
}

std::optional<DetectionDataStore::Stored> DetectionDataStore::installed(QString *error) const
{
    return readFile(bundleFile(), error);
}

std::optional<DetectionDataStore::Stored> DetectionDataStore::previous(QString *error) const
{
    return readFile(previousFile(), error);
}

const DataBundle *DetectionDataStore::usable(std::optional<Stored> *holder, QString *why) const
{
    *holder = installed(why);
    if (*holder && (*holder)->bundle.version() > DataBundle::builtIn().version())
        return &(*holder)->bundle;
    if (*holder)
        *why = QStringLiteral("Detection data %1 is not newer than the built-in %2.")
                   .arg((*holder)->bundle.dataVersion(), DataBundle::builtIn().dataVersion());
    return &DataBundle::builtIn();
}

DetectionDataStore::Outcome DetectionDataStore::install(const QByteArray &bundle, const QByteArray &signature,
                                                        bool allowDowngrade)
{
    QString error;
    const std::optional<DataBundle> incoming = check(bundle, signature, &error);
    if (!incoming)
        return outcome(Result::Refused, error);
    return changeLocked([&](UserStateFile &current, UserStateFile &kept) {
        // Compared under the lock, with what another process may just have installed.
        QString why;
        std::optional<Stored> holder;
        const DataBundle *inUse = usable(&holder, &why);
        const QString version = incoming->dataVersion();
        if (incoming->version() < DataBundle::builtIn().version())
            return outcome(Result::NotNewer,
                           QStringLiteral("Detection data %1 is older than the built-in %2 and is not installed.")
                               .arg(version, DataBundle::builtIn().dataVersion()),
                           version);
        if (incoming->version() <= inUse->version() && !allowDowngrade)
            return outcome(Result::NotNewer,
                           QStringLiteral("Detection data %1 is not newer than %2 in use.")
                               .arg(version, inUse->dataVersion()),
                           version);
        // The bundle in place is kept first: killed between the two
        // writes, the old data is both installed and kept.
        if (holder && !kept.replace(envelope(holder->bytes, holder->signature), &why))
            return outcome(Result::Failed, QStringLiteral("The previous detection data cannot be kept: %1").arg(why));
        if (!current.replace(envelope(bundle, signature), &why))
            return outcome(Result::Failed, QStringLiteral("The detection data cannot be written: %1").arg(why));
        Log::line(QStringLiteral("Installed detection data %1").arg(version));
        return outcome(Result::Installed, QStringLiteral("Detection data %1 is installed.").arg(version), version);
    });
}

DetectionDataStore::Outcome DetectionDataStore::rollback()
{
    return changeLocked([&](UserStateFile &current, UserStateFile &kept) {
        QString why;
        const std::optional<Stored> earlier = previous(&why);
        if (!earlier)
            return outcome(Result::Refused, why.isEmpty() ? QStringLiteral("No previous detection data is kept.")
                                                          : why);
        const QString version = earlier->bundle.dataVersion();
        if (!current.replace(envelope(earlier->bytes, earlier->signature), &why))
            return outcome(Result::Failed, QStringLiteral("The detection data cannot be written: %1").arg(why));
        // One rollback: the kept bundle is now the installed one.
        QFile::remove(kept.fileName());
        Log::line(QStringLiteral("Rolled detection data back to %1").arg(version));
        return outcome(Result::Installed, QStringLiteral("Detection data %1 is back in place.").arg(version), version);
    });
}

DetectionDataStore::Outcome
DetectionDataStore::changeLocked(const std::function<Outcome(UserStateFile &, UserStateFile &)> &change)
{
    if (!QDir().mkpath(m_folder))
        return outcome(Result::Failed, QStringLiteral("The folder %1 cannot be made.").arg(m_folder));
    QString error;
    UserStateFile current(bundleFile(), DataBundle::kMaxBytes + kEnvelopeBytes);
    UserStateFile kept(previousFile(), DataBundle::kMaxBytes + kEnvelopeBytes);
    // Always in this order, so two processes never wait on each other.
    if (!current.lock(&error))
        return outcome(Result::Failed, QStringLiteral("The detection data is locked: %1").arg(error));
    if (!kept.lock(&error))
        return outcome(Result::Failed, QStringLiteral("The detection data is locked: %1").arg(error));
    Outcome result = change(current, kept);
    kept.unlock();
    current.unlock();
    return result;
}
