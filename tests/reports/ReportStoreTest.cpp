#include "core/DateWording.h"
#include "reports/ReportListStore.h"
#include "reports/ReportsFixture.h"
#include "scan/ReportArchive.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <sys/mount.h>
#include <gtest/gtest.h>

using PreferenceKeys::kSaveReport;

namespace {
class ReportStoreTest : public ::testing::Test, public ReportsFixture
{
};
} // namespace

TEST_F(ReportStoreTest, ReportsAreStoredNewestFirstAndAReportHandedTwiceStaysOnce)
{
    Reports reports(test.platform());
    EXPECT_FALSE(reports.isReportAvailable());
    QSignalSpy redraws(&reports, &Reports::reportListChanged);
    const ReportPtr older = makeReport({threat(QStringLiteral("/Library/LaunchAgents/a.plist"))});
    const ReportPtr newer = makeReport({}, QStringLiteral("Full System Scan"));

    reports.updateReportInDefaults(older);
    reports.updateReportInDefaults(newer);
    reports.updateReportInDefaults(older);

    EXPECT_EQ(ids(reports.reportList()), ids({older, newer}));
    EXPECT_EQ(ids(stored()), ids({older, newer}));
    EXPECT_TRUE(reports.isReportAvailable());
    EXPECT_EQ(redraws.count(), 3);

    Reports reread(test.platform());
    ASSERT_EQ(reread.reportList().size(), 2);
    EXPECT_EQ(reread.reportList().first()->adwareCount(), 1u);
    EXPECT_EQ(reread.reportList().last()->reportType(), QStringLiteral("Full System Scan"));
}

// What a scan from the command line stores: the new report goes in front of
// the others, which keep their order and contents, also those another
// process stored in between, and the same report stored again stays once.
TEST_F(ReportStoreTest, AReportPrependedGoesInFrontOfEveryStoredOneAndStaysOnce)
{
    Reports reports(test.platform());
    const ReportPtr first = makeReport({threat(QStringLiteral("/Library/LaunchAgents/a.plist"))});
    const ReportPtr second = makeReport({}, QStringLiteral("Full System Scan"));
    reports.updateReportInDefaults(first);
    reports.updateReportInDefaults(second);

    ReportListStore store(test.platform().defaults());
    const ReportPtr scanned = makeReport({threat(QStringLiteral("/Library/LaunchAgents/b.plist")),
                                          threat(QStringLiteral("/Library/LaunchAgents/c.plist"))});
    ASSERT_TRUE(store.prepend(scanned, kSaveReport)) << qPrintable(store.error());
    const ReportPtr between = makeReport({}, QStringLiteral("Custom Scan"));
    reports.updateReportInDefaults(between);
    ASSERT_TRUE(store.prepend(scanned, kSaveReport)) << qPrintable(store.error());

    const QList<ReportPtr> list = stored();
    EXPECT_EQ(ids(list), ids({scanned, between, second, first}));
    EXPECT_EQ(list.first()->adwareCount(), 2u);
    EXPECT_EQ(list.first()->adwareList().size(), 2);
    EXPECT_EQ(list.last()->adwareList().size(), 1);
}

TEST_F(ReportStoreTest, AStoredValueThatCannotBeReadIsKeptAsideAndTheListStartsEmpty)
{
    const QByteArray garbage("\xff\x00 not an archive", 17);
    test.platform().defaults().setObject(garbage, kSaveReport);
    test.platform().defaults().synchronize();

    Reports reports(test.platform());
    reports.reloadReportDates();
    reports.backtoReportList();
    EXPECT_TRUE(reports.reportList().isEmpty());
    EXPECT_FALSE(reports.isReportAvailable());
    EXPECT_FALSE(UserDefaults(test.settingsFile()).contains(kSaveReport));
    EXPECT_EQ(keptAside().value(ReportListStore::unreadableKey(kSaveReport)), garbage);

    const ReportPtr report = makeReport({});
    reports.updateReportInDefaults(report);
    EXPECT_EQ(ids(stored()), ids({report}));
    EXPECT_EQ(keptAside().size(), 1);
}

TEST_F(ReportStoreTest, TwoWritersSharingThePreferencesKeepEachOthersReports)
{
    Platform otherProcess(test.volume(), test.settingsFile());
    Reports gui(test.platform());
    Reports cli(otherProcess);

    const ReportPtr fromCli = makeReport({}, QStringLiteral("Quick Scan"), QDateTime::currentDateTime().addSecs(-30));
    cli.updateReportInDefaults(fromCli);
    const ReportPtr fromGui = makeReport({}, QStringLiteral("Custom Scan"), QDateTime::currentDateTime());
    gui.updateReportInDefaults(fromGui);

    EXPECT_EQ(ids(stored()), ids({fromGui, fromCli}));
    EXPECT_EQ(ids(gui.reportList()), ids({fromGui, fromCli}));

    // The command line adds another while the application still holds the
    // older list: both survive the application's next write.
    const ReportPtr second = makeReport({}, QStringLiteral("Quick Scan"), QDateTime::currentDateTime().addSecs(10));
    cli.updateReportInDefaults(second);
    const ReportPtr third = makeReport({}, QStringLiteral("Quick Scan"), QDateTime::currentDateTime().addSecs(20));
    gui.updateReportInDefaults(third);
    EXPECT_EQ(ids(stored()), ids({third, second, fromGui, fromCli}));
}

