#include "scan/ScanDriver.h"

#include "core/AccessController.h"
#include "core/DateWording.h"
#include "core/NotificationNames.h"
#include "core/Preferences.h"
#include "platform/AnchoredPath.h"
#include "platform/FileDescriptor.h"
#include "platform/FileName.h"
#include "platform/ItemIdentity.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "scan/AdwareScan.h"
#include "scan/ApplicationHarvest.h"
#include "scan/DetectionData.h"
#include "scan/EntryCountStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace {
const QString kHighRisk = QStringLiteral("High Risk");

QString reportTypeName(qint64 scanType)
{
    switch (scanType) {
    case ScanState::FullSystemScan:
        return QStringLiteral("Full System Scan");
    case ScanState::CustomScan:
        return QStringLiteral("Custom Scan");
    default:
        return QStringLiteral("Quick Scan");
    }
}

// Whether path lies in folder: the folder itself or below it, never a
// sibling whose name merely starts the same way (~/Downloads2).
bool isInside(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    QString prefix = folder;
    while (prefix.size() > 1 && prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    if (path == prefix)
        return true;
    return path.startsWith(prefix == QLatin1String("/") ? prefix : prefix + QLatin1Char('/'));
}
} // namespace

ScanDriver::ScanDriver(Platform &platform, AccessController &access, ScanPhases phases, QObject *parent)
    : QObject(parent)
    , m_platform(platform)
    , m_access(access)
    , m_preferences(platform.defaults())
    , m_phases(std::move(phases))
{
    // Root choice, a detector chain and one spare: every task on its own thread.
    m_threads.setMaxThreadCount(4);
    qRegisterMetaType<AdwarePtr>("AdwarePtr");
    qRegisterMetaType<ReportPtr>("ReportPtr");
    m_sleeper = [this](double seconds) {
        if (m_paced && seconds > 0)
            QThread::msleep(static_cast<unsigned long>(seconds * 1000));
    };
}

ScanDriver::~ScanDriver()
{
    m_state.isScanStop = true;
    m_threads.waitForDone();
    // The count and the walk run on the global pool: wait for their end.
    std::unique_lock<std::mutex> lock(m_aliveLock);
    m_aliveEnded.wait(lock, [this] { return m_aliveTasks == 0; });
}

QStringList ScanDriver::arrDefaultQuorvaneApp()
{
    return {QStringLiteral("Sweepling"), QStringLiteral("Dupliquor"), QStringLiteral("Memoravel"),
            QStringLiteral("Parcelvault")};
}

QString ScanDriver::getOriginalAppName(const QString &fileName)
{
    static const QList<QPair<QString, QString>> table{
        {QStringLiteral("Sweepling"), QStringLiteral("Sweepling")},
        {QStringLiteral("Dupliquor"), QStringLiteral("Dupliquor Duplicate Finder")},
        {QStringLiteral("Memoravel"), QStringLiteral("Memoravel Memory Optimizer")},
        {QStringLiteral("Parcelvault"), QStringLiteral("Parcelvault Private Folders")},
    };
    for (const auto &[word, product] : table) {
        if (fileName.contains(word))
            return product;
    }
    return {};
}

const Volume &ScanDriver::volume() const
{
    return m_platform.volume();
}

QString ScanDriver::statusString() const
{
    QMutexLocker locker(&m_lock);
    return m_statusString;
}

QDateTime ScanDriver::startScanTimeTemp() const
{
    QMutexLocker locker(&m_lock);
    return m_startScanTimeTemp;
}

QString ScanDriver::resolvedFolder(const Volume &volume, const QString &hostPath)
{
    const QString resolved = QFileInfo(hostPath).canonicalFilePath();
    if (resolved.isEmpty())
        return QDir::cleanPath(hostPath);
    // Below the volume root, the folder keeps the root's own spelling, as
    // every path the detectors build does.
    const QString root = QFileInfo(volume.root()).canonicalFilePath();
    if (!root.isEmpty() && root != volume.root() && root != QLatin1String("/")) {
        if (resolved == root)
            return volume.root();
        if (resolved.startsWith(root + QLatin1Char('/')))
            return volume.root() + resolved.mid(root.size());
    }
    return resolved;
}

