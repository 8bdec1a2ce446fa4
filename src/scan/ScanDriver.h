#pragma once

#include "core/Preferences.h"
#include "scan/AdwareScanReport.h"
#include "scan/AllowList.h"
#include "scan/ScanHost.h"
#include "scan/ScanNotice.h"
#include "scan/ScanPhases.h"
#include "scan/ScanRequest.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>

class AccessController;
class ApplicationHarvest;
class Platform;

// Runs one scan from the click to the report: chooses the root and obtains
// access, runs the detector chain (Quick Scan) or the count phase followed by
// the detector chain and the walk side by side (Full System and Custom
// Scans), turns every finding into a threat record with de-duplication, and
// makes the report at the end. Owned by the application object.
//
// Threads: adwareScanStart(), stopScan() and the completion run on the main
// thread; the root choice and every phase run on their own threads and reach
// the main thread through queued calls. The list of findings is changed on
// the main thread only. A scan completes once, after every task it started
// has ended, so a stopped scan never leaves work running into the next one.
// Views observe the signals below and the platform's notifications.
class ScanDriver : public QObject, public ScanHost
{
    Q_OBJECT
public:
    ScanDriver(Platform &platform, AccessController &access, ScanPhases phases, QObject *parent = nullptr);
    ~ScanDriver() override;

    // The four product words of the maker's own applications, and the
    // product name an application's file name stands for (or nothing).
    static QStringList arrDefaultQuorvaneApp();
    static QString getOriginalAppName(const QString &fileName);

    void setFullSystemScanPaths(const QStringList &signatures) { m_fullSystemScanPaths = signatures; }
    // Status pauses of a Quick Scan: the sleeper is called with every
    // requested pause; the default one sleeps only when paced.
    void setPaced(bool paced) { m_paced = paced; }
    void setSleeper(std::function<void(double)> sleeper) { m_sleeper = std::move(sleeper); }
    // Answers the whole-disk question without asking: true scans from the
    // volume root, false from the home folder. Unset: the stored grants and
    // "SandboxingDone" decide, asking the user when needed.
    void setWholeDiskAccess(std::optional<bool> granted) { m_wholeDisk = granted; }
    // The pause between the scan's end and its report, 100 ms unless set (a
    // window lets its last progress frame show; a terminal has no need).
    void setReportDelay(int milliseconds) { m_reportDelay = milliseconds; }

    // The kind its caller named the running (or last) scan by; completion
    // replaces it by the name of the scan kind.
    QString reportType() const { return m_reportType; }
    // The Custom Scan folder as scanned: the chosen one with its links
    // resolved once (a folder below the volume root keeps that root's
    // spelling). Set when the scan starts.
    QString customScanDirectory() const { return m_state.customScanDirectory; }
    static QString resolvedFolder(const Volume &volume, const QString &hostPath);
    // Why a Custom Scan of the (resolved) folder is refused: it is not on the
    // volume, so nothing found there could be judged or removed as the
    // volume's. Nothing when it may be scanned.
    static std::optional<QString> customFolderRefusal(const Volume &volume, const QString &hostPath);
    // The reason the last Custom Scan was refused, shown to the user; empty
    // when it was not.
    QString refusalReason() const { return m_refusalReason; }

    // Answers whether a threat the scan lists is announced in the scan's
    // desktop notification (unset: every one). Real-time protection stays
    // silent about threats it has reported before; allowed ones never speak.
    void setAnnounces(std::function<bool(const Adware &)> announces) { m_announces = std::move(announces); }

    // The one way to start a scan, for every caller; does nothing while one
    // runs or completes.
    void adwareScanStart(const ScanRequest &request);
    // Asks the running scan to stop: its phases end at their next check and
    // the scan completes as "Stopped" once every task has ended.
    void stopScan();

    bool isScanning() const { return m_state.isScanning; }
    const QList<AdwarePtr> &arrAdwareList() const { return m_arrAdwareList; }
    ReportPtr adwareReport() const { return m_adwareReport; }
    // Duration wording and end of the last finished scan, report or not.
    QString lastScanDuration() const { return m_lastScanDuration; }
    QDateTime lastScanEnd() const { return m_lastScanEnd; }
    // The root the last scan could not open (a missing or unreadable folder,
    // or a symbolic link, which is never followed), with the reason; empty
    // when it could. Such a scan reads nothing: it completes at once and
    // makes no report, and must not read as a clean one.
    QString unreadableRoot() const { return m_unreadableRoot; }
    QString unreadableRootReason() const { return m_unreadableRootReason; }
    // Folders the last scan's walk could not read; what lies below them was
    // not scanned.
    qint64 lastScanUnreadable() const { return m_lastScanUnreadable; }
    QString statusString() const;
    QDateTime startScanTimeTemp() const;

    // The scan state as the application sets it at start-up; the phases
    // read it through ScanHost::state() and write only their counters.
    ScanState &state() { return m_state; }

