#include "core/DashboardStatus.h"
#include "core/AccessController.h"
#include "core/PreferenceKeys.h"
#include "core/Preferences.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "support/MacVolumeBuilder.h"
#include "support/TestPlatform.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace PreferenceKeys;
using Situation = DashboardStatus::Situation;

namespace {
const QDateTime kLaunch(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);

// The status one hour after launch, with a home folder, and the last scan
// stored (or none).
struct StatusAt
{
    StatusAt()
        : mac(test.volume())
        , access(test.platform())
        , preferences(test.platform().defaults())
        , status(&access, preferences)
    {
        status.setClock([] { return kLaunch.addSecs(3600); });
        status.setLaunchDate(kLaunch);
    }

    DashboardStatus &after(std::optional<QVariant> lastScan)
    {
        if (lastScan)
            test.platform().defaults().setObject(*lastScan, kLastScanDate);
        else
            test.platform().defaults().removeObjectForKey(kLastScanDate);
        status.refresh();
        return status;
    }

    TestPlatform test;
    MacVolumeBuilder mac;
    AccessController access;
    Preferences preferences;
    DashboardStatus status;
};
} // namespace

TEST(DashboardStatus, EachSituationHasItsWordsOnBothPages)
{
    StatusAt at;
    const QString never = QStringLiteral("A scan has never been run on your system");
    const QString please = QStringLiteral("Please perform a full system scan to find and remove adware.");

    DashboardStatus &never_ = at.after(std::nullopt);
    EXPECT_EQ(never_.situation(), Situation::NeverScanned);
    EXPECT_EQ(never_.attentionText(), never);
    EXPECT_EQ(never_.scanPageText(), never);
    EXPECT_EQ(never_.accessButtonTitle(), QStringLiteral("Scan Now"));
    EXPECT_FALSE(never_.isProtectedShown());

    DashboardStatus &thisRun = at.after(kLaunch.addSecs(1800));
    EXPECT_EQ(thisRun.situation(), Situation::ThisRun);
    EXPECT_TRUE(thisRun.isProtectedShown());
    EXPECT_TRUE(thisRun.isTodayScan());
    EXPECT_EQ(thisRun.scanPageText(), QStringLiteral("Potential Threats Detected"));

    DashboardStatus &recent = at.after(kLaunch.addDays(-2));
    EXPECT_EQ(recent.situation(), Situation::Recent);
    EXPECT_EQ(recent.attentionText(), please);
    EXPECT_EQ(recent.scanPageText(), please);

    // 5 days and 4 hours: whole days, rounded down.
    DashboardStatus &old = at.after(kLaunch.addSecs(-(5 * 86400 + 3 * 3600)));
    EXPECT_EQ(old.situation(), Situation::DaysAgo);
    EXPECT_EQ(old.daysSinceLastScan(), 5);
    EXPECT_EQ(old.attentionText(), QStringLiteral("A scan has not been run on your system for 5 days"));
    EXPECT_EQ(old.scanPageText(), please);
}

TEST(DashboardStatus, TheThreeDayEdgeAndAClockSetBackStayInTheirSituations)
{
    StatusAt at;
    const QDateTime now = kLaunch.addSecs(3600);
    // Exactly 259200 seconds is no longer recent.
    EXPECT_EQ(at.after(now.addSecs(-DashboardStatus::kRecentScanSeconds + 1)).situation(), Situation::Recent);
    EXPECT_EQ(at.after(now.addSecs(-DashboardStatus::kRecentScanSeconds)).situation(), Situation::DaysAgo);
    EXPECT_EQ(at.status.daysSinceLastScan(), 3);
    // A last scan "in the future" (the clock was set back) reads as this
    // run's and never as a negative number of days.
    DashboardStatus &future = at.after(now.addDays(10));
    EXPECT_EQ(future.situation(), Situation::ThisRun);
    EXPECT_EQ(future.daysSinceLastScan(), 0);
}

