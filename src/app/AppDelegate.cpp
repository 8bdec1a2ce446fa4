#include "app/AppDelegate.h"
#include "app/AutomaticDataUpdate.h"
#include "app/QuarantinePurger.h"

#include "core/DateWording.h"
#include "core/NotificationNames.h"
#include "core/Preferences.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/UserStateFolder.h"
#include "remedy/DirectRemoval.h"
#include "scan/AllowList.h"

#include <QFile>
#include <QTimer>

AppDelegate::AppDelegate(Platform &platform, QObject *parent)
    : QObject(parent)
    , m_platform(platform)
    , m_engine(platform, this)
    , m_remoteFlag(platform.defaults())
    , m_reportsObj(std::make_unique<Reports>(platform, this))
    , m_scheduler(std::make_unique<Scheduler>(platform, m_engine.driver()))
    , m_realTime(std::make_unique<RealTimeScanning>(platform, m_engine.driver()))
    , m_loginItem(std::make_unique<LoginItem>([&platform]() -> AlertPresenter & { return platform.alerts(); },
                                              m_realTime->settings(),
                                              LoginItem::helperBesideApplication(),
                                              LoginItem::applicationArgumentsFor(platform)))
    , m_directRemoval(std::make_unique<DirectRemoval>(platform))
{
    m_scheduler->setKindChoice(&m_scanKindChoice);
    m_realTime->setKindChoice(&m_scanKindChoice);
    setAllowFilter(allowListFilter(platform));
    // A scan's desktop notification leaves out what the user allows and
    // what real-time protection has told before.
    m_engine.driver().setAnnounces(
        [this](const Adware &adware) { return !isAllowed(adware) && m_realTime->announces(adware); });
    connect(&m_engine.driver(), &ScanDriver::reportMade, m_reportsObj.get(), &Reports::updateReportInDefaults);
    connect(&m_engine.driver(), &ScanDriver::scanFinished, this,
            [this] { setLastScanTextisRepeat(QStringLiteral("N")); });
}

AppDelegate::~AppDelegate() = default;

namespace {
// Far more than any allow list a person keeps; only this much is compared.
constexpr qint64 kAllowListBytes = 16 * 1024 * 1024;
} // namespace

// The user's allow list, read again whenever its file's bytes change (a
// file's times are too coarse to tell two quick changes apart).
AppDelegate::AllowFilter AppDelegate::allowListFilter(Platform &platform)
{
    struct Cache
    {
        QByteArray bytes;
        std::optional<AllowList> list;
    };
    auto cache = std::make_shared<Cache>();
    const QString fileName = AllowList::fileNameForSettings(platform.defaults().fileName());
    const QString root = platform.volume().root();
    return [cache, fileName, root](const Adware &adware) {
        QFile file(fileName);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.read(kAllowListBytes) : QByteArray();
        if (!cache->list || bytes != cache->bytes) {
            cache->list.emplace(fileName);
            cache->list->load();
            cache->bytes = bytes;
        }
        return cache->list->allows(root, adware.path(), adware.details());
    };
}

void AppDelegate::setAllowFilter(AllowFilter filter)
{
    m_allowFilter = std::move(filter);
    m_realTime->setAllowFilter(m_allowFilter);
}

QList<AdwarePtr> AppDelegate::lastScanThreats() const
{
    const ScanDriver &driver = m_engine.driver();
    // A scan of this run that made no report (a clean real-time scan) still
    // is the last scan.
    if (driver.isScanning() || driver.lastScanEnd().isValid())
        return driver.arrAdwareList();
    const QList<ReportPtr> &stored = m_reportsObj->reportList();
    return stored.isEmpty() || !stored.first() ? QList<AdwarePtr>() : stored.first()->adwareList();
}

qsizetype AppDelegate::threatsOnDisk() const
{
    const QString &root = m_platform.volume().root();
    const QList<AdwarePtr> threats = lastScanThreats();
    return std::count_if(threats.cbegin(), threats.cend(), [this, &root](const AdwarePtr &adware) {
        return adware && !isAllowed(*adware) && adware->isPresent(root);
    });
}

QStringList AppDelegate::fullSyatemScanPath() const
{
    return m_engine.fullSyatemScanPath();
}

void AppDelegate::applicationWillFinishLaunching()
{
    m_engine.driver().state().fileCountCompleted = 0;
    m_engine.driver().setFullSystemScanPaths(fullSyatemScanPath());
}

void AppDelegate::applicationDidFinishLaunching()
{
    Preferences &settings = preferences();
    tabtype = 40;
    old = 0;
    m_engine.driver().state().isScanStop = false;
    m_engine.driver().state().isScanning = false;
    m_engine.driver().state().ScanTypeCount = 0;

    m_showsAccessWindow = !m_engine.access().isUserAccessible();
    Q_EMIT interfaceChosen(m_showsAccessWindow);

    settings.setBool(Preferences::Key::NSConstraintBasedLayoutVisualizeMutuallyExclusiveConstraints, false);

    // The flag is cleared at every launch and set again only by the server.
    settings.setBool(Preferences::Key::SandboxingDone, false);
    if (!settings.sandboxingDone())
        m_remoteFlag.checkDataFromURL();

    m_platform.notifications().post(NotificationNames::ScanningStatusChange);
    m_platform.notifications().post(NotificationNames::listChange);

    setLastScanTextisRepeat(QStringLiteral("Y"));
    m_scheduler->restore();
    m_quarantinePurger = std::make_unique<QuarantinePurger>(m_platform.defaults());
    m_quarantinePurger->start();
    m_dataUpdate = std::make_unique<AutomaticDataUpdate>(
        m_platform.defaults(), UserStateFolder::forSettingsFile(m_platform.defaults().fileName()));
    m_dataUpdate->start();
    applyBackgroundSettings();
}

void AppDelegate::applyBackgroundSettings()
{
    Preferences &settings = m_realTime->settings();
    const bool loginStart = settings.runOnStart();
    if (loginStart)
        m_loginItem->terminateHelper();
    // An entry is written again (the helper may have moved) or removed; with
    // neither the setting nor an entry, the user's autostart folder is left alone.
    if (loginStart || m_loginItem->isRegistered())
        m_loginItem->setStartAtLoginEnabled(loginStart);
    m_realTime->realTimeScanning(m_realTime->isRealTimeProtectionON());
}

bool AppDelegate::isScanning() const
{
    return m_engine.driver().isScanning();
}

void AppDelegate::setLastScanTextisRepeat(const QString &flag)
{
    if (!isScanning()) {
        m_lastScanText = DateWording::lastScanText(preferences().value(Preferences::Key::kLastScanDate));
        Q_EMIT lastScanTextChanged(m_lastScanText);
    }
    if (flag == QLatin1String("Y"))
        QTimer::singleShot(10000, this, [this] { setLastScanTextisRepeat(QStringLiteral("Y")); });
}
