#include "services/RealTimeScanning.h"

#include "core/NotificationNames.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "scan/ScanDriver.h"
#include "scan/ScanNotice.h"
#include "scan/ScanKindChoice.h"

RealTimeScanning::RealTimeScanning(Platform &platform, ScanDriver &driver, QObject *parent)
    : QObject(parent)
    , m_platform(platform)
    , m_driver(driver)
    , m_settings(platform.defaults())
{
    m_realTimeScanningTimer.setInterval(kIntervalSeconds * 1000);
    m_realTimeScanningTimer.setSingleShot(false);
    connect(&m_realTimeScanningTimer, &QTimer::timeout, this, &RealTimeScanning::scanAdwareRealTime);

    connect(&driver, &ScanDriver::threatAdded, this, [this](const AdwarePtr &threat) {
        if (m_scanIsOurs && threat && isNews(*threat)) {
            m_newThreats.append(threat);
            m_platform.notifications().post(NotificationNames::noteCustom, QVariant::fromValue(threat));
        }
    });
    connect(&driver, &ScanDriver::scanStarted, this, [this] { m_newThreats.clear(); });
    // The alert waits for the end of the scan to be shown everywhere (Scan
    // page, Dashboard, report list): a modal alert inside the driver's
    // signal would hold the other observers back until it is answered.
    connect(&driver, &ScanDriver::scanFinished, this, [this](const ReportPtr &report) {
        // Every scan's list is what has been reported: what it no longer
        // lists is forgotten, so a threat that comes back is news again.
        // A stopped scan, a Custom Scan or one that could not open its root
        // saw only part of the volume, or none, and forgets nothing.
        const bool partial = m_driver.lastScanDuration() == QLatin1String("Stopped")
                             || m_driver.state().scanType == ScanState::CustomScan
                             || !m_driver.unreadableRoot().isEmpty();
        if (!partial)
            m_reported.clear();
        for (const AdwarePtr &adware : m_driver.arrAdwareList()) {
            if (adware)
                m_reported.insert(keyOf(*adware), adware->identity());
        }
        if (!std::exchange(m_scanIsOurs, false))
            return;
        QMetaObject::invokeMethod(
            this,
            [this, report] {
                m_ownReport = report;
                alertIfThreatDetected(report);
                m_ownReport.reset();
            },
            Qt::QueuedConnection);
    });
    connect(&driver, &ScanDriver::scanCancelled, this, [this] { m_scanIsOurs = false; });
}

void RealTimeScanning::realTimeScanning(bool on)
{
    if (!on) {
        m_realTimeScanningTimer.stop();
        return;
    }
    if (!m_settings.isRealTimeProtectionON())
        return;
    m_realTimeScanningTimer.start();
}

void RealTimeScanning::scanAdwareRealTime()
{
    if (m_driver.isScanning())
        return;
    Log::line(QStringLiteral("Real-time scan starts"));
    const QString name = QStringLiteral("Real Time Scan");
    m_driver.adwareScanStart(m_kindChoice ? m_kindChoice->request(name) : ScanRequest{ScanState::QuickScan, name, {}});
    m_scanIsOurs = m_driver.isScanning();
}

void RealTimeScanning::realTimeScanningOnOFMenuBarAction()
{
    const bool on = !m_settings.isRealTimeProtectionON();
    m_settings.setRealTimeProtectionON(on);
    realTimeScanning(on);
    Q_EMIT statusChanged(on);
}

QString RealTimeScanning::statusMenuTitle() const
{
    return QStringLiteral("Real-time Scan %1")
        .arg(m_settings.isRealTimeProtectionON() ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
}

QString RealTimeScanning::keyOf(const Adware &adware)
{
    const ThreatDetails &details = adware.details();
    if (details.settingKey.isEmpty())
        return adware.path();
    return adware.path() + QLatin1Char('\n') + details.settingKey + QLatin1Char('\n') + details.settingValue;
}

bool RealTimeScanning::isNews(const Adware &adware) const
{
    if (m_allowed && m_allowed(adware))
        return false;
    const auto seen = m_reported.constFind(keyOf(adware));
    return seen == m_reported.cend() || *seen != adware.identity();
}

bool RealTimeScanning::announces(const Adware &adware) const
{
    return !m_scanIsOurs || isNews(adware);
}

bool RealTimeScanning::alertIfThreatDetected(const ReportPtr &report)
{
    if (!report || report->adwareCount() == 0)
        return false;
    if (report->reportType() != QStringLiteral("Real Time Scan") && report != m_ownReport)
        return false;
    // Threats reported before and still there are not news.
    if (report == m_ownReport && m_newThreats.isEmpty())
        return false;
    // The alert names what is new: the first threat and how many more.
    QString text = QStringLiteral("Potential threat detected");
    if (!m_newThreats.isEmpty() && m_newThreats.first())
        text += QLatin1Char('\n') + ScanNotice::text(m_newThreats.first()->name(), m_newThreats.size());
    const int answer = m_platform.alerts().ask(
        QStringLiteral("Alert"), text,
        {QStringLiteral("Ignore"), QStringLiteral("Remove"), QStringLiteral("Remind Me Later")}, 2);
    if (answer == 1)
        Q_EMIT showMainWindow();
    return true;
}