TEST(DashboardStatus, NoAccessOutranksEverythingAndAStoredValueOfTheWrongTypeReadsAsNever)
{
    StatusAt at;
    QSignalSpy changed(&at.status, &DashboardStatus::changed);
    at.status.setAccessProbe([] { return false; });
    DashboardStatus &none = at.after(kLaunch.addSecs(1800));
    EXPECT_EQ(none.situation(), Situation::NoAccess);
    EXPECT_FALSE(none.isUserDirAccessible());
    EXPECT_FALSE(none.isProtectedShown());
    EXPECT_EQ(none.accessButtonTitle(), QStringLiteral("Fix Now >"));
    EXPECT_EQ(none.scanPageText(), QStringLiteral("A scan has never been run on your system"));
    at.status.setAccessProbe({});
    // A damaged settings file may hold anything under the key.
    EXPECT_EQ(at.after(QStringLiteral("not a date")).situation(), Situation::NeverScanned);
    EXPECT_EQ(at.after(QByteArray("\\xff\\x00")).situation(), Situation::NeverScanned);
    EXPECT_EQ(changed.size(), 3);
}

// The blue box after a scan of this run used to show whatever that scan left
// on disk and whether real-time protection was on or off.
TEST(DashboardStatus, TheBlueBoxNeedsNoThreatLeftOnDiskAndRealTimeProtectionOn)
{
    StatusAt at;
    qsizetype onDisk = 0;
    bool realTime = true;
    int asked = 0;
    at.status.setThreatsOnDiskProbe([&] {
        ++asked;
        return onDisk;
    });
    at.status.setRealTimeProbe([&] { return realTime; });
    const QDateTime thisRun = kLaunch.addSecs(1800);

    EXPECT_TRUE(at.after(thisRun).isProtectedShown());
    EXPECT_EQ(at.status.attentionText(), QString());

    // Two threats left unticked (or failed, or left by a scheduled scan).
    onDisk = 2;
    DashboardStatus &left = at.after(thisRun);
    EXPECT_FALSE(left.isProtectedShown());
    EXPECT_EQ(left.threatsOnDisk(), 2);
    EXPECT_EQ(left.attentionText(), QStringLiteral("2 threats from the last scan are still on your Mac"));
    EXPECT_EQ(left.accessButtonTitle(), QStringLiteral("Scan Now"));

    // Removed by hand since: the next refresh looks again.
    onDisk = 0;
    EXPECT_TRUE(at.after(thisRun).isProtectedShown());

    realTime = false;
    DashboardStatus &off = at.after(thisRun);
    EXPECT_FALSE(off.isProtectedShown());
    EXPECT_FALSE(off.isRealTimeOn());
    EXPECT_EQ(off.attentionText(), QStringLiteral("Real-time protection is off"));

    // Threats on disk speak before real-time protection.
    onDisk = 1;
    EXPECT_EQ(at.after(thisRun).attentionText(), QStringLiteral("1 threats from the last scan are still on your Mac"));
    EXPECT_GT(asked, 0);
}

TEST(DashboardStatus, ThreatsLeftByAnEarlierScanSpeakBeforeItsAgeAndNoScanHasNoneToCount)
{
    StatusAt at;
    qsizetype onDisk = 3;
    int asked = 0;
    at.status.setThreatsOnDiskProbe([&] {
        ++asked;
        return onDisk;
    });
    at.status.setRealTimeProbe([] { return false; });
    EXPECT_EQ(at.after(kLaunch.addDays(-2)).attentionText(),
              QStringLiteral("3 threats from the last scan are still on your Mac"));
    EXPECT_EQ(at.after(kLaunch.addDays(-5)).attentionText(),
              QStringLiteral("3 threats from the last scan are still on your Mac"));
    onDisk = 0;
    EXPECT_EQ(at.after(kLaunch.addDays(-5)).attentionText(),
              QStringLiteral("A scan has not been run on your system for 5 days"));
    EXPECT_EQ(at.after(kLaunch.addDays(-2)).attentionText(),
              QStringLiteral("Please perform a full system scan to find and remove adware."));

    // Without a scan (or without access) nothing is looked for.
    asked = 0;
    onDisk = 3;
    EXPECT_EQ(at.after(std::nullopt).attentionText(), QStringLiteral("A scan has never been run on your system"));
    EXPECT_EQ(at.status.threatsOnDisk(), 0);
    at.status.setAccessProbe([] { return false; });
    EXPECT_EQ(at.after(kLaunch.addSecs(1800)).attentionText(),
              QStringLiteral("A scan has never been run on your system"));
    EXPECT_EQ(asked, 0);
}
