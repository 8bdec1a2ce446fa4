#include "core/DashboardStatus.h"

#include "core/AccessController.h"
#include "core/Preferences.h"

namespace {
const QString kNeverScanned = QStringLiteral("A scan has never been run on your system");
const QString kPleaseScan = QStringLiteral("Please perform a full system scan to find and remove adware.");
const QString kThreatsLeft = QStringLiteral("%1 threats from the last scan are still on your Mac");
const QString kRealTimeOff = QStringLiteral("Real-time protection is off");
} // namespace

DashboardStatus::DashboardStatus(AccessController *access, const Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_access(access)
    , m_preferences(preferences)
    , m_launchDate(now())
{
}

QDateTime DashboardStatus::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

void DashboardStatus::refresh()
{
    m_isScanLast3Days = false;
    m_isTodayScan = false;
    m_days = 0;
    m_threatsOnDisk = 0;
    m_realTimeOn = m_realTimeProbe ? m_realTimeProbe() : true;
    m_userDirAccessible = m_accessProbe ? m_accessProbe() : m_access && m_access->isUserAccessible();
    const QDateTime last = m_preferences.date(Preferences::Key::kLastScanDate);
    if (!m_userDirAccessible) {
        m_situation = Situation::NoAccess;
    } else if (!last.isValid()) {
        m_situation = Situation::NeverScanned;
    } else {
        const qint64 seconds = last.secsTo(now());
        m_days = qMax<qint64>(0, seconds / 86400);
        m_isScanLast3Days = seconds < kRecentScanSeconds;
        m_isTodayScan = m_launchDate < last;
        if (m_isTodayScan)
            m_situation = Situation::ThisRun;
        else
            m_situation = m_isScanLast3Days ? Situation::Recent : Situation::DaysAgo;
        // Only a scan has threats to look for again.
        m_threatsOnDisk = m_threatsOnDiskProbe ? qMax<qsizetype>(0, m_threatsOnDiskProbe()) : 0;
    }
    Q_EMIT changed();
}

QString DashboardStatus::attentionText() const
{
    // What is most wrong speaks first: no scan at all, threats left on disk,
    // a scan too old, real-time protection off.
    switch (m_situation) {
    case Situation::NoAccess:
    case Situation::NeverScanned:
        return kNeverScanned;
    case Situation::Recent:
    case Situation::DaysAgo:
    case Situation::ThisRun:
        break;
    }
    if (m_threatsOnDisk > 0)
        return kThreatsLeft.arg(m_threatsOnDisk);
    if (m_situation == Situation::Recent)
        return kPleaseScan;
    if (m_situation == Situation::DaysAgo)
        return QStringLiteral("A scan has not been run on your system for %1 days").arg(m_days);
    if (!m_realTimeOn)
        return kRealTimeOff;
    // The blue box shows; the red box's text stays as it was.
    return {};
}

QString DashboardStatus::accessButtonTitle() const
{
    return m_situation == Situation::NoAccess ? QStringLiteral("Fix Now >") : QStringLiteral("Scan Now");
}

QString DashboardStatus::scanPageText() const
{
    switch (m_situation) {
    case Situation::NoAccess:
    case Situation::NeverScanned:
        return kNeverScanned;
    case Situation::ThisRun:
        return QStringLiteral("Potential Threats Detected");
    case Situation::Recent:
    case Situation::DaysAgo:
        break;
    }
    return kPleaseScan;
}
