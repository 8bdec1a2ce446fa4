#include "platform/TreeHash.h"

#include "platform/AnchoredPath.h"
#include "platform/FileDescriptor.h"
#include "platform/FileName.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMaxDepth = 512;

class Hasher
{
public:
    Hasher(bool withContents, dev_t device)
        : m_hash(QCryptographicHash::Sha256)
        , m_withContents(withContents)
        , m_device(device)
    {
    }

    // The entry named name in parent, seen at relative path rel.
    bool add(int parent, const QByteArray &name, const QByteArray &rel, int depth)
    {
        struct stat info;
        if (::fstatat(parent, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(rel, errno);
        ++m_result.entries;
        char type = S_ISREG(info.st_mode) ? 'f' : S_ISDIR(info.st_mode) ? 'd' : S_ISLNK(info.st_mode) ? 'l' : 'o';
        feed(rel);
        feed(QByteArray(1, type));
        feedNumber(quint64(info.st_mode & 07777));
        if (S_ISLNK(info.st_mode))
            return addLink(parent, name, rel);
        if (S_ISREG(info.st_mode)) {
            m_result.bytes += info.st_size;
            feedNumber(quint64(info.st_size));
            return !m_withContents || addContents(parent, name, rel);
        }
        if (S_ISDIR(info.st_mode))
            return addFolder(parent, name, rel, depth, info.st_dev);
        return true;  // a FIFO, socket or device: its name, type and mode
    }

    TreeHash::Result finish()
    {
        if (m_result.error.isEmpty() && m_withContents)
            m_result.hash = m_hash.result().toHex();
        return m_result;
    }

private:
    bool addLink(int parent, const QByteArray &name, const QByteArray &rel)
    {
        QByteArray target(4096, '\0');
        const ssize_t length = ::readlinkat(parent, name.constData(), target.data(), target.size());
        if (length < 0)
            return fail(rel, errno);
        feed(target.left(length));
        return true;
    }

    bool addContents(int parent, const QByteArray &name, const QByteArray &rel)
    {
        const FileDescriptor fd(::openat(parent, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
        if (fd.get() < 0)
            return fail(rel, errno);
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return fail(rel, errno);
            if (got == 0)
                return true;
            m_hash.addData(QByteArrayView(buffer.data(), got));
        }
    }

    bool addFolder(int parent, const QByteArray &name, const QByteArray &rel, int depth, dev_t device)
    {
        if (depth >= kMaxDepth)
            return fail(rel, QStringLiteral("nested too deeply"));
        if (device != m_device)
            return fail(rel, QStringLiteral("another file system is mounted inside the item"));
        const FileDescriptor fd(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() < 0)
            return fail(rel, errno);
        const std::optional<std::vector<QByteArray>> listed = AnchoredPath::entryBytes(fd.get());
        if (!listed)
            return fail(rel, errno);
        const std::vector<QByteArray> &names = *listed;
        for (const QByteArray &child : names) {
            if (!add(fd.get(), child, rel + '/' + child, depth + 1))
                return false;
        }
        return true;
    }

    void feed(const QByteArray &bytes)
    {
        feedNumber(quint64(bytes.size()));
        m_hash.addData(bytes);
    }

    void feedNumber(quint64 value)
    {
        const quint64 big = qToBigEndian(value);
        m_hash.addData(QByteArrayView(reinterpret_cast<const char *>(&big), sizeof big));
    }

    bool fail(const QByteArray &rel, int error) { return fail(rel, QString::fromLocal8Bit(std::strerror(error))); }
    bool fail(const QByteArray &rel, const QString &why)
    {
        m_result.error = QStringLiteral("%1: %2").arg(FileName::decode(rel.isEmpty() ? QByteArray(".") : rel), why);
        return false;
    }

    QCryptographicHash m_hash;
    bool m_withContents;
    dev_t m_device;
    TreeHash::Result m_result;
};

} // namespace

TreeHash::Result TreeHash::of(int parent, const QByteArray &leaf, bool withContents)
{
    struct stat info;
    if (::fstatat(parent, leaf.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        Result result;
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    Hasher hasher(withContents, info.st_dev);
    hasher.add(parent, leaf, QByteArray(), 0);
    return hasher.finish();
}

TreeHash::Result TreeHash::ofPath(const QString &path, bool withContents)
{
    const QByteArray encoded = FileName::encode(path);
    const int slash = encoded.lastIndexOf('/');
    const QByteArray folder = slash <= 0 ? QByteArray("/") : encoded.left(slash);
    const FileDescriptor parent(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0) {
        Result result;
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    return of(parent.get(), encoded.mid(slash + 1), withContents);
}
