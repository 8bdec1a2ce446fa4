#include "core/AccessController.h"
#include "core/NotificationNames.h"
#include "core/PreferenceKeys.h"
#include "platform/ItemIdentity.h"
#include "scan/AdwareScan.h"
#include "scan/EntryCountStore.h"
#include "scan/OnePassWalk.h"
#include "scan/ScanDriver.h"
#include "support/MacVolumeBuilder.h"
#include "support/TestPlatform.h"

#include <QSignalSpy>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>
#include <QMutex>
#include <gtest/gtest.h>

namespace {

// A stop asked at this very moment of a phase (the phases themselves only
// read the scan state).
void stopNow(ScanHost &host)
{
    static_cast<ScanDriver &>(host).state().isScanStop = true;
}

// Offers a finding for each volume path, as a detector would.
void offer(ScanHost &host, const QString &hostPath, const QString &type = QStringLiteral("Genieo"),
           FindingSource source = FindingSource::Detector)
{
    host.addIfAvail(QUrl::fromLocalFile(hostPath), QFileInfo(hostPath).fileName(), type, QStringLiteral("High Risk"), 0,
                    source);
}

// Runs at a plain volume path and below folders named with signature and
// product words: the listing rules read paths on the volume.
class ScanDriverTest : public ::testing::TestWithParam<VolumePlace>
{
protected:
    ScanDriverTest()
        : test(QString(), QStringLiteral("tester"), GetParam())
        , mac(test.volume())
        , access(test.platform())
    {
        test.platform().defaults().setBool(false, PreferenceKeys::RealTimeScanONOFF);
    }

    std::unique_ptr<ScanDriver> makeDriver(ScanPhases phases)
    {
        auto driver = std::make_unique<ScanDriver>(test.platform(), access, std::move(phases));
        driver->setWholeDiskAccess(false);
        return driver;
    }

    // Runs one scan to its end and answers the report (null when none).
    ReportPtr runScan(ScanDriver &driver, const ScanRequest &request = {})
    {
        QSignalSpy finished(&driver, &ScanDriver::scanFinished);
        driver.adwareScanStart(request);
        EXPECT_TRUE(finished.wait(10000));
        EXPECT_FALSE(driver.isScanning());
        return finished.isEmpty() ? nullptr : finished.first().first().value<ReportPtr>();
    }

    TestPlatform test;
    MacVolumeBuilder mac;
    AccessController access;
};

} // namespace

TEST_P(ScanDriverTest, QuickScanListsEachFindingOnceAndStoresAReport)
{
    const QString a = mac.file(QStringLiteral("~/Library/LaunchAgents/a.plist"));
    const QString b = mac.dir(QStringLiteral("/Library/Application Support/Genieo"));
    auto driver = makeDriver({[&](ScanHost &host) {
                                  offer(host, a, QStringLiteral("Genieo"));
                                  offer(host, a, QStringLiteral("Conduit"));
                                  offer(host, mac.host(QStringLiteral("/missing")));
                                  offer(host, b);
                              },
                              {}, {}});
    QSignalSpy made(driver.get(), &ScanDriver::reportMade);
    const ReportPtr report = runScan(*driver);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->adwareList().size(), 2);
    EXPECT_EQ(report->adwareList().at(0)->path(), a);
    EXPECT_EQ(report->adwareList().at(0)->infections(), QStringLiteral("Genieo"));
    EXPECT_EQ(report->reportType(), QStringLiteral("Quick Scan"));
    EXPECT_NE(report->scanDuration(), QStringLiteral("Stopped"));
    EXPECT_EQ(made.size(), 1);
    const auto delivered = test.platform().userNotifier().delivered();
    // One notification for the scan, updated in place: the same tag, the
    // first name, then the count of the others; only the first one sounds.
    ASSERT_EQ(delivered.size(), 2);
    EXPECT_EQ(delivered.first().title, QStringLiteral("Sweepling"));
    EXPECT_EQ(delivered.first().informativeText, QStringLiteral("Adware Found: a.plist"));
    EXPECT_EQ(delivered.last().informativeText, QStringLiteral("Adware Found: a.plist and 1 more"));
    EXPECT_FALSE(delivered.first().tag.isEmpty());
    EXPECT_EQ(delivered.last().tag, delivered.first().tag);
    EXPECT_TRUE(delivered.first().sound);
    EXPECT_FALSE(delivered.last().sound);
    const QDateTime lastScan =
        UserDefaults(test.settingsFile()).objectForKey(PreferenceKeys::kLastScanDate).toDateTime();
    EXPECT_TRUE(lastScan.isValid());
    EXPECT_EQ(lastScan.timeSpec(), Qt::UTC);
}

