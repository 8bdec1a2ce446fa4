#pragma once

#include <QDateTime>
#include <QObject>
#include <functional>

class AccessController;
class Preferences;

// What the Dashboard and the Scan page say about the user's protection,
// without a widget: whether the home folder may be read, when the last scan
// started compared with now and with this run's start, how many threats of
// the last scan are still on disk, and whether real-time protection is on.
// The blue "protected" box shows only when all of it is well. The pages read
// it after changed() and only draw; refresh() (the Dashboard's
// `makeAccessibleUIChanges`) is the one place the situation is worked out.
// The clock and the probes are injectable, so every situation can be tested
// at any date. Main thread only.
class DashboardStatus : public QObject
{
    Q_OBJECT
public:
    // Seconds in which a scan still counts as recent.
    static constexpr qint64 kRecentScanSeconds = 259200;

    enum class Situation {
        NoAccess,     // the home folder cannot be read
        NeverScanned, // no scan has ever started
        ThisRun,      // the last scan started during this run: its threats remain to be seen
        Recent,       // the last scan started before this run, less than 3 days ago
        DaysAgo,      // the last scan started before this run, 3 days ago or more
    };

    DashboardStatus(AccessController *access, const Preferences &preferences, QObject *parent = nullptr);

    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Answers whether the home folder may be read in place of the access
    // controller (the screenshot tour shows the situation without access).
    void setAccessProbe(std::function<bool()> probe) { m_accessProbe = std::move(probe); }
    // Counts the threats of the last scan that are on disk now, allowed
    // items left out (unset: none). Asked at every refresh, so it re-checks
    // the report's records and never walks.
    void setThreatsOnDiskProbe(std::function<qsizetype()> probe) { m_threatsOnDiskProbe = std::move(probe); }
    const std::function<qsizetype()> &threatsOnDiskProbe() const { return m_threatsOnDiskProbe; }
    // Answers whether real-time protection is on (unset: on, the setting's
    // value while it was never stored).
    void setRealTimeProbe(std::function<bool()> probe) { m_realTimeProbe = std::move(probe); }
    QDateTime now() const;
    QDateTime launchDate() const { return m_launchDate; }
    void setLaunchDate(const QDateTime &date) { m_launchDate = date; }

    // Works the situation out again and emits changed().
    void refresh();

    Situation situation() const { return m_situation; }
    bool isUserDirAccessible() const { return m_userDirAccessible; }
    void setUserDirAccessible(bool accessible) { m_userDirAccessible = accessible; }
    bool isScanLast3Days() const { return m_isScanLast3Days; }
    bool isTodayScan() const { return m_isTodayScan; }
    // Whole days since the last scan started (0 when none).
    qint64 daysSinceLastScan() const { return m_days; }

    // Threats of the last scan on disk at the last refresh.
    qsizetype threatsOnDisk() const { return m_threatsOnDisk; }
    bool isRealTimeOn() const { return m_realTimeOn; }

    // The Dashboard: whether the blue box shows (a recent scan of this run,
    // none of its threats left on disk, real-time protection on), the red
    // box's text and its button's title.
    bool isProtectedShown() const
    {
        return m_situation == Situation::ThisRun && m_isScanLast3Days && m_threatsOnDisk == 0 && m_realTimeOn;
    }
    QString attentionText() const;
    QString accessButtonTitle() const;
    // The Scan page's red box: its text ("Potential Threats Detected" after
    // a scan of this run).
    QString scanPageText() const;

Q_SIGNALS:
    void changed();

private:
    AccessController *m_access;
    const Preferences &m_preferences;
    std::function<QDateTime()> m_clock;
    std::function<bool()> m_accessProbe;
    std::function<qsizetype()> m_threatsOnDiskProbe;
    std::function<bool()> m_realTimeProbe;
    QDateTime m_launchDate;
    Situation m_situation = Situation::NoAccess;
    bool m_userDirAccessible = false;
    bool m_isScanLast3Days = false;
    bool m_isTodayScan = false;
    qint64 m_days = 0;
    qsizetype m_threatsOnDisk = 0;
    bool m_realTimeOn = true;
};
