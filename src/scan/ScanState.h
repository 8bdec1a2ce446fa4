#pragma once

#include <QString>
#include <atomic>

// The counters the count and the walk keep while they run, each written by
// the phase that owns it: the entries counted, the entries walked since the
// last progress step, the folders that could not be read, and the end of a
// count phase. All atomic.
struct ScanCounters
{
    // Entries counted by the count phase, and visited by the walk since the last progress step.
    std::atomic<qint64> totalCount{0};
    std::atomic<qint64> totalScanCount{0};
    // Folders the walk could not open or list (permission, I/O error): what
    // lies below them was not compared. Zeroed when a scan starts.
    std::atomic<qint64> unreadableFolders{0};
    std::atomic<int> fileCountCompleted{0};
    // The one-pass walk's measure of progress: the count the last finished
    // scan of the same root ended with (0 when there is none), set by the
    // driver before the walk starts. See OnePassWalk.
    std::atomic<qint64> expectedCount{0};
};

// The flags and counters of one scan. The driver writes the flags; the
// phases read them through ScanHost::state() and write only their
// counters (ScanHost::counters()). Everything that more than one thread
// writes is atomic. customScanDirectory is set on the main thread before any
// scan thread starts and only read while they run.
struct ScanState : ScanCounters
{
    enum ScanType : qint64 { QuickScan = 0, FullSystemScan = 1, CustomScan = 2 };

    std::atomic<qint64> scanType{QuickScan};
    std::atomic<bool> isDeepScan{false};
    std::atomic<bool> isCustomScanning{false};
    std::atomic<bool> isScanning{false};
    std::atomic<bool> isScanStop{false};
    // Finished concurrent tasks (detector chain, walk) of a Full System or
    // Custom Scan, counted by the driver as each task ends; 0 when idle.
    std::atomic<int> ScanTypeCount{0};
    std::atomic<int> detectorStep{0};
    QString customScanDirectory;
};
