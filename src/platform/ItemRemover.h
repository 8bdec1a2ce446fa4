#pragma once

#include "platform/ItemIdentity.h"
#include "platform/Volume.h"

#include <QString>
#include <optional>

// Deletes files and folders of one volume for good, item by item through the
// file-system calls, the way the file manager's permanent removal does; threat
// removal and privacy cleaning both go through it. The item at a path is
// removed itself and never followed when it is a symbolic link. A folder is
// emptied from the inside through directory descriptors, one per level:
// links inside it are removed without touching what they point to, nothing
// on another file system or below a mount point is entered, and folders
// nested deeper than 512 levels are left in place. The folders between the
// volume root and the item are opened without following any link
// (AnchoredPath::openParentWithoutLinks), except the Mac's fixed ones
// ("/tmp" -> "/private/tmp"), and through links the scan recorded only while
// they still lead where they led then. Paths outside the volume, and paths
// with "." or ".." components, are refused: a stored path is never cleaned
// as text. Once the item is checked, everything is deleted relative to the
// open folder that holds it, never through the path again, so a swap after
// the check cannot redirect the deletion.
//
// An identity recorded by the scan (ItemIdentity) binds the removal to the
// item the scan found: the entry must still have its device, inode and type,
// or, when the volume was mounted again since, its type; otherwise it is
// "changed since the scan" and stays.
//
// This is the one place every removal passes through (threat removal and
// privacy cleaning alike), so it is where an item is refused before anything
// is touched: a protected folder (ProtectedFolders: the volume root, system
// folders, home folders and their standard folders, and their ancestors),
// tested on the volume path as given and again on the one the links on the
// way really lead to; and a mount point. A refusal is logged and is the
// outcome's reason; the item counts as not removed.
// unlinkEntry() is the single place that deletes, so tests, which run as root
// and may delete anything, can stand in for a file system that refuses.
struct stat;

class ItemRemover
{
public:
    // The reason of an item that is no longer the one the scan found.
    static QString changedText() { return QStringLiteral("changed since the scan"); }

    enum class Result { Removed, Absent, NotRemoved };

    struct Outcome
    {
        Result result = Result::Absent;
        // Why the item is still there: the first entry that could not be
        // removed and the reason. Empty unless NotRemoved.
        QString reason;
    };

    // anchor: host path of the volume root, trusted as it is ("/" when empty).
    explicit ItemRemover(QString anchor = QStringLiteral("/"));
    virtual ~ItemRemover() = default;

    const QString &anchor() const { return m_anchor; }

    // From now on no link is followed on the way to an item, not even inside
    // the volume: an item whose folders hold a link is left in place and
    // reported (privacy cleaning, which removes a browser's data where it
    // lies and never what a link among its folders points to).
    void refuseLinksOnTheWay() { m_linksOnTheWay = false; }

    // Removes the item at path. Removed or Absent mean that nothing of it
    // remains; every entry that could not be removed is logged.
    Outcome removeItem(const QString &path, const std::optional<ItemIdentity> &identity = std::nullopt);
    // The same as a yes or no: true when nothing of the item remains (also
    // when nothing was there); otherwise error receives the reason.
    bool removeItemAtPath(const QString &path, QString *error = nullptr);

    // The item at path, opened and checked the way removal opens and checks
    // it (its path, protected folders, the links on the way, the identity the
    // scan recorded, mount points) without touching it: the quarantine takes
    // items through it. parent (the caller's to close) is -1 unless the item
    // is there and may go; outcome then says why not (Absent: nothing there).
    struct Located
    {
        int parent = -1;
        QByteArray leaf;
        quint64 device = 0;
        quint64 inode = 0;
        quint32 mode = 0;
        Outcome outcome;
    };
    Located locate(const QString &path, const std::optional<ItemIdentity> &identity = std::nullopt);
    // Deletes a located item relative to its open folder (path is for the
    // messages only).
    Outcome removeLocated(const Located &item, const QString &path);

    // Moves a located item into folder under name (never over anything
    // there): 0, or -1 with errno set (EXDEV: another file system).
    int moveLocated(const Located &item, int folder, const QByteArray &name)
    {
        return renameEntry(item.parent, item.leaf.constData(), folder, name.constData());
    }

protected:
    // renameat2(2) with RENAME_NOREPLACE: the single place that moves an
    // item of the volume away (into the quarantine).
    virtual int renameEntry(int fromFolder, const char *from, int toFolder, const char *to);
    // unlinkat(2): flags 0 for a file or link, AT_REMOVEDIR for an empty
    // folder.
    virtual int unlinkEntry(int folder, const char *name, int flags);

private:
    // Why the item at the (cleaned) host path must stay, from its path alone.
    std::optional<QString> refusal(const QString &path) const;
    Outcome outcomeWithoutParent(const QByteArray &where, int error) const;
    // The folder holding path when a link lies on the way: only where the
    // scan recorded that the links led, and they still lead there; -1 with
    // *outcome set otherwise.
    int parentThroughRecordedLinks(const QString &path, const std::optional<ItemIdentity> &identity,
                                   QByteArray *leaf, Outcome *outcome) const;
    // Why the entry described by info is not the one the scan found, if so.
    std::optional<QString> identityMismatch(const struct stat &info, const std::optional<ItemIdentity> &identity) const;
    Outcome removeFolder(int parent, const QByteArray &name, const QByteArray &where, quint64 device, quint64 inode);

    QString m_anchor;
    Volume m_volume;
    bool m_linksOnTheWay = true;
};