TEST_P(ScanDriverTest, RealTimeProtectionLeavesNoReportForACleanScan)
{
    test.platform().defaults().removeObjectForKey(PreferenceKeys::RealTimeScanONOFF);
    auto driver = makeDriver({[](ScanHost &) {}, {}, {}});
    EXPECT_EQ(runScan(*driver), nullptr);
    test.platform().defaults().setBool(false, PreferenceKeys::RealTimeScanONOFF);
    const ReportPtr report = runScan(*driver);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->adwareCount(), 0u);
}

TEST_P(ScanDriverTest, StoppedQuickScanCompletesAsStoppedAndTheNextRunsNormally)
{
    const QString a = mac.file(QStringLiteral("~/a"));
    bool stop = true;
    auto driver = makeDriver({[&](ScanHost &host) {
                                  offer(host, a);
                                  if (stop)
                                      stopNow(host);
                              },
                              {}, {}});
    const ReportPtr stopped = runScan(*driver);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->scanDuration(), QStringLiteral("Stopped"));
    stop = false;
    const ReportPtr next = runScan(*driver);
    ASSERT_TRUE(next);
    EXPECT_NE(next->scanDuration(), QStringLiteral("Stopped"));
}

TEST_P(ScanDriverTest, StatusStepsAreQuickScanOnlyAndPausesGoThroughTheSleeper)
{
    QList<double> slept;
    auto driver = makeDriver({[](ScanHost &host) {
                                  host.waitFor(0.2, QStringLiteral("FkCodec"));
                                  host.waitFor(0.1, QStringLiteral("Yontoo"));
                                  host.pause(0.5);
                              },
                              [](ScanHost &host, const QString &root) { host.DeepScanStart({root}); },
                              [](ScanHost &, const QStringList &) {}});
    driver->setSleeper([&](double s) { slept.append(s); });
    QSignalSpy steps(driver.get(), &ScanDriver::ScanningProgressChange);
    runScan(*driver);
    EXPECT_EQ(slept, (QList<double>{0.2, 0.1, 0.5}));
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps.at(1).at(0).toString(), QStringLiteral("Yontoo"));
    EXPECT_EQ(steps.at(1).at(1).toInt(), 3);

    slept.clear();
    runScan(*driver, {ScanState::FullSystemScan});
    EXPECT_EQ(slept, QList<double>{0.5});
}

TEST_P(ScanDriverTest, FullSystemScanKeepsTheWalksAndTheDetectorsFindingsAndEndsAfterBothTasks)
{
    const QString seenByDetector = mac.file(QStringLiteral("~/Library/LaunchAgents/d.plist"));
    const QString seenByWalk = mac.file(QStringLiteral("~/Downloads/Genieo.dmg"));
    std::atomic<bool> walkEnded{false};
    auto driver = makeDriver({[&](ScanHost &host) { offer(host, seenByDetector); },
                              [](ScanHost &host, const QString &root) { host.DeepScanStart({root}); },
                              [&](ScanHost &host, const QStringList &roots) {
                                  EXPECT_EQ(roots, QStringList{host.volume().home(QStringLiteral("/"))});
                                  QThread::msleep(50);
                                  offer(host, seenByWalk, QStringLiteral("Adware"), FindingSource::Walk);
                                  walkEnded = true;
                              }});
    const ReportPtr report = runScan(*driver, {ScanState::FullSystemScan});
    EXPECT_TRUE(walkEnded);
    ASSERT_TRUE(report);
    // A detector's finding is no longer dropped: a Deep Scan of an infected
    // home folder must not read cleaner than a Quick Scan of it.
    QStringList paths;
    for (const AdwarePtr &adware : report->adwareList())
        paths.append(adware->path());
    paths.sort();
    QStringList expected{seenByDetector, seenByWalk};
    expected.sort();
    EXPECT_EQ(paths, expected);
    EXPECT_EQ(report->reportType(), QStringLiteral("Full System Scan"));
}

