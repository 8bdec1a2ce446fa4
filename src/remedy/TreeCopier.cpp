/*
 * Carries out TreeCopier::copy with a recursive Copier. The public function stats the source
 * without following a link, records its device, walks the tree through directory descriptors, and
 * flushes the target file system once every entry is made. Copier::copy dispatches on the entry's
 * type. Files, folders and links each create their target, then finishOpen or finishPath restores
 * owner, attributes, mode and times in that order. Every failure goes through fail, which keeps
 * one message in m_error, prefixed by the path inside the item, and returns false so the recursion
 * unwinds at the first error.
 */
#include "remedy/TreeCopier.h"

#include "platform/AnchoredPath.h"
#include "platform/FileDescriptor.h"
#include "platform/FileKind.h"
#include "platform/FileName.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// The item itself is at depth 0. A folder at depth 512 or deeper is refused before it is opened.
// This bounds both the recursion and the descriptors held open, which is two per level of folders
// being copied.
constexpr int kMaxDepth = 512;
// Folders are opened without following a link, so an entry swapped for a link after its fstatat
// fails instead of leading elsewhere.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Holds one copy's state: the device every folder must stay on and the first error met. rel is the
// path inside the item and is used only for messages. It is empty for the item itself and grows by
// '/' plus the child's name at each level.
class Copier
{
public:
    explicit Copier(dev_t device) : m_device(device) {}

