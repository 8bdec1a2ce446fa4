#include "remedy/QuarantineIndex.h"

#include "platform/Log.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

QuarantineIndex::QuarantineIndex(QString vaultFolder)
    : m_folder(std::move(vaultFolder))
{
}

QString QuarantineIndex::fileName() const
{
    return m_folder + QStringLiteral("/index.json");
}

std::optional<QList<QuarantineEntry>> QuarantineIndex::load()
{
    m_notice.clear();
    QFile file(fileName());
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return std::nullopt;
    }
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parsed);
    file.close();
    QList<QuarantineEntry> entries;
    bool damaged = parsed.error != QJsonParseError::NoError || !document.isArray();
    for (const QJsonValue &value : document.array()) {
        const std::optional<QuarantineEntry> entry = QuarantineEntry::fromJson(value.toObject());
        if (!entry) {
            damaged = true;
            break;
        }
        entries.append(*entry);
    }
    if (!damaged)
        return entries;
    const QString aside = fileName() + QStringLiteral(".damaged-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmsszzz"));
    if (QFile::rename(fileName(), aside))
        m_notice = QStringLiteral("The quarantine index was damaged; it was kept as %1 and rebuilt").arg(aside);
    else
        m_notice = QStringLiteral("The quarantine index is damaged and was rebuilt");
    Log::warning(m_notice);
    return std::nullopt;
}

bool QuarantineIndex::save(const QList<QuarantineEntry> &entries)
{
    QJsonArray array;
    for (const QuarantineEntry &entry : entries)
        array.append(entry.toJson());
    QSaveFile file(fileName());
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(array).toJson(QJsonDocument::Compact)) < 0
        || !file.commit()) {
        m_error = QStringLiteral("the quarantine index could not be written: ") + file.errorString();
        Log::warning(m_error);
        return false;
    }
    m_error.clear();
    return true;
}