// The phases never complete a scan: the driver does when the last task it
// started has ended, whichever of the detector chain and the walk that is.
TEST_P(ScanDriverTest, AFullScanCompletesWhenItsLastTaskEndsWhicheverThatIs)
{
    for (const bool detectorsLast : {true, false}) {
        std::atomic<bool> detectorsEnded{false};
        std::atomic<bool> walkEnded{false};
        auto driver = makeDriver({[&](ScanHost &) {
                                      if (detectorsLast)
                                          QThread::msleep(50);
                                      detectorsEnded = true;
                                  },
                                  [](ScanHost &host, const QString &root) { host.DeepScanStart({root}); },
                                  [&](ScanHost &, const QStringList &) {
                                      if (!detectorsLast)
                                          QThread::msleep(50);
                                      walkEnded = true;
                                  }});
        bool bothEndedFirst = false;
        QObject::connect(driver.get(), &ScanDriver::scanCompleting, driver.get(),
                         [&] { bothEndedFirst = detectorsEnded && walkEnded; });
        ASSERT_TRUE(runScan(*driver, {ScanState::FullSystemScan})) << detectorsLast;
        EXPECT_TRUE(bothEndedFirst) << detectorsLast;
        EXPECT_EQ(driver->state().ScanTypeCount, 0) << "idle again";
        EXPECT_FALSE(driver->isScanning());
    }
}

// "UpdateThreat" leaves the driver alone: before each of the walk's progress
// steps and after each finding listed, never before the count's last post.
TEST_P(ScanDriverTest, UpdateThreatIsPostedByTheDriverBeforeEveryWalkStep)
{
    const QString found = mac.file(QStringLiteral("~/Downloads/Genieo.dmg"));
    auto driver = makeDriver({[](ScanHost &) {},
                              [](ScanHost &host, const QString &root) {
                                  host.post(NotificationNames::ScanningProgress);
                                  host.DeepScanStart({root});
                              },
                              [&](ScanHost &host, const QStringList &) {
                                  host.post(NotificationNames::ScanningProgress, 3);
                                  offer(host, found, QStringLiteral("Adware"), FindingSource::Walk);
                              }});
    QStringList trace;
    QMutex lock;
    test.platform().notifications().addObserver({}, driver.get(), [&](const Notification &note) {
        const QMutexLocker locker(&lock);
        if (note.name == NotificationNames::UpdateThreat)
            trace << QStringLiteral("U");
        else if (note.name == NotificationNames::ScanningProgress)
            trace << (note.object.isValid() ? QStringLiteral("P") + note.object.toString() : QStringLiteral("P"));
    });
    ASSERT_TRUE(runScan(*driver, {ScanState::FullSystemScan}));
    const QMutexLocker locker(&lock);
    EXPECT_EQ(trace, (QStringList{"P", "U", "P3", "U"}));
}

TEST_P(ScanDriverTest, StoppedFullScanWaitsForEveryTaskBeforeCompleting)
{
    std::atomic<bool> walkEnded{false};
    auto driver = makeDriver({[](ScanHost &host) { stopNow(host); },
                              [](ScanHost &host, const QString &root) { host.DeepScanStart({root}); },
                              [&](ScanHost &, const QStringList &) {
                                  QThread::msleep(100);
                                  walkEnded = true;
                              }});
    QSignalSpy completing(driver.get(), &ScanDriver::scanCompleting);
    const ReportPtr report = runScan(*driver, {ScanState::FullSystemScan});
    EXPECT_TRUE(walkEnded);
    EXPECT_EQ(completing.size(), 1);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->scanDuration(), QStringLiteral("Stopped"));
}

TEST_P(ScanDriverTest, CustomScanKeepsOnlyFindingsInsideTheChosenFolder)
{
    const QString folder = mac.dir(QStringLiteral("~/Downloads"));
    const QString inside = mac.file(QStringLiteral("~/Downloads/x/Genieo.app.zip"));
    const QString sibling = mac.file(QStringLiteral("~/Downloads2/Genieo.zip"));
    const QString outside = mac.file(QStringLiteral("/Library/LaunchAgents/g.plist"));
    QString countedRoot;
    auto driver = makeDriver({[&](ScanHost &host) {
                                  offer(host, inside);
                                  offer(host, sibling);
                                  offer(host, outside);
                              },
                              [&](ScanHost &host, const QString &root) {
                                  countedRoot = root;
                                  host.DeepScanStart({root});
                              },
                              [](ScanHost &, const QStringList &) {}});
    test.alerts().answer(folder);
    const ReportPtr report = runScan(*driver, {ScanState::CustomScan});
    EXPECT_EQ(countedRoot, folder);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->adwareList().size(), 1);
    EXPECT_EQ(report->adwareList().first()->path(), inside);
    EXPECT_EQ(report->reportType(), QStringLiteral("Custom Scan"));
}

