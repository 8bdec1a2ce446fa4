#include "scan/EntryCountStore.h"

#include "platform/Log.h"
#include "platform/UserStateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

constexpr qint64 kMaxFileBytes = 1 << 20;

QJsonObject readCounts(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > kMaxFileBytes) {
        Log::warning(QStringLiteral("%1 is too large and is ignored").arg(fileName));
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        const QString why = error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an object");
        Log::warning(QStringLiteral("%1 cannot be read and is ignored: %2").arg(fileName, why));
        return {};
    }
    return document.object();
}

} // namespace

EntryCountStore::EntryCountStore(QString fileName)
    : m_fileName(std::move(fileName))
{
}

QString EntryCountStore::fileNameForSettings(const QString &settingsFile)
{
    return UserStateFolder::forSettingsFile(settingsFile) + QStringLiteral("/entry-counts.json");
}

qint64 EntryCountStore::countFor(const QString &root) const
{
    const qint64 count = qint64(readCounts(m_fileName).value(root).toDouble());
    return count > 0 ? count : 0;
}

bool EntryCountStore::store(const QString &root, qint64 count)
{
    QJsonObject counts = readCounts(m_fileName);
    // An unchanged tree leaves the file as it is.
    if (qint64(counts.value(root).toDouble()) == count)
        return true;
    if (!counts.contains(root) && counts.size() >= kMaxRoots)
        counts = {};
    counts.insert(root, double(count));
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(counts).toJson(QJsonDocument::Compact)) < 0
        || !file.commit()) {
        Log::warning(QStringLiteral("The entry count of %1 could not be stored: %2").arg(root, file.errorString()));
        return false;
    }
    return true;
}
