/*
 * Keeps the user's allow list as a JSON array of entries. Each entry either pins a file or folder
 * to a tree hash of its content, or pins a setting file to one key and value. Every change goes
 * through change(): it takes a lock file, reloads from disk, applies the edit and saves by atomic
 * replacement. allows() reads only the entries already in memory.
 */
#include "scan/AllowList.h"

#include "platform/AnchoredPath.h"
#include "platform/FileDescriptor.h"
#include "platform/FileLock.h"
#include "platform/Log.h"
#include "platform/TreeHash.h"
#include "platform/UserStateFile.h"
#include "platform/UserStateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

QJsonObject AllowList::toJson(const Entry &entry)
{
    // Times are stored in UTC ISO form. A setting entry stores its key and value instead of a
    // hash.
    QJsonObject object{{QStringLiteral("path"), entry.path},
                       {QStringLiteral("added"), entry.added.toUTC().toString(Qt::ISODate)}};
    if (entry.isSetting()) {
        object.insert(QStringLiteral("settingKey"), entry.settingKey);
        object.insert(QStringLiteral("settingValue"), entry.settingValue);
    } else {
        object.insert(QStringLiteral("hash"), entry.hash);
    }
    return object;
}

QString AllowList::fileNameForSettings(const QString &settingsFile)
{
    return UserStateFolder::forSettingsFile(settingsFile) + QStringLiteral("/AllowList.json");
}

AllowList::AllowList(QString fileName)
    : m_fileName(std::move(fileName))
{
}

bool AllowList::load()
{
    m_entries.clear();
    m_notice.clear();
    QFile file(m_fileName);
    // A missing file is an empty list and counts as success.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("the allow list cannot be read: ") + file.errorString();
        return false;
    }
    QJsonParseError parsed;
    // At most 16 MiB are read; a longer file no longer parses and is handled as damaged.
    const QJsonDocument document = QJsonDocument::fromJson(file.read(16 << 20), &parsed);
    file.close();
    // array() of a non-array document is empty, so the loop below adds nothing in that case.
    bool damaged = parsed.error != QJsonParseError::NoError || !document.isArray();
    for (const QJsonValue &value : document.array()) {
        const QJsonObject object = value.toObject();
        Entry entry{object.value(QStringLiteral("path")).toString(), object.value(QStringLiteral("hash")).toString(),
                    object.value(QStringLiteral("settingKey")).toString(),
                    object.value(QStringLiteral("settingValue")).toString(),
                    QDateTime::fromString(object.value(QStringLiteral("added")).toString(), Qt::ISODate)};
        // A single entry with no path, or a non-setting entry with no hash, discards the whole
        // list rather than keeping part of it.
        if (entry.path.isEmpty() || (entry.hash.isEmpty() && !entry.isSetting())) {
            damaged = true;
            break;
        }
        m_entries.append(entry);
    }
    if (damaged) {
        m_entries.clear();
        // The UTC time stamp, down to milliseconds, gives each damaged copy its own name. The
        // rename result is not checked, and load still succeeds with m_notice set.
        const QString aside = m_fileName + QStringLiteral(".damaged-")
            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmsszzz"));
        QFile::rename(m_fileName, aside);
        m_notice = QStringLiteral("The allow list was damaged; it was kept as %1 and starts empty").arg(aside);
        Log::warning(m_notice);
    }
    return true;
}

bool AllowList::save()
{
    QJsonArray array;
    for (const Entry &entry : std::as_const(m_entries))
        array.append(toJson(entry));
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    // QSaveFile writes to a temporary file and replaces the list only on commit, so a failed write
    // leaves the previous list intact.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(array).toJson()) < 0 || !file.commit()) {
        m_error = QStringLiteral("the allow list cannot be written: ") + file.errorString();
        return false;
    }
    return true;
}

