#pragma once

#include "remedy/QuarantineEntry.h"
#include "remedy/QuarantineVault.h"

#include <QByteArray>
#include <QString>

// Puts one quarantined item back where it was, for QuarantineVault::restore
// (which holds the vault's lock and keeps the entry's record). The folder that
// held the item is reached the way removal reaches it (no link followed on
// the way); folders missing since are made again with the modes they had,
// each logged. Nothing is ever put over what stands at the path now: the
// item is renamed into place with RENAME_NOREPLACE, or, from another file
// system, copied beside under a hidden name, checked against its hash and
// renamed into place. A setting entry (the previous content of a changed
// file) goes back over the file only while the file still has the content
// the change left.
class QuarantineRestorer
{
public:
    struct Outcome
    {
        QuarantineVault::Restore result = QuarantineVault::Restore::Failed;
        QString path;
        QString message;
    };

    // entryFd: the open entry folder, which holds "item".
    QuarantineRestorer(const QuarantineEntry &entry, int entryFd);

    Outcome run(bool beside);

private:
    int openParent(QByteArray *leaf, QString *why);
    int makeParents(QByteArray *leaf, QString *why);
    QByteArray besideName(int parent, const QByteArray &leaf) const;
    Outcome putBack(int parent, const QByteArray &name, bool replace);
    Outcome failed(const QString &why) const;

    const QuarantineEntry &m_entry;
    int m_entryFd;
    QString m_folderPath;  // host path of the folder that held the item
    QStringList m_made;
};
