#pragma once

#include <QByteArray>
#include <QString>

// Copies one item between file systems the way a move would leave it: files
// with their contents, folders with their whole tree, symbolic links as links
// (never followed), FIFOs as FIFOs; each entry keeps its permission bits,
// access and modification times, extended attributes and, where the process
// may set it, its owner. Sources and destination are read and written through
// directory descriptors; a destination name that already exists is never
// replaced (every entry is made with O_EXCL or its equivalent). Devices and
// sockets, another file system inside the item, and folders nested deeper
// than 512 levels are refused: the copy then fails, and what it made is the
// caller's to take away. The quarantine copies with it when an item and the
// vault lie on different file systems, and back again on restore.
class TreeCopier
{
public:
    // Copies the item sourceLeaf of sourceParent to targetLeaf of
    // targetParent; empty on success, else why not. The copied data is
    // flushed to disk (syncfs of the target) before it answers.
    static QString copy(int sourceParent, const QByteArray &sourceLeaf, int targetParent, const QByteArray &targetLeaf);
};
