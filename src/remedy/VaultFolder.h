#pragma once

#include "remedy/QuarantineEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The quarantine's folder on disk: "<state folder>/Quarantine", holding the
// lock file, the index and "items/<id>/", each with its "meta.json" and the
// item itself as "item". The state folder is trusted as named; the vault
// folder, "items" and every entry folder are opened without following a link
// and must be folders of this user, so a vault folder replaced by a link (or
// by anything else) is refused, never written through. Entry names are made
// here (time and random digits), never taken from a volume. Descriptors are
// owned here and closed with the object.
class VaultFolder
{
public:
    explicit VaultFolder(QString folder);
    ~VaultFolder();
    VaultFolder(const VaultFolder &) = delete;
    VaultFolder &operator=(const VaultFolder &) = delete;

    const QString &path() const { return m_folder; }
    QString itemsPath() const { return m_folder + QStringLiteral("/items"); }
    QString entryPath(const QString &id) const { return itemsPath() + u'/' + id; }

    // Opens (making them when missing, mode 0700) the vault and items
    // folders. False with error() when either is not a plain folder of this
    // user.
    bool open();
    int itemsFd() const { return m_items; }
    const QString &error() const { return m_error; }

    // A new, unique entry folder; its id, or nothing with error().
    std::optional<QString> makeEntry();
    // The entry folder's descriptor (the caller's), opened without following
    // a link; -1 with errno set.
    int openEntry(const QString &id) const;
    // Writes meta.json of the entry open at entryFd: beside, flushed, renamed.
    bool writeMeta(int entryFd, const QuarantineEntry &entry);
    std::optional<QuarantineEntry> readMeta(const QString &id) const;
    // The ids of every entry folder, sorted.
    QStringList entryIds() const;
    // Removes the named part of the entry (empty: the whole entry folder).
    bool removeFromEntry(const QString &id, const QString &part = QString());

    static bool isEntryId(const QString &name);

private:
    QString m_folder;
    int m_vault = -1;
    int m_items = -1;
    QString m_error;
};