TEST_F(ReportStoreTest, DeletionsByEitherWriterAreNotUndoneByTheOther)
{
    const ReportPtr kept = makeReport({});
    const ReportPtr deletedHere = makeReport({});
    const ReportPtr deletedThere = makeReport({});
    {
        Reports seed(test.platform());
        for (const ReportPtr &report : {kept, deletedHere, deletedThere})
            seed.updateReportInDefaults(report);
    }
    Platform otherProcess(test.volume(), test.settingsFile());
    Reports gui(test.platform());
    Reports cli(otherProcess);
    auto cliAlerts = std::make_unique<ScriptedAlerts>();
    cliAlerts->answer(QStringLiteral("Yes"));
    otherProcess.setAlerts(std::move(cliAlerts));
    test.alerts().answer(QStringLiteral("Yes"));

    // Zero-threat rows delete from the list directly.
    cli.openThisReport(int(ids(cli.reportList()).indexOf(deletedThere->reportId())));
    gui.openThisReport(int(ids(gui.reportList()).indexOf(deletedHere->reportId())));
    const ReportPtr added = makeReport({});
    gui.updateReportInDefaults(added);

    EXPECT_EQ(ids(stored()), ids({added, kept}));
    EXPECT_EQ(ids(gui.reportList()), ids({added, kept}));
}

TEST_F(ReportStoreTest, ReloadingRereadsTheStoreAndRewordsTheDates)
{
    Reports reports(test.platform());
    const ReportPtr report = makeReport({}, QStringLiteral("Quick Scan"), QDateTime::currentDateTime().addDays(-3),
                                        QStringLiteral("Stopped"));
    reports.updateReportInDefaults(report);
    report->setReportDateDisplay(QStringLiteral("stale"));

    reports.reloadReportDates();

    ASSERT_EQ(reports.reportList().size(), 1);
    EXPECT_NE(reports.reportList().first(), report);
    EXPECT_EQ(reports.reportList().first()->reportDateDisplay(),
              DateWording::relativeDateStringForDate(report->scanDate()));
    EXPECT_EQ(reports.reportList().first()->scanDuration(), QStringLiteral("Stopped"));
}

TEST_F(ReportStoreTest, SaveListReportWritesAWholeListUnderAnyKey)
{
    Reports reports(test.platform());
    const QList<ReportPtr> list{makeReport({}), makeReport({})};
    reports.saveListReport(list, QStringLiteral("kOtherReports"));
    EXPECT_EQ(ids(reports.loadListReportWithKey(QStringLiteral("kOtherReports"))), ids(list));
    EXPECT_TRUE(reports.loadListReportWithKey(kSaveReport).isEmpty());
}

TEST_F(ReportStoreTest, EveryUnreadableValueIsKeptAsideNoneOverwritesAnother)
{
    Reports reports(test.platform());
    const QByteArray first("\xff first damaged value", 22);
    const QByteArray second("\xff second damaged value", 23);
    UserDefaults &defaults = test.platform().defaults();
    for (const QByteArray &garbage : {first, second, second}) {
        defaults.setObject(garbage, kSaveReport);
        ASSERT_TRUE(defaults.synchronize());
        reports.reloadReportDates();
        reports.updateReportInDefaults(makeReport({}));
        EXPECT_TRUE(reports.storeError().isEmpty()) << reports.storeError().toStdString();
    }

    const QHash<QString, QByteArray> kept = keptAside();
    EXPECT_EQ(kept.value(ReportListStore::unreadableKey(kSaveReport)), first);
    // The same value found twice is kept once.
    EXPECT_EQ(kept.size(), 2);
    EXPECT_FALSE(kept.key(second).isEmpty());
    EXPECT_EQ(stored().size(), 3);
}

TEST_F(ReportStoreTest, AFailedWriteLeavesTheStoreAsItWasAndSaysWhy)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("full"));
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(folder);
    if (::mount("tmpfs", path.constData(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const auto unmount = qScopeGuard([&] { ::umount2(path.constData(), MNT_DETACH); });
    Platform platform(test.volume(), folder + QStringLiteral("/settings.ini"));
    Reports reports(platform);
    const ReportPtr kept = makeReport({});
    reports.updateReportInDefaults(kept);
    ASSERT_TRUE(reports.storeError().isEmpty()) << reports.storeError().toStdString();
    QSignalSpy failures(&reports, &Reports::storeFailed);

    // The file system is filled: nothing more can be written.
    {
        QFile filler(folder + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    QList<AdwarePtr> many;
    for (int i = 0; i < 400; ++i)
        many.append(threatAt(QStringLiteral("/nowhere/item%1").arg(i)));
    reports.updateReportInDefaults(makeReport(many));

    EXPECT_FALSE(reports.storeError().isEmpty());
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.first().first().toString(), reports.storeError());
    // The list shows the store as it is, without the report that was not stored.
    EXPECT_EQ(ids(reports.reportList()), ids({kept}));
}

TEST_F(ReportStoreTest, ADamagedStoreSetAsideIsToldToTheUser)
{
    const QString database = ReportDatabase::fileNameForSettings(test.settingsFile());
    {
        QFile file(database);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, '\x7f'));
    }
    Reports reports(test.platform());
    EXPECT_TRUE(reports.reportList().isEmpty());
    const QStringList told = questions();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(QStringLiteral("is damaged"))) << told.first().toStdString();
    EXPECT_TRUE(told.first().contains(database + QStringLiteral(".damaged-"))) << told.first().toStdString();
    const ReportPtr report = makeReport({});
    reports.updateReportInDefaults(report);
    EXPECT_EQ(ids(stored()), ids({report}));
}