    // ScanHost
    const Volume &volume() const override;
    const ScanState &state() const override { return m_state; }
    ScanCounters &counters() override { return m_state; }
    const Inventory &inventory() const override { return m_inventory; }
    const QStringList &fullSystemScanPaths() const override { return m_fullSystemScanPaths; }
    void addIfAvail(const QUrl &url, const QString &name, const QString &type, const QString &risk, qint64 size,
                    FindingSource source) override;
    void addFinding(const QUrl &url, const QString &name, const QString &type, const QString &risk, qint64 size,
                    FindingSource source, const ThreatDetails &details) override;
    void waitFor(double seconds, const QString &text) override;
    void pause(double seconds) override;
    // The one adapter of the phases' notifications: a walk's progress step
    // is announced with "UpdateThreat" first.
    void post(const QString &name, const QVariant &object = QVariant()) override;
    void DeepScanStart(const QStringList &roots) override;
    void countEnded() override;
    ApplicationHarvest *applicationHarvest() override { return m_harvest.get(); }

Q_SIGNALS:
    // A scan starts (after a Custom Scan's folder was chosen).
    void scanStarted(qint64 scanType);
    // A Custom Scan's folder chooser was cancelled, or its folder refused
    // (refusalReason()): nothing starts.
    void scanCancelled();
    // A stop was asked for; the scan's completion follows.
    void scanStopping();
    // A Quick Scan's status text and progress step.
    void ScanningProgressChange(const QString &text, int step);
    // The detector phase has its inventories (the scan indicators stop).
    void inventoriesReady();
    // The count phase has ended (with the one-pass walk: its last listing).
    void countCompleted(qint64 totalCount);
    void threatAdded(const AdwarePtr &threat);
    // isScanning has gone back to false; the report follows 0.1 s later.
    void scanCompleting();
    // The report step has run; report is null when none was made.
    void scanFinished(const ReportPtr &report);
    // A report to store.
    void reportMade(const ReportPtr &report);

private:
    void scanInBGThread();
    bool openRoot(const QString &root);
    QString chooseRoot();
    void scan4AdwareStart();
    void prepareForScan();
    enum class Queue { NewThread, Global };
    void startTask(Queue queue, std::function<void()> work);
    void onMain(std::function<void()> work);
    void maybeComplete();
    // Completes the scan (main thread); called once every task has ended.
    void doneScan();
    void makeReport();
    bool acceptsFinding(const AdwarePtr &adware, FindingSource source) const;
    bool isMakersOwnProduct(const QString &path) const;
    bool isInCustomFolder(const QString &path) const;
    bool walksHomeFolder(const QStringList &roots) const;
    QString entryCountFile() const;

    Platform &m_platform;
    AccessController &m_access;
    // The preferences the driver reads and writes (kLastScanDate).
    Preferences m_preferences;
    ScanPhases m_phases;
    ScanState m_state;
    Inventory m_inventory;
    QStringList m_fullSystemScanPaths;

    QList<AdwarePtr> m_arrAdwareList;
    QSet<QString> m_listedPaths;
    // The user's allow list as the scan started; only read while it runs.
    std::shared_ptr<const AllowList> m_allowList;
    std::function<bool(const Adware &)> m_announces;
    ScanNotice m_notice;
    quint64 m_scanNumber = 0;
    ReportPtr m_adwareReport;
    QString m_reportType = QStringLiteral("Quick Scan");
    QString m_lastScanDuration;
    QDateTime m_lastScanEnd;
    QString m_unreadableRoot;
    QString m_refusalReason;
    QString m_unreadableRootReason;
    qint64 m_lastScanUnreadable = 0;

    mutable QMutex m_lock;          // guards the two values below
    QString m_statusString;
    QDateTime m_startScanTimeTemp;

    std::atomic<bool> m_paced{false};
    std::function<void(double)> m_sleeper;
    std::optional<bool> m_wholeDisk;
    int m_reportDelay = 100;
    // The root the running one-pass scan walks (set on the root-choice
    // thread before the walk starts, read on the main thread after it ended),
    // and the home folder's applications as the walk finds them.
    QString m_walkRoot;
    std::shared_ptr<ApplicationHarvest> m_harvest;

    // Tasks started for the current scan and not yet ended (raised on the
    // thread that starts a task, lowered on the main thread when it ends):
    // the scan completes when it is back to 0. And tasks whose thread is
    // still alive, which the destructor waits for.
    std::atomic<int> m_runningTasks{0};
    std::mutex m_aliveLock;
    std::condition_variable m_aliveEnded;
    int m_aliveTasks = 0;
    // The scan's own threads (root choice, detector chains); the global pool
    // runs the count and the walk.
    QThreadPool m_threads;
    // Completion bookkeeping, main thread only.
    bool m_completing = false;
};
