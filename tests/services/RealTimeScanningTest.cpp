#include "core/NotificationNames.h"
#include "core/PreferenceKeys.h"
#include "services/RealTimeScanning.h"
#include "services/ServicesFixture.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace PreferenceKeys;

TEST(RealTimeScanning, TheTimerFirstFiresThirtyMinutesAfterEnablingAndStopsWhenToggledOff)
{
    ServicesFixture f;
    RealTimeScanning realTime(f.test.platform(), *f.driver);
    QSignalSpy started(f.driver.get(), &ScanDriver::scanStarted);
    EXPECT_EQ(realTime.statusMenuTitle(), QStringLiteral("Real-time Scan Enabled"));
    realTime.realTimeScanning(true);
    QTimer &timer = realTime.realTimeScanningTimer();
    EXPECT_TRUE(timer.isActive());
    EXPECT_FALSE(timer.isSingleShot());
    EXPECT_EQ(timer.interval(), 1800 * 1000);
    EXPECT_GT(timer.remainingTime(), 1700 * 1000);
    EXPECT_EQ(started.size(), 0); // not at once

    QSignalSpy status(&realTime, &RealTimeScanning::statusChanged);
    realTime.realTimeScanningOnOFMenuBarAction();
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(realTime.statusMenuTitle(), QStringLiteral("Real-time Scan Disabled"));
    EXPECT_FALSE(f.test.platform().defaults().boolForKey(RealTimeScanONOFF));
    ASSERT_EQ(status.size(), 1);
    EXPECT_FALSE(status.first().first().toBool());
    // Switched off, starting the timer does nothing.
    realTime.realTimeScanning(true);
    EXPECT_FALSE(timer.isActive());

    realTime.realTimeScanningOnOFMenuBarAction();
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(realTime.statusMenuTitle(), QStringLiteral("Real-time Scan Enabled"));
}

