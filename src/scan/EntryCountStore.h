#pragma once

#include <QString>

// The count each root's last finished one-pass scan ended with, kept so the
// next scan of the same root can show its progress in percent from the
// start (OnePassWalk). A small JSON file of its own in the per-user state
// folder, not the preferences: the preferences are written once per scan,
// when it starts, and the count is only known at its end.
//
// A missing, unreadable or malformed file reads as no counts (logged once
// when malformed) and is replaced whole on the next store. At most kMaxRoots
// roots are kept. Several processes may store at once: the file is replaced
// atomically and the last writer wins, which costs at most one scan's
// percentages.
class EntryCountStore
{
public:
    static constexpr int kMaxRoots = 64;

    explicit EntryCountStore(QString fileName);
    // The file beside the preferences file settingsFile.
    static QString fileNameForSettings(const QString &settingsFile);

    // 0 when no count is stored for root.
    qint64 countFor(const QString &root) const;
    // Writes the file only when the count changed.
    bool store(const QString &root, qint64 count);

private:
    QString m_fileName;
};
