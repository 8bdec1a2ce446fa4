#pragma once

#include "remedy/QuarantineEntry.h"

#include <QList>
#include <QString>
#include <optional>

// The quarantine's index: every entry of the vault in one JSON file, so a
// listing or a report's status reads one file instead of every item's. Each
// write replaces the whole file at once (written beside it, flushed, renamed
// over it), so a reader or a crash sees the old index or the new one, never a
// part. The entries' own metadata files are what the index is made from: a
// damaged index (not JSON, not a list, an entry without an id) is kept aside
// under a new name and a new one is built from them. The caller holds the
// vault's lock around a read and the write that follows it.
class QuarantineIndex
{
public:
    explicit QuarantineIndex(QString vaultFolder);

    QString fileName() const;
    // The entries; nothing when the index is missing or damaged (a damaged
    // one has been set aside, and notice() says where).
    std::optional<QList<QuarantineEntry>> load();
    bool save(const QList<QuarantineEntry> &entries);
    // What the last load did that the user should hear of; empty otherwise.
    const QString &notice() const { return m_notice; }
    const QString &error() const { return m_error; }

private:
    QString m_folder;
    QString m_notice;
    QString m_error;
};