TEST(RealTimeScanning, AScanOfTheDashboardKindPostsOneCardPerThreatAndAlerts)
{
    ServicesFixture f;
    f.findings = {f.mac.file(QStringLiteral("~/Library/LaunchAgents/a.plist")),
                  f.mac.file(QStringLiteral("~/Library/LaunchAgents/b.plist"))};
    RealTimeScanning realTime(f.test.platform(), *f.driver);
    QSignalSpy show(&realTime, &RealTimeScanning::showMainWindow);
    QStringList cards;
    f.test.platform().notifications().addObserver(NotificationNames::noteCustom, nullptr, [&](const Notification &n) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        cards.append(n.object.value<AdwarePtr>()->path());
    });
    f.test.alerts().answer(QStringLiteral("Remove"));
    QSignalSpy finished(f.driver.get(), &ScanDriver::scanFinished);
    realTime.scanAdwareRealTime();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(cards, f.findings);
    // The alert comes once every observer has seen the end of the scan.
    if (show.isEmpty()) {
        ASSERT_TRUE(show.wait(10000));
    }
    const auto requests = f.test.alerts().requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().messageText, QStringLiteral("Alert"));
    // The alert says what was found: the first threat and how many more.
    EXPECT_EQ(requests.first().informativeText,
              QStringLiteral("Potential threat detected\nAdware Found: a.plist and 1 more"));
    EXPECT_EQ(requests.first().buttons, (QStringList{QStringLiteral("Ignore"), QStringLiteral("Remove"),
                                                     QStringLiteral("Remind Me Later")}));
    EXPECT_EQ(requests.first().escapeButton, 2); // Escape: "Remind Me Later"
    EXPECT_EQ(show.size(), 1);

    // A scan the user starts posts no card and shows no alert.
    cards.clear();
    f.driver->adwareScanStart({});
    ASSERT_TRUE(finished.wait(10000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(cards.isEmpty());
    EXPECT_EQ(f.test.alerts().requests().size(), 1);
}

// Every 30 minutes the same threats gave the same cards, alert and desktop
// notifications again. A threat reported before and still there is silent;
// one that is new, or was replaced by another item, speaks once.
TEST(RealTimeScanning, ASecondScanOfTheSameThreatsStaysSilentUntilOneChanges)
{
    ServicesFixture f;
    const QString a = f.mac.file(QStringLiteral("~/Library/LaunchAgents/a.plist"));
    const QString b = f.mac.file(QStringLiteral("~/Library/LaunchAgents/b.plist"));
    f.findings = {a, b};
    RealTimeScanning realTime(f.test.platform(), *f.driver);
    f.driver->setAnnounces([&realTime](const Adware &adware) { return realTime.announces(adware); });
    QStringList cards;
    f.test.platform().notifications().addObserver(NotificationNames::noteCustom, nullptr, [&](const Notification &n) {
        cards.append(n.object.value<AdwarePtr>()->path());
    });
    const auto alertsShown = [&f] { return f.test.alerts().requests().size(); };
    const auto notices = [&f] { return f.test.platform().userNotifier().delivered(); };
    QSignalSpy finished(f.driver.get(), &ScanDriver::scanFinished);
    const auto scanOnce = [&] {
        f.test.alerts().answer(QStringLiteral("Ignore"));
        realTime.scanAdwareRealTime();
        ASSERT_TRUE(finished.wait(10000));
        // The alert is asked on the next turn of the event loop.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };

    scanOnce();
    EXPECT_EQ(cards, (QStringList{a, b}));
    EXPECT_EQ(alertsShown(), 1);
    ASSERT_EQ(notices().size(), 2);
    EXPECT_EQ(notices().last().informativeText, QStringLiteral("Adware Found: a.plist and 1 more"));

    // 30 minutes later, the same two threats: nothing at all.
    cards.clear();
    scanOnce();
    EXPECT_TRUE(cards.isEmpty());
    EXPECT_EQ(alertsShown(), 1);
    EXPECT_EQ(notices().size(), 2);
    EXPECT_EQ(realTime.newThreats(), 0);

    // b replaced by another file at the same path, and a new c: one card
    // each, one alert, one notification for this scan.
    // (made before the old one goes, so it cannot take its inode)
    const QString fresh = f.mac.file(QStringLiteral("~/Library/LaunchAgents/b.new"), QByteArray("another"));
    ASSERT_TRUE(QFile::remove(b));
    ASSERT_TRUE(QFile::rename(fresh, b));
    const QString c = f.mac.file(QStringLiteral("~/Library/LaunchAgents/c.plist"));
    f.findings = {a, b, c};
    cards.clear();
    scanOnce();
    EXPECT_EQ(cards, (QStringList{b, c}));
    EXPECT_EQ(alertsShown(), 2);
    EXPECT_EQ(f.test.alerts().requests().last().informativeText,
              QStringLiteral("Potential threat detected\nAdware Found: b.plist and 1 more"));
    ASSERT_EQ(notices().size(), 4);
    EXPECT_EQ(notices().at(2).tag, notices().at(3).tag);
    EXPECT_NE(notices().at(2).tag, notices().at(0).tag);

    // A threat the user started a scan for is always told.
    f.driver->adwareScanStart({ScanState::QuickScan, QStringLiteral("Quick Scan"), {}});
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(notices().size(), 7);
    EXPECT_EQ(notices().last().informativeText, QStringLiteral("Adware Found: a.plist and 2 more"));

    // Gone and back again is news again.
    QFile::remove(c);
    f.findings = {a, b};
    scanOnce();
    f.mac.file(QStringLiteral("~/Library/LaunchAgents/c.plist"));
    f.findings = {a, b, c};
    cards.clear();
    scanOnce();
    EXPECT_EQ(cards, QStringList{c});
}

TEST(RealTimeScanning, ARunningScanMakesItDoNothing)
{
    ServicesFixture f;
    RealTimeScanning realTime(f.test.platform(), *f.driver);
    f.hold = true;
    f.driver->adwareScanStart({ScanState::QuickScan, QStringLiteral("Quick Scan"), {}});
    ASSERT_TRUE(f.driver->isScanning());
    realTime.scanAdwareRealTime();
    EXPECT_EQ(f.driver->reportType(), QStringLiteral("Quick Scan"));
}

TEST(RealTimeScanning, TheAlertIsOnlyForRealTimeReportsWithThreats)
{
    ServicesFixture f;
    RealTimeScanning realTime(f.test.platform(), *f.driver);
    const QDateTime now = QDateTime::currentDateTime();
    const QString path = f.mac.file(QStringLiteral("~/Library/x.plist"));
    const AdwarePtr threat = Adware::AdwareWithName(QStringLiteral("x"), true, QStringLiteral("Genieo"), 0,
                                                    QUrl::fromLocalFile(path), QStringLiteral("High Risk"));
    const QString realTimeType = QStringLiteral("Real Time Scan");
    EXPECT_FALSE(realTime.alertIfThreatDetected(nullptr));
    EXPECT_FALSE(realTime.alertIfThreatDetected(
        AdwareScanReport::ScanReportWithAdwareList({}, now, QStringLiteral("1 sec"), realTimeType)));
    EXPECT_FALSE(realTime.alertIfThreatDetected(
        AdwareScanReport::ScanReportWithAdwareList({threat}, now, QStringLiteral("1 sec"), QStringLiteral("Quick Scan"))));
    EXPECT_TRUE(f.test.alerts().requests().isEmpty());
    EXPECT_TRUE(realTime.alertIfThreatDetected(
        AdwareScanReport::ScanReportWithAdwareList({threat}, now, QStringLiteral("1 sec"), realTimeType)));
    EXPECT_EQ(f.test.alerts().requests().size(), 1);
}