bool AllowList::change(const std::function<bool(QList<Entry> &)> &apply)
{
    m_error.clear();
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    FileLock lock(m_fileName + QStringLiteral(".lock"));
    if (!lock.lock(UserStateFile::kLockWaitMs)) {
        m_error = QStringLiteral("the allow list is in use: ") + lock.error();
        return false;
    }
    // Reloading under the lock keeps entries written by other processes since the last load. If
    // apply returns false, nothing is saved.
    if (!load())
        return false;
    if (!apply(m_entries))
        return false;
    return save();
}

bool AllowList::addItem(const QString &root, const QString &path)
{
    const QString cleaned = QDir::cleanPath(path);
    QByteArray leaf;
    // The item is opened through its parent, resolved inside root. A failure there, or an
    // unreadable tree, leaves the hash empty. The hash is taken before the lock is held.
    const FileDescriptor parent(AnchoredPath::openParent(root, cleaned, &leaf));
    const TreeHash::Result hash = parent.get() >= 0 ? TreeHash::of(parent.get(), leaf) : TreeHash::Result{};
    if (hash.hash.isEmpty()) {
        m_error = QStringLiteral("%1 cannot be read whole%2")
                      .arg(cleaned, hash.error.isEmpty() ? QString() : QStringLiteral(": ") + hash.error);
        return false;
    }
    return change([&](QList<Entry> &entries) {
        // A new hash replaces any earlier item entry at the same path; setting entries for that
        // path are kept.
        entries.removeIf([&](const Entry &entry) { return entry.path == cleaned && !entry.isSetting(); });
        entries.append({cleaned, QString::fromLatin1(hash.hash), {}, {}, QDateTime::currentDateTimeUtc()});
        return true;
    });
}

bool AllowList::addSetting(const QString &path, const QString &key, const QString &value)
{
    const QString cleaned = QDir::cleanPath(path);
    return change([&](QList<Entry> &entries) {
        entries.removeIf([&](const Entry &entry) {
            // Only an identical path, key and value pair is replaced, which refreshes its added
            // time; other settings of the same file stay.
            return entry.path == cleaned && entry.settingKey == key && entry.settingValue == value;
        });
        entries.append({cleaned, {}, key, value, QDateTime::currentDateTimeUtc()});
        return true;
    });
}

bool AllowList::addThreat(const QString &root, const Adware &adware)
{
    const ThreatDetails &details = adware.details();
    // A setting finding is allowed by its key and value, not by the file's content.
    if (!details.settingKey.isEmpty())
        return addSetting(adware.path(), details.settingKey, details.settingValue);
    return addItem(root, adware.path());
}

bool AllowList::remove(const QString &path)
{
    const QString cleaned = QDir::cleanPath(path);
    return change([&](QList<Entry> &entries) {
        // Every entry at the path goes, items and settings alike. If there is none, an error is
        // set and nothing is saved.
        if (entries.removeIf([&](const Entry &entry) { return entry.path == cleaned; }) > 0)
            return true;
        m_error = QStringLiteral("the allow list holds nothing at %1").arg(cleaned);
        return false;
    });
}

bool AllowList::allows(const QString &root, const QString &path, const ThreatDetails &details) const
{
    const QString cleaned = QDir::cleanPath(path);
    QString hash;
    for (const Entry &entry : m_entries) {
        if (entry.path != cleaned)
            continue;
        if (entry.isSetting()) {
            if (entry.settingKey == details.settingKey && entry.settingValue == details.settingValue)
                return true;
            continue;
        }
        // An item entry never allows a setting finding at the same path.
        if (!details.settingKey.isEmpty())
            continue;
        // The content is hashed at most once, and only when a matching item entry exists. If it
        // cannot be read, nothing is allowed, so content changed since it was added fails the
        // comparison below.
        if (hash.isEmpty()) {
            QByteArray leaf;
            const FileDescriptor parent(AnchoredPath::openParent(root, cleaned, &leaf));
            hash = parent.get() >= 0 ? QString::fromLatin1(TreeHash::of(parent.get(), leaf).hash) : QString();
            if (hash.isEmpty())
                return false;
        }
        if (entry.hash == hash)
            return true;
    }
    return false;
}