TEST_P(ScanDriverTest, LaunchItemFindingsAreKeptByEveryScanKindACustomScanInsideItsFolder)
{
    const QString agent = mac.file(QStringLiteral("~/Library/LaunchAgents/com.x.service.plist"));
    const QString daemon = mac.file(QStringLiteral("/Library/LaunchDaemons/com.x.system.plist"));
    auto driver = makeDriver({[&](ScanHost &host) {
                                  offer(host, agent, QStringLiteral("Adload"), FindingSource::Persistence);
                                  offer(host, daemon, QStringLiteral("Adload"), FindingSource::Persistence);
                              },
                              [](ScanHost &host, const QString &root) { host.DeepScanStart({root}); },
                              [](ScanHost &, const QStringList &) {}});
    for (const auto type : {ScanState::QuickScan, ScanState::FullSystemScan}) {
        const ReportPtr report = runScan(*driver, {type});
        ASSERT_TRUE(report);
        EXPECT_EQ(report->adwareList().size(), 2) << type;
    }
    test.alerts().answer(mac.dir(QStringLiteral("~/Library")));
    const ReportPtr report = runScan(*driver, {ScanState::CustomScan});
    ASSERT_TRUE(report);
    ASSERT_EQ(report->adwareList().size(), 1);
    EXPECT_EQ(report->adwareList().first()->path(), agent);
}

TEST_P(ScanDriverTest, CancelledCustomFolderStartsNothingAndSecondStartIsIgnored)
{
    int detectorRuns = 0;
    auto driver = makeDriver({[&](ScanHost &) { ++detectorRuns; }, {}, {}});
    QSignalSpy cancelled(driver.get(), &ScanDriver::scanCancelled);
    driver->adwareScanStart({ScanState::CustomScan});
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_FALSE(driver->isScanning());

    QSignalSpy started(driver.get(), &ScanDriver::scanStarted);
    QSignalSpy finished(driver.get(), &ScanDriver::scanFinished);
    driver->adwareScanStart({ScanState::QuickScan});
    driver->adwareScanStart({ScanState::QuickScan});
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(detectorRuns, 1);
}

TEST_P(ScanDriverTest, MakersOwnApplicationsAreListedOnlyWhenAnImpostorIsInstalled)
{
    const QString helper = mac.app(QStringLiteral("~/Downloads/Sweepling Helper.app"), QStringLiteral("com.fake.helper"));
    const QString other = mac.app(QStringLiteral("~/Downloads/Genieo.app"), QStringLiteral("com.genieo"));
    auto driver = makeDriver({[&](ScanHost &host) {
                                  offer(host, helper);
                                  offer(host, other);
                              },
                              {}, {}});
    // Nothing called "Sweepling" installed: the helper is not listed.
    ReportPtr report = runScan(*driver);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->adwareList().size(), 1);

    // The genuine product installed: still not listed.
    const QString genuine = mac.app(QStringLiteral("/Applications/Sweepling.app"), QStringLiteral("com.quorvane.sweepling"));
    report = runScan(*driver);
    EXPECT_EQ(report->adwareList().size(), 1);

    // An impostor of the product name installed: listed.
    QDir(genuine).removeRecursively();
    mac.app(QStringLiteral("/Applications/Sweepling.app"), QStringLiteral("com.impostor.sweepling"));
    report = runScan(*driver);
    EXPECT_EQ(report->adwareList().size(), 2);
    EXPECT_EQ(ScanDriver::getOriginalAppName(QStringLiteral("Dupliquor Pro.app")), QStringLiteral("Dupliquor Duplicate Finder"));
    EXPECT_TRUE(ScanDriver::getOriginalAppName(QStringLiteral("Clean Mac.app")).isEmpty());
}

