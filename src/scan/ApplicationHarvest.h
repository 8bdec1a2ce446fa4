#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QUrl>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

// The home folder's application bundles, taken from the listings of the
// one-pass walk instead of a walk of their own. The walk adds every bundle
// the application search of the inventory would find below the home folder
// (AdwareScan::getApplicationList(): hidden entries and the home's Library
// skipped, packages not entered, "*.app" packages kept) and says when it
// has left the home folder; the detector chain waits for that and reads the
// bundles in the order that search gives them. When the walk never reached
// the home folder (stopped first, unreadable, or outside the walked roots),
// wait() answers nothing and the detectors search the home folder
// themselves.
//
// Filled on the walk's thread, read on the detector thread; every member is
// guarded by one mutex.
class ApplicationHarvest
{
public:
    // home: the home folder's host path as bytes, without a trailing slash.
    explicit ApplicationHarvest(QByteArray home);

    const QByteArray &home() const { return m_home; }

    // The walk has gone through the whole home folder; wait() returns.
    void left();
    // An application bundle below the home folder (its host path as bytes).
    void add(QByteArrayView path);
    // Bundles found by a search of a folder the walk does not enter.
    void addAll(const QList<QUrl> &applications);
    // The walk has ended, wherever it was; wait() returns. Idempotent.
    void finish();

    // Blocks until finish(). The bundles in the order of
    // AdwareScan::getApplicationList() over the home folder, or nothing
    // when the walk did not go through the whole home folder.
    std::optional<QList<QUrl>> wait();

    // The order of that search for two paths: depth first, each folder's
    // names in byte order, which is the byte order of the paths with "/"
    // sorting before every other byte.
    static bool searchOrder(const QByteArray &a, const QByteArray &b);

private:
    const QByteArray m_home;
    std::mutex m_lock;
    std::condition_variable m_finished;
    std::vector<QByteArray> m_paths;
    bool m_left = false;
    bool m_done = false;
};