std::optional<QString> ScanDriver::customFolderRefusal(const Volume &volume, const QString &hostPath)
{
    const QString folder = QDir::cleanPath(hostPath);
    if (volume.isSystemRoot() || volume.contains(folder))
        return std::nullopt;
    return QStringLiteral("%1 is not on the volume %2, so it cannot be scanned (choose a folder on the volume)")
        .arg(folder, volume.root());
}

void ScanDriver::onMain(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void ScanDriver::startTask(Queue queue, std::function<void()> work)
{
    ++m_runningTasks;
    {
        const std::lock_guard<std::mutex> lock(m_aliveLock);
        ++m_aliveTasks;
    }
    auto run = [this, work = std::move(work)] {
        work();
        onMain([this] {
            --m_runningTasks;
            maybeComplete();
        });
        const std::lock_guard<std::mutex> lock(m_aliveLock);
        --m_aliveTasks;
        m_aliveEnded.notify_all();
    };
    (queue == Queue::Global ? QThreadPool::globalInstance() : &m_threads)->start(run);
}

void ScanDriver::adwareScanStart(const ScanRequest &request)
{
    if (m_state.isScanning || m_completing)
        return;
    m_state.scanType = request.kind;
    m_state.isDeepScan = request.kind == ScanState::FullSystemScan;
    m_state.isCustomScanning = request.kind == ScanState::CustomScan;
    m_state.customScanDirectory = request.folder;
    m_reportType = request.reportType.isEmpty() ? reportTypeName(request.kind) : request.reportType;
    if (!m_wholeDisk)
        m_access.checkForHDAccess();
    m_arrAdwareList.clear();
    m_listedPaths.clear();
    auto allowList = std::make_shared<AllowList>(AllowList::fileNameForSettings(m_platform.defaults().fileName()));
    allowList->load();
    m_allowList = std::move(allowList);
    m_notice.start(++m_scanNumber);

    if (request.kind == ScanState::CustomScan && request.folder.isEmpty()) {
        AlertPresenter::FolderRequest request{QStringLiteral("Scan"), QStringLiteral("Select directory to scan"),
                                              m_platform.volume().homeFolder(), {}};
        const auto folder = m_platform.alerts().chooseFolder(request);
        if (!folder) {
            Q_EMIT scanCancelled();
            return;
        }
        m_state.customScanDirectory = *folder;
    }
    // A link chosen as the folder is resolved here, once: the count and the
    // walk never follow one.
    m_refusalReason.clear();
    if (m_state.scanType == ScanState::CustomScan) {
        m_state.customScanDirectory = resolvedFolder(m_platform.volume(), m_state.customScanDirectory);
        if (const std::optional<QString> why = customFolderRefusal(m_platform.volume(), m_state.customScanDirectory)) {
            m_refusalReason = *why;
            Log::warning(QStringLiteral("Custom Scan refused: %1").arg(*why));
            m_platform.alerts().inform(*why, QStringLiteral("Alert"));
            Q_EMIT scanCancelled();
            return;
        }
    }
    m_unreadableRoot.clear();
    m_unreadableRootReason.clear();
    m_state.unreadableFolders = 0;

    // Stored in UTC: a date stored in local time reads as another moment in another time zone.
    m_preferences.setValue(Preferences::Key::kLastScanDate, QDateTime::currentDateTimeUtc());
    m_state.isScanning = true;
    m_state.isScanStop = false;
    m_state.ScanTypeCount = 0;
    m_state.totalCount = 0;
    m_state.totalScanCount = 0;
    m_state.fileCountCompleted = 0;
    m_state.expectedCount = 0;
    m_walkRoot.clear();
    m_harvest.reset();
    {
        QMutexLocker locker(&m_lock);
        m_startScanTimeTemp = QDateTime();
        m_statusString.clear();
    }
    post(NotificationNames::ScanningStatusChange);
    post(NotificationNames::listChange);
    Q_EMIT scanStarted(m_state.scanType);
    startTask(Queue::NewThread, [this] { scanInBGThread(); });
}

void ScanDriver::stopScan()
{
    if (!m_state.isScanning || m_state.isScanStop)
        return;
    m_state.isScanStop = true;
    Q_EMIT scanStopping();
}

QString ScanDriver::chooseRoot()
{
    const Volume &volume = m_platform.volume();
    const QString home = volume.home(QStringLiteral("/"));
    if (m_wholeDisk)
        return *m_wholeDisk ? volume.root() : home;

    if (m_preferences.sandboxingDone()) {
        if (m_access.isHDAccessible())
            return volume.root();
        const int answer = m_platform.alerts().ask(QStringLiteral("Access Alert"), AccessController::accessAlertText(),
                                                   {QStringLiteral("Continue"), QStringLiteral("Confirm Access")});
        if (answer != 1)
            return home;
        m_access.confirmAccessAction();
        return volume.root();
    }
    if (!m_preferences.contains(Preferences::Key::kSaveDirectory) || !m_access.isUserAccessible())
        m_access.askForScanAccess();
    return home;
}

void ScanDriver::scanInBGThread()
{
    Log::line(QStringLiteral("scanInBGThread"));
    m_state.isScanning = true;
    const QString root = chooseRoot();
    const QString walked = m_state.scanType == ScanState::CustomScan ? m_state.customScanDirectory : root;
    if (!openRoot(walked))
        return;
    if (m_phases.onePass && m_state.scanType != ScanState::QuickScan) {
        m_walkRoot = QDir::cleanPath(walked);
        m_state.expectedCount = EntryCountStore(entryCountFile()).countFor(m_walkRoot);
    }
    switch (m_state.scanType) {
    case ScanState::FullSystemScan:
        startTask(Queue::Global, [this, root] { m_phases.count(*this, root); });
        break;
    case ScanState::CustomScan:
        m_phases.count(*this, m_state.customScanDirectory);
        break;
    default:
        startTask(Queue::NewThread, [this] { scan4AdwareStart(); });
        break;
    }
}

// A root that cannot be opened would give a scan that reads nothing; it is
// named, and the scan completes at once without a report. The home folder is
// reached from the volume root without following a link on the way, as the
// detectors reach it; the volume root itself is taken as given.
bool ScanDriver::openRoot(const QString &root)
{
    const Volume &volume = m_platform.volume();
    const QString cleaned = QDir::cleanPath(root);
    const QString anchor = cleaned != volume.root() && volume.contains(cleaned) ? volume.root() : QString();
    const FileDescriptor fd(cleaned == volume.root()
                                ? ::open(FileName::encode(cleaned).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                : AnchoredPath::openFolder(anchor, cleaned));
    if (fd.get() >= 0)
        return true;
    const int error = errno;
    struct stat st{};
    QString reason;
    if (::lstat(FileName::encode(cleaned).constData(), &st) == 0 && S_ISLNK(st.st_mode))
        reason = QStringLiteral("it is a symbolic link, which is never followed");
    else if (error == ENOENT)
        reason = QStringLiteral("it does not exist");
    else if (error == ENOTDIR)
        reason = QStringLiteral("it is not a folder, or a folder on its way is a symbolic link");
    else
        reason = QString::fromLocal8Bit(std::strerror(error));
    Log::warning(QStringLiteral("Cannot scan %1: %2").arg(cleaned, reason));
    onMain([this, cleaned, reason] {
        m_unreadableRoot = cleaned;
        m_unreadableRootReason = reason;
    });
    return false;
}

void ScanDriver::DeepScanStart(const QStringList &roots)
{
    // A count phase of its own has ended; a one-pass walk says when its
    // count is final.
    if (m_state.fileCountCompleted)
        countEnded();
    const bool walks = m_state.scanType == ScanState::FullSystemScan || m_state.scanType == ScanState::CustomScan;
    if (walks && m_phases.onePass && walksHomeFolder(roots))
        m_harvest = std::make_shared<ApplicationHarvest>(
            FileName::encode(QDir::cleanPath(m_platform.volume().homeFolder())));
    startTask(Queue::NewThread, [this] { scan4AdwareStart(); });
    if (walks)
        startTask(Queue::Global, [this, roots, harvest = m_harvest] {
            m_phases.walk(*this, roots);
            // Whatever the walk did, the detectors waiting for it go on.
            if (harvest)
                harvest->finish();
            ++m_state.ScanTypeCount;
        });
}

// The measure of the walk's progress: the count, or a larger stored one.
void ScanDriver::countEnded()
{
    const qint64 counted = std::max<qint64>(m_state.totalCount, m_state.expectedCount);
    onMain([this, counted] { Q_EMIT countCompleted(counted); });
}

// Whether the home folder lies in a walked root, so the walk lists it.
bool ScanDriver::walksHomeFolder(const QStringList &roots) const
{
    const QString home = QDir::cleanPath(m_platform.volume().homeFolder());
    const QStringList walked = m_state.isCustomScanning ? QStringList{m_state.customScanDirectory} : roots;
    return std::any_of(walked.cbegin(), walked.cend(),
                       [&](const QString &root) { return isInside(home, QDir::cleanPath(root)); });
}

QString ScanDriver::entryCountFile() const
{
    return EntryCountStore::fileNameForSettings(m_platform.defaults().fileName());
}

void ScanDriver::prepareForScan()
{
    {
        QMutexLocker locker(&m_lock);
        m_startScanTimeTemp = QDateTime::currentDateTime();
    }
    m_state.detectorStep = 0;
    // With the one-pass walk, the home folder's applications come from its
    // listings; the detectors search for them only when it did not list the
    // whole home folder.
    std::optional<QList<QUrl>> homeApplications;
    if (const std::shared_ptr<ApplicationHarvest> harvest = m_harvest)
        homeApplications = harvest->wait();
    m_inventory = AdwareScan::takeInventory(m_platform.volume(), homeApplications ? &*homeApplications : nullptr);
    m_state.unreadableFolders += m_inventory.unreadableFolders;
}

void ScanDriver::scan4AdwareStart()
{
    prepareForScan();
    onMain([this] { Q_EMIT inventoriesReady(); });
    if (m_phases.detectors)
        m_phases.detectors(*this);
    ++m_state.ScanTypeCount;
}

void ScanDriver::waitFor(double seconds, const QString &text)
{
    if (m_state.scanType != ScanState::QuickScan)
        return;
    {
        QMutexLocker locker(&m_lock);
        m_statusString = text;
    }
    const int step = m_state.detectorStep.fetch_add(2) + 1;
    onMain([this, text, step] { Q_EMIT ScanningProgressChange(text, step); });
    m_sleeper(seconds);
}

void ScanDriver::pause(double seconds)
{
    m_sleeper(seconds);
}

void ScanDriver::post(const QString &name, const QVariant &object)
{
    if (name == NotificationNames::ScanningProgress && object.isValid())
        m_platform.notifications().post(NotificationNames::UpdateThreat);
    m_platform.notifications().post(name, object);
}

void ScanDriver::maybeComplete()
{
    if (m_completing || !m_state.isScanning || m_runningTasks > 0)
        return;
    doneScan();
}

void ScanDriver::doneScan()
{
    m_completing = true;
    m_state.ScanTypeCount = 0;
    m_state.isScanning = false;
    m_reportType = reportTypeName(m_state.scanType);
    Q_EMIT scanCompleting();
    // The count of a finished one-pass scan is the next scan's measure.
    if (!m_walkRoot.isEmpty() && !m_state.isScanStop && m_state.fileCountCompleted)
        EntryCountStore(entryCountFile()).store(m_walkRoot, m_state.totalCount);
    QTimer::singleShot(m_reportDelay, this, [this] { makeReport(); });
    m_state.totalCount = 0;
    m_state.totalScanCount = 0;
    Log::line(QStringLiteral("..Done scanninG.."));
}

void ScanDriver::makeReport()
{
    QString duration = QStringLiteral("Stopped");
    if (!m_state.isScanStop) {
        const QDateTime start = startScanTimeTemp();
        const QDateTime now = QDateTime::currentDateTime();
        duration = DateWording::stringFromTimeInterval(start.isValid() ? start.msecsTo(now) / 1000.0 : 0.0);
    }
    const bool realTime = m_preferences.isRealTimeProtectionON();
    m_lastScanDuration = duration;
    m_lastScanEnd = QDateTime::currentDateTime();
    m_lastScanUnreadable = m_state.unreadableFolders;
    ReportPtr report;
    if (m_unreadableRoot.isEmpty() && !(realTime && m_arrAdwareList.isEmpty())) {
        report = AdwareScanReport::ScanReportWithAdwareList(m_arrAdwareList, m_lastScanEnd, duration, m_reportType);
        report->setVolume(m_platform.volume().root());
        report->setDataVersion(DetectionData::inUse().dataVersion());
        m_adwareReport = report;
        Q_EMIT reportMade(report);
    }
    m_state.isScanStop = false;
    m_completing = false;
    Q_EMIT scanFinished(report);
}

void ScanDriver::addIfAvail(const QUrl &url, const QString &name, const QString &type, const QString &risk,
                            qint64 size, FindingSource source)
{
    addFinding(url, name, type, risk, size, source, ThreatDetails());
}

void ScanDriver::addFinding(const QUrl &url, const QString &name, const QString &type, const QString &risk,
                            qint64 size, FindingSource source, const ThreatDetails &details)
{
    const QString &root = m_platform.volume().root();
    if (!Adware::fileExistsAtPath(url.toLocalFile(), root))
        return;
    // What the user allowed is not reported while it stays as it was.
    if (const std::shared_ptr<const AllowList> allowed = m_allowList;
        allowed && allowed->allows(root, url.toLocalFile(), details))
        return;
    AdwarePtr adware = Adware::AdwareWithName(name, true, type, size, url, risk.isEmpty() ? kHighRisk : risk);
    adware->setDetails(details);
    // What is there now is what removal may take later, and nothing else.
    adware->setIdentity(ItemIdentity::of(root, adware->path()));
    adware->recheckPresence(root);
    onMain([this, adware, source] {
        // One file may hold several findings, each one line or key of it.
        const QString key = adware->details().settingKey.isEmpty()
                                ? adware->path()
                                : adware->path() + QLatin1Char('\n') + adware->details().settingKey +
                                      QLatin1Char('\n') + adware->details().settingValue;
        if (m_listedPaths.contains(key))
            return;
        if (acceptsFinding(adware, source)) {
            m_listedPaths.insert(key);
            m_arrAdwareList.append(adware);
            Q_EMIT threatAdded(adware);
            // One notification per scan, updated in place; only its first
            // showing makes a sound.
            if (!m_announces || m_announces(*adware)) {
                m_notice.add(adware->name());
                m_platform.userNotifier().deliver(QStringLiteral("Sweepling"), m_notice.text(), m_notice.count() == 1,
                                                  m_notice.tag());
            }
        }
        post(NotificationNames::UpdateThreat);
    });
}

// The listing rules read paths as they are on the volume: the folders the
// volume is mounted below hold no product word and contain no finding.
bool ScanDriver::acceptsFinding(const AdwarePtr &adware, FindingSource source) const
{
    const QString path = adware->path();
    const QString onVolume = m_platform.volume().volumePath(path);
    if (QFileInfo(onVolume).suffix() == QLatin1String("app")) {
        const QStringList words = arrDefaultQuorvaneApp();
        if (std::any_of(words.cbegin(), words.cend(), [&](const QString &w) { return onVolume.contains(w); }))
            return !isMakersOwnProduct(path);
    }
    if (source == FindingSource::Walk)
        return true;
    // What starts programs is kept by every scan kind; a Custom Scan keeps
    // what lies inside its folder.
    if (source == FindingSource::Persistence)
        return m_state.scanType != ScanState::CustomScan || isInCustomFolder(path);
    // A Full System Scan keeps its detectors' findings as well as its walk's:
    // dropping them reported an infected volume cleaner than it is, and a
    // Deep Scan lists at least what a Quick Scan lists.
    switch (m_state.scanType) {
    case ScanState::CustomScan:
        return isInCustomFolder(path);
    default:
        return true;
    }
}

// Containment of volume paths; a chosen folder outside the volume can only
// hold host paths outside it, so there the host paths are compared.
bool ScanDriver::isInCustomFolder(const QString &path) const
{
    const Volume &volume = m_platform.volume();
    const QString &folder = m_state.customScanDirectory;
    if (!volume.contains(folder))
        return isInside(path, folder);
    return volume.contains(path) && isInside(volume.volumePath(path), volume.volumePath(folder));
}

// An application named with one of the maker's product words is one of the
// maker's own products unless an application of that product name is
// installed with a bundle identifier that is not the maker's.
bool ScanDriver::isMakersOwnProduct(const QString &path) const
{
    const QString product = getOriginalAppName(QFileInfo(path).fileName());
    if (product.isEmpty())
        return true;
    const QString installed = m_platform.workspace().fullPathForApplication(product);
    if (installed.isEmpty())
        return true;
    return m_platform.workspace().bundleIdentifier(installed).contains(QLatin1String("com.quorvane"));
}
