#pragma once

#include "platform/ItemRemover.h"

#include <QDirIterator>
#include <QSet>
#include <cerrno>

// A file system that refuses to delete the entries with the given names, the
// way an immutable file or a read-only mount would (tests run as root, which
// may delete anything else). A refused entry stays, and so does every folder
// above it; everything else is deleted for real.
class RefusingItemRemover : public ItemRemover
{
public:
    explicit RefusingItemRemover(const QString &anchor, QSet<QByteArray> refused = {})
        : ItemRemover(anchor)
        , refusedNames(std::move(refused))
    {
    }

    QSet<QByteArray> refusedNames;

protected:
    int unlinkEntry(int folder, const char *name, int flags) override
    {
        if (refusedNames.contains(QByteArray(name))) {
            errno = EPERM;
            return -1;
        }
        return ItemRemover::unlinkEntry(folder, name, flags);
    }

    // A move (into the quarantine) of a refused entry, or of a folder that
    // holds one, is refused too, as the file system would refuse it.
    int renameEntry(int fromFolder, const char *from, int toFolder, const char *to) override
    {
        const QString path = QStringLiteral("/proc/self/fd/%1/%2").arg(fromFolder).arg(QString::fromLocal8Bit(from));
        bool refused = refusedNames.contains(QByteArray(from));
        for (QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
             !refused && it.hasNext();)
            refused = refusedNames.contains(it.nextFileInfo().fileName().toLocal8Bit());
        if (refused) {
            errno = EPERM;
            return -1;
        }
        return ItemRemover::renameEntry(fromFolder, from, toFolder, to);
    }
};