    // The type comes from fstatat with AT_SYMLINK_NOFOLLOW, so a link is seen as a link and never
    // as what it points to. A FIFO is made with the source's permission bits, and mkfifoat fails
    // with EEXIST on an existing name.
    bool copy(int from, const QByteArray &name, int to, const QByteArray &target, const QByteArray &rel, int depth)
    {
        struct stat info;
        if (::fstatat(from, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(rel, errno);
        if (S_ISREG(info.st_mode))
            return copyFile(from, name, to, target, rel, info);
        if (S_ISDIR(info.st_mode))
            return copyFolder(from, name, to, target, rel, info, depth);
        if (S_ISLNK(info.st_mode))
            return copyLink(from, name, to, target, rel, info);
        if (S_ISFIFO(info.st_mode)) {
            if (::mkfifoat(to, target.constData(), info.st_mode & 07777) != 0)
                return fail(rel, errno);
            return finishPath(to, target, rel, info);
        }
        return fail(rel, QStringLiteral("a device or socket, which is not copied"));
    }

    const QString &error() const { return m_error; }

private:
    bool copyFile(int from, const QByteArray &name, int to, const QByteArray &target, const QByteArray &rel,
                  const struct stat &info)
    {
        const FileDescriptor in(::openat(from, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
        if (in.get() < 0)
            return fail(rel, errno);
        // O_EXCL makes an existing target name fail with EEXIST instead of being overwritten. Mode
        // 0600 keeps the new file private until finishOpen sets the source's mode.
        const FileDescriptor out(
            ::openat(to, target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.get() < 0)
            return fail(rel, errno);
        if (!copyData(in.get(), out.get(), rel))
            return false;
        return finishOpen(in.get(), out.get(), rel, info);
    }

    bool copyData(int in, int out, const QByteArray &rel)
    {
        for (;;) {
            // With null offsets, copy_file_range moves data from each descriptor's current
            // position, up to 1 GiB a call, until it returns 0 at end of file.
            const ssize_t moved = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (moved > 0)
                continue;
            if (moved == 0)
                return true;
            if (errno == EINTR)
                continue;
            // Only the errors meaning the call is not offered for these descriptors fall through
            // to the read/write loop. Any other error ends the copy.
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
                return fail(rel, errno);
            break;  // not offered between these file systems: copy by hand
        }
        // The fallback copies in 64 KiB blocks, retrying on EINTR and looping on short writes
        // until each block is fully written.
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const ssize_t got = ::read(in, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return fail(rel, errno);
            if (got == 0)
                return true;
            for (ssize_t done = 0; done < got;) {
                const ssize_t put = ::write(out, buffer.data() + done, size_t(got - done));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put < 0)
                    return fail(rel, errno);
                done += put;
            }
        }
    }

    bool copyFolder(int from, const QByteArray &name, int to, const QByteArray &target, const QByteArray &rel,
                    const struct stat &info, int depth)
    {
        if (depth >= kMaxDepth)
            return fail(rel, QStringLiteral("nested too deeply"));
        // Comparing with the device recorded for the item's root refuses any folder that is the
        // mount point of another file system.
        if (info.st_dev != m_device)
            return fail(rel, QStringLiteral("another file system is mounted inside the item"));
        const FileDescriptor in(::openat(from, name.constData(), kFolderFlags));
        if (in.get() < 0)
            return fail(rel, errno);
        // mkdirat fails on an existing name, so a folder is never merged into one already there.
        // Mode 0700 holds until finishOpen sets the source's mode.
        if (::mkdirat(to, target.constData(), 0700) != 0)
            return fail(rel, errno);
        const FileDescriptor out(::openat(to, target.constData(), kFolderFlags));
        if (out.get() < 0)
            return fail(rel, errno);
        const std::optional<std::vector<QByteArray>> listed = AnchoredPath::entryBytes(in.get());
        if (!listed)
            return fail(rel, errno);
        const std::vector<QByteArray> &names = *listed;
        // Each child keeps its name on both sides; only the top-level item can take a different
        // name. Depth grows by one per level.
        for (const QByteArray &child : names) {
            if (!this->copy(in.get(), child, out.get(), child, rel + '/' + child, depth + 1))
                return false;
        }
        // The folder's own times last: making its entries changed them.
        return finishOpen(in.get(), out.get(), rel, info);
    }

    bool copyLink(int from, const QByteArray &name, int to, const QByteArray &target, const QByteArray &rel,
                  const struct stat &info)
    {
        // The link's destination is read into a 4096-byte buffer, keeping one byte spare. truncate
        // then drops the unused zeros, so symlinkat gets exactly the bytes read.
        QByteArray destination(4096, '\0');
        const ssize_t length = ::readlinkat(from, name.constData(), destination.data(), destination.size() - 1);
        if (length < 0)
            return fail(rel, errno);
        destination.truncate(length);
        if (::symlinkat(destination.constData(), to, target.constData()) != 0)
            return fail(rel, errno);
        return finishPath(to, target, rel, info);
    }

    // Owner, mode, extended attributes and times of an open entry.
    bool finishOpen(int in, int out, const QByteArray &rel, const struct stat &info)
    {
        // EPERM from fchown is ignored, so a process that may not give entries away keeps itself
        // as owner. The owner is set before fchmod because a change of owner can clear the
        // set-user and set-group bits.
        if (::fchown(out, info.st_uid, info.st_gid) != 0 && errno != EPERM)
            return fail(rel, errno);
        if (!copyAttributes(in, out, rel))
            return false;
        if (::fchmod(out, info.st_mode & 07777) != 0)
            return fail(rel, errno);
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        if (::futimens(out, times) != 0)
            return fail(rel, errno);
        return true;
    }

    // Owner, mode and times of an entry that cannot be opened (a link, a FIFO).
    bool finishPath(int to, const QByteArray &target, const QByteArray &rel, const struct stat &info)
    {
        if (::fchownat(to, target.constData(), info.st_uid, info.st_gid, AT_SYMLINK_NOFOLLOW) != 0 && errno != EPERM)
            return fail(rel, errno);
        // A link's mode is not set. Owner and times use AT_SYMLINK_NOFOLLOW so they act on the
        // link itself.
        if (!S_ISLNK(info.st_mode) && ::fchmodat(to, target.constData(), info.st_mode & 07777, 0) != 0)
            return fail(rel, errno);
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        if (::utimensat(to, target.constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(rel, errno);
        return true;
    }

    bool copyAttributes(int in, int out, const QByteArray &rel)
    {
        // A first call with a null buffer returns the size of the name list. ENOTSUP means the
        // source has no extended attributes, which counts as success.
        const ssize_t size = ::flistxattr(in, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP || fail(rel, errno);
        QByteArray names(size, '\0');
        const ssize_t got = ::flistxattr(in, names.data(), names.size());
        if (got < 0)
            return fail(rel, errno);
        // The list is a run of zero-terminated names, so split leaves an empty piece after the
        // last zero, and that piece is skipped.
        for (const QByteArray &name : names.left(got).split('\0')) {
            if (name.isEmpty())
                continue;
            const ssize_t length = ::fgetxattr(in, name.constData(), nullptr, 0);
            if (length < 0)
                return fail(rel, errno);
            QByteArray value(length, '\0');
            const ssize_t read = ::fgetxattr(in, name.constData(), value.data(), value.size());
            if (read < 0)
                return fail(rel, errno);
            if (::fsetxattr(out, name.constData(), value.constData(), size_t(read), 0) != 0)
                return fail(rel, QStringLiteral("extended attribute %1 not kept: %2")
                                     .arg(QString::fromLatin1(name), FileKind::systemError(errno)));
        }
        return true;
    }

    bool fail(const QByteArray &rel, int error) { return fail(rel, FileKind::systemError(error)); }
    bool fail(const QByteArray &rel, const QString &why)
    {
        // The item itself has an empty rel, shown as '.'. For example, a failure on file b inside
        // folder a reads "a/b: " followed by the system's message.
        m_error = QStringLiteral("%1: %2").arg(FileName::decode(rel.isEmpty() ? QByteArray(".") : rel), why);
        return false;
    }

    dev_t m_device;
    QString m_error;
};

} // namespace

// The source is stat'ed here only to learn its device; Copier::copy stats it again to choose how
// to copy it.
QString TreeCopier::copy(int sourceParent, const QByteArray &sourceLeaf, int targetParent, const QByteArray &targetLeaf)
{
    struct stat info;
    if (::fstatat(sourceParent, sourceLeaf.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return FileKind::systemError(errno);
    Copier copier(info.st_dev);
    if (!copier.copy(sourceParent, sourceLeaf, targetParent, targetLeaf, QByteArray(), 0))
        return copier.error();
    // syncfs flushes the whole file system holding the target folder, so success is reported only
    // once the copy is on disk.
    if (::syncfs(targetParent) != 0)
        return QStringLiteral("the copy could not be flushed to disk: ") + FileKind::systemError(errno);
    return QString();
}
