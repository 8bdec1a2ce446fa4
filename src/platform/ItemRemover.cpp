#include "platform/ItemRemover.h"

#include "platform/AnchoredPath.h"
#include "platform/FileDescriptor.h"
#include "platform/FileKind.h"
#include "platform/FileName.h"
#include "platform/Log.h"
#include "platform/ProtectedFolders.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Deeper folders than this are left in place and reported; each level holds
// one open descriptor while its entries are removed.
constexpr size_t kMaxDepth = 512;

// Every entry that stays is logged; the first one is the reason given.
class Failures
{
public:
    void note(const QByteArray &where, const QString &why)
    {
        const QString text = QStringLiteral("%1: %2").arg(FileName::decode(where), why);
        Log::warning(QStringLiteral("Cannot remove %1").arg(text));
        if (m_first.isEmpty())
            m_first = text;
    }
    void note(const QByteArray &where, int error) { note(where, FileKind::systemError(error)); }
    bool any() const { return !m_first.isEmpty(); }
    const QString &first() const { return m_first; }

private:
    QString m_first;
};

struct Child
{
    QByteArray name;
    unsigned char type;
};

// Reads the whole folder first, so that removing entries cannot upset the
// listing; the stream is closed again, so a walk holds one descriptor per
// level. Answers 0, or the error that kept the folder from being read whole.
int readChildren(int fd, std::vector<Child> &children)
{
    const int copy = ::dup(fd);
    DIR *dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        const int error = errno;
        if (copy >= 0)
            ::close(copy);
        return error;
    }
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (!(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))))
            children.push_back({QByteArray(name), entry->d_type});
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    return error;
}

