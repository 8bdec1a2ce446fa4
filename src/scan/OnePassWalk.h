#pragma once

#include "scan/FolderListing.h"
#include "scan/FolderStack.h"
#include "scan/SignatureMatcher.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <vector>

class ApplicationHarvest;
class ScanHost;
struct ScanCounters;
struct ScanState;

// The count and the walk of a Full System or Custom Scan fused into one
// pass: every folder is listed once per scan, and the same listing is
// counted, compared with the signatures and, below the home folder, searched
// for application bundles (ApplicationHarvest). Folders are read ahead on
// other threads within FolderStack's bounded window (FolderReadAhead's byte
// budget), never as a copy of the tree.
//
// Findings, their order and their values are those of scanDirectory: the
// same depth-first order, each folder's entries in listing order, the same
// signature rules on the volume path, a matching folder not entered. The
// count is the one FileCount keeps (listed folders and listed regular files
// whose name does not begin with "."), kept in totalCount as each folder is
// listed, so it covers what the walk lists.
//
// Progress is a percentage of a counted total, as with the two passes:
// - without a stored count for the root (the first scan of it), no progress
//   step is posted and totalScanCount stays 0 while the listing runs (the
//   bar is indeterminate); when the last folder has been listed the count is
//   final: fileCountCompleted is set, "ScanningProgress" is posted without
//   an object, the host's countEnded() is called, and the steps for every
//   entry visited are posted at once;
// - with a stored count (expectedCount), the measure is known from the
//   start: fileCountCompleted is set, "ScanningProgress" is posted without
//   an object and countEnded() is called before the first listing; each
//   visited entry then counts in totalScanCount and steps are posted against
//   the larger of the running count and the stored one; at the end the
//   remaining steps against the final count are posted.
// The driver stores the final count for the next scan of the same root.
//
// Folders are read ahead only when the first root's listing shows they come
// from the disk (unless the number of read-ahead threads was set).
//
// Nothing is allocated per entry: names are matched as bytes, text is built
// only for a hit, and "ScanningProgressURL" is posted with a sample of the
// current path at most every kSampleInterval (under 30 per second), not
// once per entry.
//
// Runs on one scan thread; shares the driver's counters and stop flag
// through ScanHost.
class OnePassWalk
{
public:
    static constexpr std::chrono::milliseconds kSampleInterval{34};
    // A root listing slower than this (plus a little per entry) came from
    // the disk: the walk then reads ahead.
    static constexpr std::chrono::microseconds kColdListing{100};
    static constexpr std::chrono::nanoseconds kColdPerEntry{1000};

    // The count phase of a one-pass scan: counts nothing itself; unless the
    // scan was stopped, starts the detector chain and the walk over root (or
    // the Custom Scan folder alone) at once.
    static void start(ScanHost &host, const QString &root);
    // The walk over roots (the Custom Scan folder alone when a Custom Scan is
    // running), counting as it goes. The roots walked are those scanDirectory
    // walks.
    static void scan(ScanHost &host, const QStringList &roots);

private:
    struct Frame
    {
        FolderListing listing;
        qsizetype next = 0;
        // The matcher's state after the folder's path and "/", and the
        // signatures in them.
        SignatureMatcher::State state = 0;
        std::vector<int> hits;
        // Its subfolders are searched for applications, it is the home
        // folder, and it is named "Users".
        bool harvest = false;
        bool home = false;
        bool namedUsers = false;
        bool parentNamedUsers = false;
    };

    explicit OnePassWalk(ScanHost &host);

    void walkRoot(const QString &root);
    void walkTree();
    // Lists the current folder onto the frame stack; false when stopped.
    bool push(SignatureMatcher::State pathState, const std::vector<int> &pathHits, bool harvest, bool namedUsers,
              bool parentNamedUsers);
    void pop();
    // Visits the top folder's entries from where it stopped; true when a
    // subfolder was entered and its listing pushed.
    bool visitEntries();
    bool visit(qsizetype index);
    // Decides whether the subfolder name of the top folder is searched for
    // applications, and hands a bundle to the harvest.
    bool harvestsBelow(const Frame &frame, QByteArrayView name, bool matched);
    void offer(QByteArrayView name, std::size_t times);
    void step();
    void sample(QByteArrayView name);
    void measureFromStart();
    void chooseReadAhead(std::chrono::steady_clock::duration listing, const FolderListing &root);
    void endListing();

    ScanHost &m_host;
    const ScanState &m_state;
    ScanCounters &m_counters;
    const SignatureMatcher m_matcher;
    FolderStack m_folders;
    bool m_probeReadAhead;
    ApplicationHarvest *m_harvest;
    std::vector<Frame> m_frames;
    std::vector<int> m_hits;
    const qint64 m_expected;
    // Entries visited while no total is known.
    qint64 m_unreported = 0;
    quint32 m_sinceSample = 0;
    std::chrono::steady_clock::time_point m_lastSample;
};
