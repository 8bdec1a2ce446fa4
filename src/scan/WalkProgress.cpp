#include "scan/WalkProgress.h"

#include "core/NotificationNames.h"
#include "scan/ScanHost.h"

#include <limits>

double WalkProgress::onePercent(qint64 totalCount)
{
    return totalCount > 99 ? double(totalCount / 100) : double(totalCount) / 100.0;
}

int WalkProgress::steps(qint64 scanned, double onePercent)
{
    const double steps = onePercent > 0 ? double(scanned) / onePercent : double(scanned);
    return steps >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(steps);
}

void WalkProgress::check(ScanHost &host)
{
    check(host, host.counters().totalCount);
}

void WalkProgress::check(ScanHost &host, qint64 total)
{
    ScanCounters &counters = host.counters();
    const double percent = onePercent(total);
    const qint64 scanned = counters.totalScanCount;
    if (double(scanned) <= percent)
        return;
    counters.totalScanCount = 0;
    host.post(NotificationNames::ScanningProgress, steps(scanned, percent));
}