bool isFolder(int parent, const Child &child)
{
    if (child.type != DT_UNKNOWN)
        return child.type == DT_DIR;
    struct stat info;
    return ::fstatat(parent, child.name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

// Whether the open folder may be entered by a removal that started on
// device: not on another file system, and not the root of a mount (which
// catches a bind mount of a folder of the same file system too, where the
// kernel tells).
bool mayEnter(int fd, dev_t device)
{
    struct statx info;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &info) == 0) {
        const bool mountRoot = (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0
            && (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
        return makedev(info.stx_dev_major, info.stx_dev_minor) == device && !mountRoot;
    }
    struct stat fallback;
    return ::fstat(fd, &fallback) == 0 && fallback.st_dev == device;
}

// Empties one folder tree depth first, one open folder per level, without
// recursion. A folder whose entries could not all be removed is still tried
// (and its failure is the entry's, not reported again).
class TreeEmptier
{
public:
    using Unlink = std::function<int(int, const char *, int)>;

    TreeEmptier(Unlink unlink, dev_t device, Failures &failures)
        : m_unlink(std::move(unlink))
        , m_device(device)
        , m_failures(failures)
    {
    }

    // Empties the folder open at fd (owned here), found at where.
    void empty(int fd, const QByteArray &where)
    {
        enter(fd, {}, where);
        while (!m_stack.empty()) {
            Frame &top = m_stack.back();
            if (top.next == top.children.size())
                leave();
            else
                removeChild(top.children[top.next++]);
        }
    }

private:
    struct Frame
    {
        int fd;
        QByteArray name;  // in the folder of the frame below
        QByteArray where;
        std::vector<Child> children;
        size_t next = 0;
        bool failed = false;
    };

    void enter(int fd, const QByteArray &name, const QByteArray &where)
    {
        Frame frame{fd, name, where, {}};
        if (const int error = readChildren(fd, frame.children)) {
            m_failures.note(where, error);
            frame.failed = true;
        }
        m_stack.push_back(std::move(frame));
    }

    void leave()
    {
        const Frame done = std::move(m_stack.back());
        m_stack.pop_back();
        ::close(done.fd);
        if (m_stack.empty())
            return;
        Frame &parent = m_stack.back();
        if (m_unlink(parent.fd, done.name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT)
            return;
        if (!done.failed)
            m_failures.note(done.where, errno);
        parent.failed = true;
    }

    // Takes the child by value: entering a folder may move the frames.
    void removeChild(const Child child)
    {
        const int parent = m_stack.back().fd;
        const QByteArray where = m_stack.back().where + '/' + child.name;
        if (isFolder(parent, child))
            enterFolder(parent, child.name, where);
        else
            unlinkChild(parent, child.name, where);
    }

    void enterFolder(int parent, const QByteArray &name, const QByteArray &where)
    {
        if (m_stack.size() >= kMaxDepth) {
            fail(where, QStringLiteral("nested too deeply, left in place"));
            return;
        }
        const int fd = ::openat(parent, name.constData(), kFolderFlags);
        if (fd >= 0 && mayEnter(fd, m_device)) {
            enter(fd, name, where);
        } else if (fd >= 0) {
            ::close(fd);
            fail(where, QStringLiteral("on another file system or mount, left in place"));
        } else if (errno == ELOOP || errno == ENOTDIR) {
            unlinkChild(parent, name, where);  // replaced by a link or a file meanwhile
        } else if (errno != ENOENT) {
            fail(where, FileKind::systemError(errno));
        }
    }

    void unlinkChild(int parent, const QByteArray &name, const QByteArray &where)
    {
        if (m_unlink(parent, name.constData(), 0) != 0 && errno != ENOENT)
            fail(where, FileKind::systemError(errno));
    }

    void fail(const QByteArray &where, const QString &why)
    {
        m_failures.note(where, why);
        m_stack.back().failed = true;
    }

    Unlink m_unlink;
    dev_t m_device;
    Failures &m_failures;
    std::vector<Frame> m_stack;
};

ItemRemover::Outcome notRemoved(const Failures &failures)
{
    return {ItemRemover::Result::NotRemoved, failures.first()};
}

ItemRemover::Outcome notRemoved(const QByteArray &where, const QString &why)
{
    Failures failures;
    failures.note(where, why);
    return notRemoved(failures);
}

// A mount point (the item's device differs from its folder's, or the kernel
// marks it as the root of a mount, as for a bind mount within one file
// system) is never emptied: removal would take the mounted file system's
// contents and fail only at the end.
bool isMountPoint(int parent, const QByteArray &leaf)
{
    struct stat folder;
    struct statx item;
    if (::fstat(parent, &folder) != 0
        || ::statx(parent, leaf.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO, &item) != 0)
        return false;
    const bool mountRoot = (item.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0
        && (item.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return mountRoot || makedev(item.stx_dev_major, item.stx_dev_minor) != folder.st_dev;
}

} // namespace

ItemRemover::ItemRemover(QString anchor)
    : m_anchor(anchor.isEmpty() ? QStringLiteral("/") : QDir::cleanPath(anchor))
    , m_volume(m_anchor, QStringLiteral("-"))
{
}

std::optional<QString> ItemRemover::refusal(const QString &path) const
{
    if (!m_volume.contains(path))
        return std::nullopt;  // not an item of the volume: refused on the way
    return ProtectedFolders::reason(m_volume.volumePath(path));
}

int ItemRemover::unlinkEntry(int folder, const char *name, int flags)
{
    return ::unlinkat(folder, name, flags);
}

int ItemRemover::renameEntry(int fromFolder, const char *from, int toFolder, const char *to)
{
    return ::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE);
}

bool ItemRemover::removeItemAtPath(const QString &path, QString *error)
{
    const Outcome outcome = removeItem(path);
    if (error)
        *error = outcome.reason;
    return outcome.result != Result::NotRemoved;
}

ItemRemover::Outcome ItemRemover::removeItem(const QString &path, const std::optional<ItemIdentity> &identity)
{
    const Located item = locate(path, identity);
    if (item.parent < 0)
        return item.outcome;
    const Outcome outcome = removeLocated(item, path);
    ::close(item.parent);
    return outcome;
}

ItemRemover::Located ItemRemover::locate(const QString &path, const std::optional<ItemIdentity> &identity)
{
    Located item;
    const QByteArray where = FileName::encode(path);
    if (AnchoredPath::hasDotComponent(path)) {
        item.outcome = notRemoved(where, QStringLiteral("the path holds a \".\" or \"..\" component and is never removed"));
        return item;
    }
    const QString cleaned = QDir::cleanPath(path);
    if (const std::optional<QString> why = refusal(cleaned)) {
        item.outcome = notRemoved(where, *why);
        return item;
    }
    QByteArray leaf;
    int parent = AnchoredPath::openParentWithoutLinks(m_anchor, cleaned, &leaf);
    if (parent < 0 && errno == ELOOP) {
        // Cleaning takes no link at all; removal only those the scan went through.
        if (!m_linksOnTheWay) {
            item.outcome = notRemoved(where, QStringLiteral("a folder on the way is a link, left in place"));
            return item;
        }
        parent = parentThroughRecordedLinks(cleaned, identity, &leaf, &item.outcome);
        if (parent < 0)
            return item;
    } else if (parent < 0) {
        item.outcome = outcomeWithoutParent(where, errno);
        return item;
    }
    struct stat info;
    std::optional<QString> resolved;
    if (leaf.isEmpty()) {
        item.outcome = notRemoved(where, QStringLiteral("the volume root is never removed"));
    } else if (::fstatat(parent, leaf.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        item.outcome = errno == ENOENT ? Outcome{} : notRemoved(where, FileKind::systemError(errno));
    } else if (const std::optional<QString> changed = identityMismatch(info, identity)) {
        item.outcome = notRemoved(where, *changed);
    } else if (const std::optional<QString> why = (resolved = AnchoredPath::volumePathOf(parent, leaf, m_anchor))
                                                      ? ProtectedFolders::reason(*resolved)
                                                      : std::nullopt) {
        item.outcome = notRemoved(where, *why + QStringLiteral(" (it really lies at ") + *resolved + u')');
    } else if (isMountPoint(parent, leaf)) {
        item.outcome = notRemoved(where, QStringLiteral("a mount point, left in place"));
    } else {
        item.parent = parent;
        item.leaf = leaf;
        item.device = info.st_dev;
        item.inode = info.st_ino;
        item.mode = info.st_mode;
        item.outcome = {Result::Removed, {}};
        return item;
    }
    ::close(parent);
    return item;
}

int ItemRemover::parentThroughRecordedLinks(const QString &path, const std::optional<ItemIdentity> &identity,
                                            QByteArray *leaf, Outcome *outcome) const
{
    const QByteArray where = FileName::encode(path);
    FileDescriptor opened(AnchoredPath::openParent(m_anchor, path, leaf));
    const int parent = opened.get();
    if (parent < 0) {
        *outcome = outcomeWithoutParent(where, errno);
        return -1;
    }
    struct stat info;
    const bool present = ::fstatat(parent, leaf->constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    const std::optional<QString> real = AnchoredPath::volumePathOf(parent, *leaf, m_anchor);
    if (!present) {
        *outcome = Outcome{};  // nothing there, wherever the links lead
    } else if (!identity) {
        *outcome = notRemoved(where, QStringLiteral("a folder on the way is a symbolic link the scan did not record, "
                                                    "which is not followed"));
    } else if (!real || *real != identity->realPath) {
        *outcome = notRemoved(where, changedText() + QStringLiteral(" (a link on the way leads elsewhere now)"));
    } else {
        return opened.release();  // the recorded links still lead to the same place
    }
    return -1;
}

std::optional<QString> ItemRemover::identityMismatch(const struct stat &info,
                                                     const std::optional<ItemIdentity> &identity) const
{
    if (!identity)
        return std::nullopt;
    const ItemIdentity::Type type = S_ISREG(info.st_mode)   ? ItemIdentity::Type::File
                                    : S_ISDIR(info.st_mode) ? ItemIdentity::Type::Folder
                                    : S_ISLNK(info.st_mode) ? ItemIdentity::Type::Link
                                                            : ItemIdentity::Type::Other;
    if (type != identity->type)
        return changedText() + QStringLiteral(" (it was a %1 and is a %2 now)")
                                   .arg(ItemIdentity::typeName(identity->type), ItemIdentity::typeName(type));
    struct stat root;
    const bool remounted = ::stat(FileName::encode(m_anchor).constData(), &root) != 0
                           || quint64(root.st_dev) != identity->volumeDevice;
    if (!remounted && (quint64(info.st_dev) != identity->device || quint64(info.st_ino) != identity->inode))
        return changedText() + QStringLiteral(" (another item is there now)");
    return std::nullopt;
}

ItemRemover::Outcome ItemRemover::removeLocated(const Located &item, const QString &path)
{
    const QByteArray where = FileName::encode(path);
    if (S_ISDIR(item.mode))
        return removeFolder(item.parent, item.leaf, where, item.device, item.inode);
    // A file or link: the name in this folder is removed, never followed.
    if (unlinkEntry(item.parent, item.leaf.constData(), 0) != 0 && errno != ENOENT)
        return notRemoved(where, FileKind::systemError(errno));
    return {Result::Removed, {}};
}

// The folder holding the item could not be opened: nothing is there as the
// volume resolves the path (a folder on the way missing, a file, or a loop
// of links), or it cannot be reached.
ItemRemover::Outcome ItemRemover::outcomeWithoutParent(const QByteArray &where, int error) const
{
    if (error == EXDEV)
        return notRemoved(where, QStringLiteral("not an item of the volume %1").arg(m_anchor));
    if (error == ENOENT || error == ENOTDIR || error == ELOOP)
        return {};
    return notRemoved(where, FileKind::systemError(error));
}

ItemRemover::Outcome ItemRemover::removeFolder(int parent, const QByteArray &name, const QByteArray &where,
                                               quint64 device, quint64 inode)
{
    Failures failures;
    const int fd = ::openat(parent, name.constData(), kFolderFlags);
    struct stat info;
    if (fd < 0) {
        failures.note(where, errno);
    } else if (::fstat(fd, &info) != 0) {
        failures.note(where, errno);
        ::close(fd);
    } else if (quint64(info.st_dev) != device || quint64(info.st_ino) != inode) {
        // Swapped for another folder between the check and the opening.
        ::close(fd);
        return notRemoved(where, changedText() + QStringLiteral(" (replaced while it was removed)"));
    } else {
        TreeEmptier emptier([this](int folder, const char *entry, int flags) { return unlinkEntry(folder, entry, flags); },
                            info.st_dev, failures);
        emptier.empty(fd, where);
    }
    if (unlinkEntry(parent, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT)
        return {Result::Removed, {}};
    if (!failures.any())
        failures.note(where, errno);
    return notRemoved(failures);
}
