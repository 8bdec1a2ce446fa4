#pragma once

#include "platform/ItemIdentity.h"
#include "platform/ItemRemover.h"
#include "remedy/QuarantineEntry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class UserDefaults;
class VaultFolder;

// The per-user quarantine: what removal takes goes here instead of being
// deleted, so it can be put back. An item is taken through the same
// link-free, identity-checked opening as removal (ItemRemover::locate), so the
// vault receives exactly what the scan found, and protected folders and mount
// points are refused as removal refuses them. Within one file system the item
// is renamed into the vault; otherwise it is copied (TreeCopier), the copy is
// checked against the original's content hash, and only then is the original
// removed. Every step is written first to the entry's own record
// (QuarantineEntry::State), so after a crash recover() finishes a move whose
// item is complete in the vault and rolls back one whose item is not: the
// item is always whole in one of the two places. An item above the size
// limit is deleted outright only when the caller agrees, and otherwise
// refused as "too large for the quarantine". A file that removal changes
// instead of deleting (a reset setting, a removed crontab line or hook) keeps
// its previous content here.
//
// One process at a time changes the vault (a FileLock); several processes may
// use it at once. Main thread, or one object per thread.
class QuarantineVault
{
public:
    static constexpr qint64 kDefaultItemLimit = 2LL << 30;
    static constexpr qint64 kDefaultTotalLimit = 5LL << 30;
    static constexpr int kDefaultMaxAgeDays = 30;
    static QString tooLargeText() { return QStringLiteral("too large for the quarantine"); }
    static QString quarantinedText() { return QStringLiteral("Quarantined"); }
    static QString deletedText() { return QStringLiteral("Deleted"); }

    // The vault beside the preferences file settingsFile (UserStateFolder).
    static QString folderForSettings(const QString &settingsFile);

    // The vault beside the preferences file of defaults, with the item limit
    // the preferences set; the first one a process makes for a folder runs
    // recover(). Main thread only.
    static std::shared_ptr<QuarantineVault> forDefaults(UserDefaults &defaults);

    explicit QuarantineVault(const QString &folder);
    ~QuarantineVault();
    QuarantineVault(const QuarantineVault &) = delete;
    QuarantineVault &operator=(const QuarantineVault &) = delete;

    QString folder() const;
    void setItemLimit(qint64 bytes) { m_itemLimit = bytes; }
    qint64 itemLimit() const { return m_itemLimit; }
    // Whether an item above the limit may be deleted outright.
    void setDeleteLarge(bool deleteLarge) { m_deleteLarge = deleteLarge; }

    // What the entry tells of where an item came from.
    struct Origin
    {
        QString reportId;
        QString name;
        QString family;
        QString reason;
    };

    struct Taken
    {
        ItemRemover::Outcome outcome;
        QString id;            // the entry made, if any
        bool deleted = false;  // deleted outright (above the limit)
    };
    // Takes the item at path on the volume remover is anchored at. Removed:
    // in the vault (or deleted outright); Absent: nothing was there;
    // NotRemoved: the item stays where it was, with the reason.
    Taken take(ItemRemover &remover, const QString &path, const std::optional<ItemIdentity> &identity,
               const Origin &origin);

    // Keeps the current content of the file at path (about to be changed
    // inside) as a "setting" entry; its id, or nothing with error().
    std::optional<QString> keepPrevious(const QString &volumeRoot, const QString &path, const Origin &origin);
    // After the change: changed false drops the entry, true records the
    // file's new hash (a restore puts the old content back only over it).
    void sealChange(const QString &id, bool changed);

    // Every entry of the index (stored and deleted), oldest first.
    QList<QuarantineEntry> entries();
    std::optional<QuarantineEntry> entry(const QString &id);

    enum class Restore { Restored, Exists, Unknown, Failed };
    struct Restored
    {
        Restore result = Restore::Failed;
        QString path;     // where the item is now
        QString message;  // what went wrong, or what was done
    };
    // Puts the item back at its original path, never over anything there;
    // beside: under a new name beside it instead.
    Restored restore(const QString &id, bool beside);
    // Deletes the entry's item for good; the entry stays as Deleted.
    bool remove(const QString &id);
    // Deletes the stored entries older than maxAgeDays (when given), then the
    // oldest ones until the stored size is at most maxTotal; answers how many.
    int purge(std::optional<int> maxAgeDays, qint64 maxTotal = kDefaultTotalLimit);

    // Finishes or rolls back every interrupted move; answers one line for
    // each thing it did.
    QStringList recover();

    // "Quarantined", "Deleted", or empty: what became of the item at path
    // removed for the report reportId.
    QString statusOf(const QString &reportId, const QString &path);
    // The same for every item of a report: path -> "Quarantined" or "Deleted".
    QHash<QString, QString> statusesOf(const QString &reportId);

    const QString &error() const { return m_error; }
    QString notice() const { return m_notice; }

    // Tests only: the process kills itself (SIGKILL) once a move reaches this
    // step, as a crash there would leave it.
    enum class Step { None, Journal, Moved, Copied, Verified, OriginalRemoved };
    static void setCrashStepForTests(Step step);

private:
    bool begin();
    bool fail(const QString &message);
    Taken takeLocated(ItemRemover &remover, const ItemRemover::Located &item, const QString &path,
                      QuarantineEntry &entry);
    bool copyIn(const ItemRemover::Located &item, int entryFd, QuarantineEntry &entry);
    void recordParentModes(const QString &volumeRoot, const QString &path, QuarantineEntry &entry) const;
    void recoverEntry(QuarantineEntry entry, QStringList &done);
    // Writes the entry's record and index row.
    bool store(int entryFd, const QuarantineEntry &entry);
    bool storeIndex(const QuarantineEntry &entry, bool drop = false);
    QList<QuarantineEntry> loadIndex();
    Restored restoreLocked(QuarantineEntry entry, bool beside);
    bool removeLocked(QuarantineEntry entry);

    std::unique_ptr<VaultFolder> m_vault;
    qint64 m_itemLimit = kDefaultItemLimit;
    bool m_deleteLarge = false;
    QString m_error;
    QString m_notice;
};
