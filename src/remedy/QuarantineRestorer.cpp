#include "remedy/QuarantineRestorer.h"

#include "platform/AnchoredPath.h"
#include "platform/FileDescriptor.h"
#include "platform/FileKind.h"
#include "platform/FileName.h"
#include "platform/ItemRemover.h"
#include "platform/Log.h"
#include "platform/Volume.h"
#include "remedy/TreeCopier.h"
#include "platform/TreeHash.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool present(int parent, const QByteArray &name)
{
    struct stat info;
    return ::fstatat(parent, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace

QuarantineRestorer::QuarantineRestorer(const QuarantineEntry &entry, int entryFd)
    : m_entry(entry)
    , m_entryFd(entryFd)
{
    const int slash = entry.originalPath.lastIndexOf(u'/');
    m_folderPath = slash <= 0 ? QStringLiteral("/") : entry.originalPath.left(slash);
}

QuarantineRestorer::Outcome QuarantineRestorer::failed(const QString &why) const
{
    return {QuarantineVault::Restore::Failed, {},
            QStringLiteral("%1 was not restored: %2").arg(m_entry.originalPath, why)};
}

QuarantineRestorer::Outcome QuarantineRestorer::run(bool beside)
{
    QByteArray leaf;
    QString why;
    const FileDescriptor parent(openParent(&leaf, &why));
    if (parent.get() < 0)
        return failed(why);
    QByteArray name = leaf;
    bool replace = false;
    if (m_entry.kind == QStringLiteral("setting") && present(parent.get(), leaf)) {
        // The old content goes back only over what the change left.
        const QByteArray now = TreeHash::of(parent.get(), leaf).hash;
        replace = !m_entry.afterHash.isEmpty() && now == m_entry.afterHash.toLatin1();
    }
    if (!replace && present(parent.get(), leaf)) {
        if (!beside)
            return {QuarantineVault::Restore::Exists, {},
                    QStringLiteral("something stands at %1 now; nothing was restored "
                                   "(restore it beside under a new name with --beside)")
                        .arg(m_entry.originalPath)};
        name = besideName(parent.get(), leaf);
    }
    Outcome outcome = putBack(parent.get(), name, replace);
    if (outcome.result == QuarantineVault::Restore::Restored && !m_made.isEmpty())
        outcome.message = QStringLiteral("made again: ") + m_made.join(QStringLiteral(", "));
    return outcome;
}

int QuarantineRestorer::openParent(QByteArray *leaf, QString *why)
{
    const int parent = AnchoredPath::openParentWithoutLinks(m_entry.volume, m_entry.originalPath, leaf);
    if (parent >= 0)
        return parent;
    if (errno == ENOENT)
        return makeParents(leaf, why);
    *why = errno == ELOOP ? QStringLiteral("a folder on the way is a link now, which is not followed")
                          : FileKind::systemError(errno);
    return -1;
}

// Walks down from the volume root making each missing folder with the mode
// it had when the item was taken.
int QuarantineRestorer::makeParents(QByteArray *leaf, QString *why)
{
    const Volume volume(m_entry.volume, QStringLiteral("-"));
    const QString volumePath = volume.volumePath(m_entry.originalPath);
    const QStringList parts = volumePath.split(u'/', Qt::SkipEmptyParts);
    int fd = ::open(FileName::encode(m_entry.volume).constData(), kFolderFlags);
    QString walked;
    for (qsizetype i = 0; fd >= 0 && i + 1 < parts.size(); ++i) {
        walked += u'/' + parts[i];
        const QByteArray name = FileName::encode(parts[i]);
        int next = ::openat(fd, name.constData(), kFolderFlags);
        if (next < 0 && errno == ENOENT) {
            const mode_t mode = m_entry.parentModes.value(walked, 0755);
            if (::mkdirat(fd, name.constData(), mode) == 0 && ::fchmodat(fd, name.constData(), mode, 0) == 0) {
                m_made.append(QStringLiteral("%1 (mode %2)").arg(walked).arg(mode, 4, 8, QLatin1Char('0')));
                Log::line(QStringLiteral("Restore made the folder %1 again, mode %2").arg(volume.host(walked)).arg(mode, 4, 8, QLatin1Char('0')));
            }
            next = ::openat(fd, name.constData(), kFolderFlags);
        }
        const int error = errno;
        ::close(fd);
        fd = next;
        errno = error;
    }
    if (fd < 0) {
        *why = errno == ELOOP || errno == ENOTDIR ? QStringLiteral("a folder on the way is a link or a file now")
                                                  : FileKind::systemError(errno);
        return -1;
    }
    *leaf = FileName::encode(parts.value(parts.size() - 1));
    return fd;
}

QByteArray QuarantineRestorer::besideName(int parent, const QByteArray &leaf) const
{
    // "Name (restored).app": a bundle keeps its extension.
    const int dot = leaf.lastIndexOf('.');
    const QByteArray stem = dot > 0 ? leaf.left(dot) : leaf;
    const QByteArray extension = dot > 0 ? leaf.mid(dot) : QByteArray();
    for (int n = 1;; ++n) {
        const QByteArray tag = n == 1 ? QByteArray(" (restored)") : " (restored " + QByteArray::number(n) + ')';
        const QByteArray name = stem + tag + extension;
        if (!present(parent, name))
            return name;
    }
}

QuarantineRestorer::Outcome QuarantineRestorer::putBack(int parent, const QByteArray &name, bool replace)
{
    const QString path = m_folderPath + u'/' + FileName::decode(name);
    const unsigned flags = replace ? 0 : RENAME_NOREPLACE;
    if (::renameat2(m_entryFd, "item", parent, name.constData(), flags) == 0)
        return {QuarantineVault::Restore::Restored, path, {}};
    if (errno == EEXIST)
        return {QuarantineVault::Restore::Exists, {}, QStringLiteral("something was put at %1 meanwhile").arg(path)};
    if (errno != EXDEV)
        return failed(FileKind::systemError(errno));
    // Another file system: copied beside under a hidden name, checked, renamed.
    const QByteArray hidden = ".sweepling-restore-" + m_entry.id.toLatin1();
    const QString copied = TreeCopier::copy(m_entryFd, "item", parent, hidden);
    const bool same = copied.isEmpty() && TreeHash::of(parent, hidden).hash == m_entry.hash.toLatin1();
    if (same && ::renameat2(parent, hidden.constData(), parent, name.constData(), flags) == 0 && ::fsync(parent) == 0)
        return {QuarantineVault::Restore::Restored, path, {}};
    const QString why = !copied.isEmpty() ? copied
                        : !same         ? QStringLiteral("the copy differs from the quarantined item")
                                        : FileKind::systemError(errno);
    ItemRemover(m_entry.volume).removeItem(m_folderPath + u'/' + QString::fromLatin1(hidden));
    return failed(why);
}