TEST_P(ScanDriverTest, StopScanEndsTheRunningScanAsStopped)
{
    auto driver = makeDriver({[&](ScanHost &host) {
                                  while (!host.state().isScanStop)
                                      QThread::msleep(5);
                              },
                              {}, {}});
    QSignalSpy finished(driver.get(), &ScanDriver::scanFinished);
    driver->adwareScanStart({});
    QSignalSpy stopping(driver.get(), &ScanDriver::scanStopping);
    QTimer::singleShot(50, driver.get(), [&] {
        driver->stopScan();
        driver->stopScan();
    });
    ASSERT_TRUE(finished.wait(10000));
    const auto report = finished.first().first().value<ReportPtr>();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->scanDuration(), QStringLiteral("Stopped"));
    // One stop is announced once; a stop with no scan running does nothing.
    EXPECT_EQ(stopping.size(), 1);
    driver->stopScan();
    EXPECT_EQ(stopping.size(), 1);
    EXPECT_FALSE(driver->state().isScanStop);
}

// Each start carries its own request: nothing of one caller's scan (its
// kind, its name, its folder) leaks into the next.
TEST_P(ScanDriverTest, EachRequestStartsItsOwnKindAndFolder)
{
    const QString first = mac.dir(QStringLiteral("~/Downloads"));
    const QString second = mac.dir(QStringLiteral("~/Desktop"));
    QStringList counted;
    auto driver = makeDriver({[](ScanHost &) {},
                              [&](ScanHost &host, const QString &root) {
                                  counted.append(root);
                                  host.DeepScanStart({root});
                              },
                              [](ScanHost &, const QStringList &) {}});
    QSignalSpy started(driver.get(), &ScanDriver::scanStarted);
    ASSERT_TRUE(runScan(*driver, {ScanState::CustomScan, QStringLiteral("Scheduled Scan"), first}));
    EXPECT_EQ(test.alerts().requests().size(), 0);
    // A Custom Scan without a folder asks for one, not the last scan's.
    test.alerts().answer(second);
    ASSERT_TRUE(runScan(*driver, {ScanState::CustomScan}));
    EXPECT_EQ(counted, (QStringList{first, second}));
    // A Quick Scan after them counts nothing and is named by its kind.
    const ReportPtr quick = runScan(*driver, {ScanState::QuickScan, QStringLiteral("Real Time Scan"), {}});
    ASSERT_TRUE(quick);
    EXPECT_EQ(counted.size(), 2);
    EXPECT_EQ(quick->reportType(), QStringLiteral("Quick Scan"));
    EXPECT_FALSE(driver->state().isCustomScanning);
    ASSERT_EQ(started.size(), 3);
    EXPECT_EQ(started.at(2).first().toLongLong(), ScanState::QuickScan);
}

// A home folder that is a link is never followed: the scan would read
// nothing there, so it names the folder, runs no phase and makes no report
// rather than completing as a clean scan.
TEST_P(ScanDriverTest, ARootThatCannotBeOpenedEndsTheScanAtOnceWithoutAReport)
{
    const QString home = test.volume().homeFolder();
    const QString elsewhere = mac.dir(QStringLiteral("/Elsewhere/tester"));
    mac.file(QStringLiteral("/Elsewhere/tester/Library/LaunchAgents/com.genieo.plist"));
    ASSERT_TRUE(QDir(home).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere, home));
    int detectorRuns = 0;
    int counts = 0;
    auto driver = makeDriver({[&](ScanHost &) { ++detectorRuns; }, [&](ScanHost &, const QString &) { ++counts; }, {}});
    QSignalSpy made(driver.get(), &ScanDriver::reportMade);
    for (const qint64 type : {ScanState::QuickScan, ScanState::FullSystemScan}) {
        EXPECT_FALSE(runScan(*driver, {ScanState::ScanType(type)}));
        EXPECT_EQ(driver->unreadableRoot(), home);
        EXPECT_TRUE(driver->unreadableRootReason().contains(QLatin1String("symbolic link")))
            << qPrintable(driver->unreadableRootReason());
    }
    // A Custom Scan folder that cannot be opened (gone since it was chosen).
    EXPECT_FALSE(runScan(*driver, {ScanState::CustomScan, {}, mac.host(QStringLiteral("/Gone"))}));
    EXPECT_EQ(driver->unreadableRoot(), mac.host(QStringLiteral("/Gone")));
    EXPECT_EQ(detectorRuns, 0);
    EXPECT_EQ(counts, 0);
    EXPECT_TRUE(made.isEmpty());

    // Once the home folder is a folder again, the next scan runs and says so.
    ASSERT_TRUE(QFile::remove(home));
    mac.dir(QStringLiteral("~"));
    EXPECT_TRUE(runScan(*driver, {ScanState::QuickScan}));
    EXPECT_TRUE(driver->unreadableRoot().isEmpty());
    EXPECT_EQ(detectorRuns, 1);
}

