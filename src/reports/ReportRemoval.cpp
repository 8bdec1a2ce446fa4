#include "reports/ReportRemoval.h"

#include "platform/Log.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>

ReportRemoval::ReportRemoval(Platform &platform)
    : m_platform(platform)
    , m_removal(platform)
    , m_guard(platform, [this] { return m_threatPaths; })
{
}

std::optional<QString> ReportRemoval::otherVolumeText(const AdwareScanReport &report) const
{
    return report.otherVolumeText(m_platform.volume().root());
}

void ReportRemoval::recheck(const ReportPtr &report)
{
    if (!report)
        return;
    for (const AdwarePtr &adware : std::as_const(report->adwareList()))
        adware->recheckPresence(m_platform.volume().root());
}

std::optional<QString> ReportRemoval::checkOnly(const ReportPtr &report, const QStringList &paths)
{
    if (!report)
        return paths.value(0);
    const QList<AdwarePtr> &threats = report->adwareList();
    QList<AdwarePtr> chosen;
    for (const QString &path : paths) {
        const QString cleaned = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        const auto threat = std::find_if(threats.cbegin(), threats.cend(), [&](const AdwarePtr &adware) {
            return adware->path() == path || adware->path() == cleaned;
        });
        if (threat == threats.cend())
            return path;
        chosen.append(*threat);
    }
    for (const AdwarePtr &adware : threats)
        adware->setIsChecked(chosen.contains(adware));
    return std::nullopt;
}

ReportRemoval::Outcome ReportRemoval::removeChecked(const ReportPtr &report)
{
    m_removal.emptyLists();
    m_runningBrowsers.clear();
    if (!report)
        return Outcome::Done;
    if (const std::optional<QString> elsewhere = otherVolumeText(*report)) {
        Log::warning(*elsewhere);
        return Outcome::OtherVolume;
    }
    m_threatPaths.clear();
    for (const AdwarePtr &adware : std::as_const(report->adwareList()))
        m_threatPaths.append(adware->path());
    m_runningBrowsers = m_guard.relevantRunningBrowsers();
    if (!m_runningBrowsers.isEmpty())
        return Outcome::BrowsersRunning;

    QList<AdwarePtr> checked;
    QList<AdwarePtr> leftAlone;
    for (const AdwarePtr &adware : std::as_const(report->adwareList()))
        (adware->isChecked() ? checked : leftAlone).append(adware);
    m_removal.setReportId(report->reportId());
    m_removal.removeThisAdware(checked);
    for (const AdwarePtr &adware : std::as_const(leftAlone))
        m_removal.markNoAction(adware);
    report->setAdwareList(m_removal.outcomeList(ThreatRemoval::Order::FailedRemovedLeftAlone));
    return Outcome::Done;
}
