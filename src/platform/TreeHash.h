#pragma once

#include <QByteArray>
#include <QString>

// The content hash of one item, the quarantine's and the allow list's way of
// telling that an item is the same as before: SHA-256 over the item's sorted
// tree of relative names, types, permission bits, link targets and file
// contents (a file is its contents, a link its target; the item's own name is
// left out, so an item restored under another name keeps its hash). The tree
// is read through directory descriptors, never following a link, and never
// entering another file system. Also counts the bytes of the files, which is
// how the quarantine measures an item against its size limit.
class TreeHash
{
public:
    struct Result
    {
        QByteArray hash;  // hex; empty when the item could not be read whole
        qint64 bytes = 0;
        qint64 entries = 0;
        QString error;
    };

    // The item named leaf in the open folder parent. withContents false
    // only counts (no hash, no file read).
    static Result of(int parent, const QByteArray &leaf, bool withContents = true);
    // The same for a host path (the quarantine's own items, tests).
    static Result ofPath(const QString &path, bool withContents = true);
};