// The chosen folder is resolved once, when the scan starts: the count and
// the walk get the link's target (they never follow a link themselves), and
// findings inside the target are kept.
TEST_P(ScanDriverTest, ACustomScanOfALinkScansItsTargetAndNamesIt)
{
    const QString target = mac.dir(QStringLiteral("~/Downloads/Real"));
    const QString inside = mac.file(QStringLiteral("~/Downloads/Real/Genieo.zip"));
    const QString link = mac.symlink(QStringLiteral("~/Desktop/Shortcut"), target);
    QString countedRoot;
    QStringList walkedRoots;
    auto driver = makeDriver({[&](ScanHost &host) { offer(host, inside); },
                              [&](ScanHost &host, const QString &root) {
                                  countedRoot = root;
                                  host.DeepScanStart({root});
                              },
                              [&](ScanHost &, const QStringList &roots) { walkedRoots = roots; }});
    const ReportPtr report = runScan(*driver, {ScanState::CustomScan, {}, link});
    EXPECT_EQ(driver->customScanDirectory(), target);
    EXPECT_EQ(countedRoot, target);
    EXPECT_EQ(walkedRoots, QStringList{target});
    ASSERT_TRUE(report);
    ASSERT_EQ(report->adwareList().size(), 1);
    EXPECT_EQ(report->adwareList().first()->path(), inside);
}
// Each finding carries what the scan saw at its path, links on the way
// resolved inside the volume, and the report the volume it was made on.
TEST_P(ScanDriverTest, FindingsRecordTheirIdentityAndTheReportItsVolume)
{
    const QString agent = mac.file(QStringLiteral("~/Library/LaunchAgents/com.vsearch.agent.plist"));
    mac.file(QStringLiteral("/Users/Shared/Support/Genieo/x"));
    mac.symlink(QStringLiteral("~/Library/Application Support"), QStringLiteral("/Users/Shared/Support"));
    const QString linked = mac.host(QStringLiteral("~/Library/Application Support/Genieo"));
    auto driver = makeDriver({[&](ScanHost &host) {
                                  offer(host, agent);
                                  offer(host, linked);
                              },
                              {}, {}});
    const ReportPtr report = runScan(*driver);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->volume(), test.volume().root());
    ASSERT_EQ(report->adwareList().size(), 2);
    const std::optional<ItemIdentity> file = report->adwareList().at(0)->identity();
    const std::optional<ItemIdentity> folder = report->adwareList().at(1)->identity();
    ASSERT_TRUE(file && folder);
    EXPECT_EQ(file->type, ItemIdentity::Type::File);
    EXPECT_EQ(file->realPath, QStringLiteral("/Users/tester/Library/LaunchAgents/com.vsearch.agent.plist"));
    EXPECT_EQ(folder->type, ItemIdentity::Type::Folder);
    EXPECT_EQ(folder->realPath, QStringLiteral("/Users/Shared/Support/Genieo"));
}

