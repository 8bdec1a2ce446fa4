#pragma once

#include "scan/Adware.h"
#include "scan/ThreatDetails.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

// The items the user said are theirs ("Always ignore"): a scan does not
// report them, nor notify of them, while they stay as they were. An item is
// allowed by its host path and content hash (TreeHash), so the same path
// with other contents is reported again; a setting finding is allowed by its
// file, key and value. The list is one JSON file beside the preferences
// (UserStateFolder), replaced whole on each change (written beside, flushed,
// renamed) under a lock, each change merged with what another process wrote
// since. A damaged file is kept aside under a new name and the list starts
// empty. A loaded list is only read: a scan's threads may share it.
class AllowList
{
public:
    struct Entry
    {
        QString path;
        QString hash;          // an item's content hash; empty for a setting
        QString settingKey;    // a setting finding's key and value
        QString settingValue;
        QDateTime added;

        bool isSetting() const { return !settingKey.isEmpty(); }
    };

    static QString fileNameForSettings(const QString &settingsFile);
    // An entry as the file and `allow list --json` write it.
    static QJsonObject toJson(const Entry &entry);

    explicit AllowList(QString fileName);

    const QString &fileName() const { return m_fileName; }
    // Reads the file (none: an empty list). False with error() when it
    // cannot be read; a damaged one is set aside (notice()).
    bool load();
    const QList<Entry> &entries() const { return m_entries; }

    // Each change re-reads the file under the lock, applies, and writes.
    // The item at path on the volume at root, as it is now.
    bool addItem(const QString &root, const QString &path);
    bool addSetting(const QString &path, const QString &key, const QString &value);
    // "Always ignore" on a threat: a setting finding by its file, key and
    // value, anything else by its path and content hash.
    bool addThreat(const QString &root, const Adware &adware);
    // Drops every entry for path; false when none was there.
    bool remove(const QString &path);

    // Whether a finding at path (with its details) is allowed: a setting by
    // file, key and value; anything else while its content hash is the one
    // allowed.
    bool allows(const QString &root, const QString &path, const ThreatDetails &details) const;

    const QString &error() const { return m_error; }
    const QString &notice() const { return m_notice; }

private:
    bool change(const std::function<bool(QList<Entry> &)> &apply);
    bool save();

    QString m_fileName;
    QList<Entry> m_entries;
    QString m_error;
    QString m_notice;
};