// A Custom Scan of a folder that is not on the volume is refused with the
// reason; nothing starts and no report reads as clean.
TEST_P(ScanDriverTest, ACustomScanOfAFolderOutsideTheVolumeIsRefused)
{
    QTemporaryDir outside;
    auto driver = makeDriver({{}, {}, {}});
    QSignalSpy cancelled(driver.get(), &ScanDriver::scanCancelled);
    QSignalSpy started(driver.get(), &ScanDriver::scanStarted);
    driver->adwareScanStart({ScanState::CustomScan, {}, outside.path()});
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_EQ(started.size(), 0);
    EXPECT_FALSE(driver->isScanning());
    EXPECT_TRUE(driver->refusalReason().contains(QLatin1String("is not on the volume"))) << driver->refusalReason().toStdString();
    EXPECT_EQ(test.alerts().requests().last().informativeText, driver->refusalReason());

    EXPECT_FALSE(ScanDriver::customFolderRefusal(test.volume(), test.volume().home()).has_value());
    EXPECT_FALSE(ScanDriver::customFolderRefusal(test.volume(), test.volume().root()).has_value());
    EXPECT_TRUE(ScanDriver::customFolderRefusal(test.volume(), test.volume().root() + QStringLiteral("2")).has_value());
    EXPECT_FALSE(ScanDriver::customFolderRefusal(Volume(QStringLiteral("/"), QStringLiteral("x")), outside.path()).has_value());
}
// The one-pass scan: the walk counts as it goes, the detectors read the home
// folder's applications from its listings, and a finished scan's count is
// the next scan's measure (a stopped one's is not).
TEST_P(ScanDriverTest, OnePassScanHandsTheHomeApplicationsOnAndStoresItsCountForTheNextScan)
{
    mac.dir(QStringLiteral("~/Applications/Viewer.app/Contents"));
    mac.dir(QStringLiteral("~/Downloads/deep/Tool.app"));
    mac.dir(QStringLiteral("~/Library/Hidden.app"));
    mac.dir(QStringLiteral("/Applications/System.app"));
    for (int i = 0; i < 30; ++i)
        mac.file(QStringLiteral("~/Documents/f%1").arg(i));
    QList<QUrl> applications;
    qint64 expected = -1;
    bool stop = false;
    ScanPhases phases{[&](ScanHost &host) { applications = host.inventory().applicationList; },
                      &OnePassWalk::start,
                      [&](ScanHost &host, const QStringList &roots) {
                          expected = host.state().expectedCount;
                          if (stop)
                              stopNow(host);
                          OnePassWalk::scan(host, roots);
                      },
                      true};
    auto driver = makeDriver(std::move(phases));
    QSignalSpy counted(driver.get(), &ScanDriver::countCompleted);
    const EntryCountStore store(EntryCountStore::fileNameForSettings(test.settingsFile()));
    const QString home = QDir::cleanPath(test.volume().homeFolder());

    ASSERT_TRUE(runScan(*driver, {ScanState::FullSystemScan, {}, {}}));
    EXPECT_EQ(expected, 0);
    EXPECT_EQ(applications, AdwareScan::getAppList(test.volume()));
    EXPECT_EQ(applications.size(), 3);
    ASSERT_EQ(counted.size(), 1);
    const qint64 first = counted.first().first().toLongLong();
    EXPECT_GE(first, 30);
    EXPECT_EQ(store.countFor(home), first);

    mac.file(QStringLiteral("~/Documents/later"));
    ASSERT_TRUE(runScan(*driver, {ScanState::FullSystemScan, {}, {}}));
    EXPECT_EQ(expected, first);
    EXPECT_EQ(store.countFor(home), first + 1);

    stop = true;
    runScan(*driver, {ScanState::FullSystemScan, {}, {}});
    EXPECT_EQ(store.countFor(home), first + 1);
    EXPECT_EQ(counted.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(VolumePlaces, ScanDriverTest, everyVolumePlace(), volumePlaceName);

TEST_P(ScanDriverTest, EachHijackedSettingOfOneFileIsItsOwnFindingAndIsListedOnce)
{
    const QString prefs = mac.file(QStringLiteral("~/Library/Application Support/Google/Chrome/Default/Preferences"),
                                   R"({"homepage":"https://searchbaron.com/"})");
    const auto setting = [&](ScanHost &host, const QString &key) {
        ThreatDetails details;
        details.settingKey = key;
        details.settingValue = QStringLiteral("https://searchbaron.com/");
        host.addFinding(QUrl::fromLocalFile(prefs), QStringLiteral("Search Baron"), QStringLiteral("Browser Hijacker"),
                        {}, 0, FindingSource::Detector, details);
    };
    auto driver = makeDriver({[&](ScanHost &host) {
                                  setting(host, QStringLiteral("homepage"));
                                  setting(host, QStringLiteral("session.startup_urls"));
                                  setting(host, QStringLiteral("homepage"));
                                  offer(host, prefs);
                              },
                              {}, {}});
    const ReportPtr report = runScan(*driver);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->adwareList().size(), 3);
    EXPECT_EQ(report->adwareList().at(0)->details().settingKey, QStringLiteral("homepage"));
    EXPECT_EQ(report->adwareList().at(1)->details().settingKey, QStringLiteral("session.startup_urls"));
    EXPECT_TRUE(report->adwareList().at(2)->details().settingKey.isEmpty());
}
