#include "PersonClicks.h"

#include "core/NotificationNames.h"
#include "core/PreferenceKeys.h"
#include "platform/UserDefaults.h"
#include "reports/Reports.h"
#include "reports/ReportDatabase.h"
#include "scan/ReportArchive.h"
#include "support/MacVolumeBuilder.h"
#include "support/RefusingItemRemover.h"
#include "ui/HelpLinks.h"
#include "ui/LaunchedApp.h"
#include "ui/CheckCellDelegate.h"
#include "ui/OutcomeModel.h"
#include "ui/OutcomePanel.h"
#include "ui/ReportDetailModel.h"
#include "ui/ReportListModel.h"
#include "ui/ReportsView.h"
#include "ui/RowTableView.h"
#include "ui/BrowserClosePanel.h"
#include "ui/MainWindow.h"
#include "ui/ScanView.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {
// The launched application with three stored reports: a Quick Scan of three
// threats (oldest), a Full System Scan that found nothing, and a stopped
// Custom Scan of one threat (newest).
class ReportsViewTest : public ::testing::Test
{
protected:
    ReportsViewTest()
        : mac(app.test.volume())
    {
        const QDateTime now = QDateTime::currentDateTime();
        for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
            files << mac.file(QStringLiteral("~/Library/LaunchAgents/com.adware.%1.plist").arg(name), "x");
        quick = AdwareScanReport::ScanReportWithAdwareList(
            {threat(files[0]), threat(files[1]), threat(files[2])}, now.addDays(-3), QStringLiteral(" 5 seconds"),
            QStringLiteral("Quick Scan"));
        full = AdwareScanReport::ScanReportWithAdwareList({}, now.addDays(-2), QStringLiteral(" 2 minutes"),
                                                          QStringLiteral("Full System Scan"));
        stopped = AdwareScanReport::ScanReportWithAdwareList(
            {threat(mac.file(QStringLiteral("~/Library/Application Support/Adware/helper"), "x"))},
            now.addSecs(-60), QStringLiteral("Stopped"), QStringLiteral("Custom Scan"));
        app.launch();
        app.window()->show();
        Reports &reports = app.core->reportsObj();
        for (const ReportPtr &report : {quick, full, stopped})
            reports.updateReportInDefaults(report);
        app.window()->tabChangeType(40);
        view = app.window()->reportsObj();
    }

    static AdwarePtr threat(const QString &hostPath)
    {
        return Adware::AdwareWithName(hostPath.section(QLatin1Char('/'), -1), true, QStringLiteral("Adware.Generic"),
                                      1, QUrl::fromLocalFile(hostPath), QStringLiteral("High Risk"));
    }
    QVariant listCell(int row, int column, int role = Qt::DisplayRole) const
    {
        return view->reportRows()->index(row, column).data(role);
    }
    QVariant detailCell(int row, int column, int role = Qt::DisplayRole) const
    {
        return view->detailRows()->index(row, column).data(role);
    }
    Qt::CheckState detailCheck(int row) const
    {
        return detailCell(row, ReportDetailModel::Check, Qt::CheckStateRole).value<Qt::CheckState>();
    }
    // A person's click on a report's open (or delete) cell.
    void clickOpen(int row) const
    {
        RowTableView *table = view->reportTable();
        const QRect cell = table->visualRect(view->reportRows()->index(row, ReportListModel::Action));
        ASSERT_TRUE(cell.isValid()) << row;
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // A person's click on a threat's check box in the open report.
    void clickCheck(int row) const
    {
        RowTableView *table = view->reportDetailTable();
        QStyleOptionViewItem option;
        option.initFrom(table->viewport());
        option.rect = table->visualRect(view->detailRows()->index(row, ReportDetailModel::Check));
        ASSERT_TRUE(option.rect.isValid()) << row;
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, CheckCellDelegate::checkRect(option).center());
    }
    QLabel *label(const QString &name) const { return view->findChild<QLabel *>(name); }
    QPushButton *button(const QString &name) const { return view->findChild<QPushButton *>(name); }
    static void click(QAbstractButton *button)
    {
        ASSERT_TRUE(PersonClicks::click(button)) << qPrintable(button->objectName());
    }
    QList<ReportPtr> storedByAnotherReader() const
    {
        auto database = std::make_shared<ReportDatabase>(ReportDatabase::fileNameForSettings(app.test.settingsFile()));
        return database->summaries(PreferenceKeys::kSaveReport).value_or(QList<ReportPtr>());
    }

    LaunchedApp app;
    MacVolumeBuilder mac;
    QStringList files;
    ReportPtr quick, full, stopped;
    ReportsView *view = nullptr;
};
} // namespace

TEST_F(ReportsViewTest, StoredReportsAreListedNewestFirstWithIconsCountsAndButtons)
{
    EXPECT_EQ(view->boxes()->currentWidget(), view->reportMain());
    ASSERT_EQ(view->reportRows()->rowCount(), 3);
    EXPECT_EQ(listCell(0, ReportListModel::Scan), QStringLiteral("Custom Scan"));
    EXPECT_EQ(listCell(1, ReportListModel::Scan), QStringLiteral("Full System Scan"));
    EXPECT_EQ(listCell(2, ReportListModel::Scan), QStringLiteral("Quick Scan"));
    EXPECT_EQ(listCell(0, ReportListModel::Threats), QStringLiteral("1"));
    EXPECT_EQ(listCell(1, ReportListModel::Threats), QStringLiteral("0"));
    EXPECT_EQ(listCell(2, ReportListModel::Threats), QStringLiteral("3"));
    EXPECT_FALSE(listCell(0, ReportListModel::Date).toString().isEmpty());
    for (int row : {0, 2}) {
        EXPECT_EQ(listCell(row, ReportListModel::Found, ReportListModel::ImageRole), QStringLiteral("icn_red_cross"));
        EXPECT_EQ(listCell(row, ReportListModel::Action, ReportListModel::ImageRole), QStringLiteral("btn_open"));
        const QColor red = listCell(row, ReportListModel::Threats, Qt::ForegroundRole).value<QColor>();
        EXPECT_GT(red.red(), 150);
        EXPECT_LT(red.green(), 100);
    }
    EXPECT_EQ(listCell(1, ReportListModel::Found, ReportListModel::ImageRole), QStringLiteral("icn_green_check"));
    EXPECT_EQ(listCell(1, ReportListModel::Action, ReportListModel::ImageRole), QStringLiteral("btn_trash"));
    EXPECT_EQ(listCell(1, ReportListModel::Threats, Qt::ForegroundRole).value<QColor>(), QColor(67, 198, 89));
    EXPECT_EQ(listCell(2, ReportListModel::Action, Qt::AccessibleTextRole), QStringLiteral("Open the Quick Scan report"));
    EXPECT_EQ(listCell(1, ReportListModel::Action, Qt::AccessibleTextRole),
              QStringLiteral("Delete the Full System Scan report"));
    EXPECT_FALSE(app.window()->printButton()->isEnabled());
}

TEST_F(ReportsViewTest, OpenRecheckRemoveTwoOfThreeAndSeeTheOutcome)
{
    QFile::remove(files[1]);
    clickOpen(2);
    ASSERT_EQ(view->boxes()->currentWidget(), view->reportDetails());
    EXPECT_TRUE(app.window()->printButton()->isEnabled());
    EXPECT_EQ(label("scanType")->text(), QStringLiteral("Quick Scan"));
    EXPECT_EQ(label("txtScanPath")->text(), QStringLiteral("Scan Path: /Users/tester/"));
    EXPECT_EQ(label("lblScanStatus")->text(), QStringLiteral("Scan Duration:"));
    EXPECT_EQ(label("scanDuration")->text(), QStringLiteral(" 5 seconds"));
    EXPECT_EQ(label("infectionCount")->text(), QStringLiteral("3"));

    const ReportDetailModel *rows = view->detailRows();
    ASSERT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(detailCell(1, ReportDetailModel::Risk), QStringLiteral("Removed"));
    EXPECT_FALSE(rows->flags(rows->index(1, ReportDetailModel::Check)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_EQ(detailCell(1, ReportDetailModel::Path, Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkGray));
    for (int row : {0, 2}) {
        EXPECT_EQ(detailCell(row, ReportDetailModel::Risk), QStringLiteral("High Risk"));
        EXPECT_TRUE(rows->flags(rows->index(row, ReportDetailModel::Check)).testFlag(Qt::ItemIsUserCheckable));
        EXPECT_EQ(detailCheck(row), Qt::Checked);
    }
    EXPECT_EQ(detailCell(0, ReportDetailModel::Path, ReportDetailModel::PathRole), files[0]);

    // Unticking one present threat makes the select-all box mixed; a click
    // on it selects everything again. A click on a removed threat's box does nothing.
    clickCheck(0);
    EXPECT_EQ(detailCheck(0), Qt::Unchecked);
    EXPECT_EQ(view->checkAll()->checkState(), Qt::PartiallyChecked);
    clickCheck(1);
    EXPECT_EQ(view->checkAll()->checkState(), Qt::PartiallyChecked);
    click(view->checkAll());
    EXPECT_EQ(view->checkAll()->checkState(), Qt::Checked);
    EXPECT_EQ(detailCheck(0), Qt::Checked);
    EXPECT_TRUE(view->quarantineThreats()->isEnabled());

    app.test.alerts().answer(QStringLiteral("Yes"));
    click(view->quarantineThreats());
    EXPECT_FALSE(QFile::exists(files[0]));
    EXPECT_FALSE(QFile::exists(files[2]));
    ASSERT_EQ(view->boxes()->currentWidget(), view->adwareReportBox());
    // Two removed; the third, left alone, was removed before and is not on
    // the volume, so nothing remains.
    EXPECT_EQ(label("lblResult")->text(), QStringLiteral("Successful"));
    EXPECT_EQ(label("lblThreatInfo")->text(), QStringLiteral("All threats are Removed"));
    EXPECT_EQ(label("imgAdwareStatus")->property("image").toString(), QStringLiteral("icn_white_check"));
    const OutcomeModel *outcome = view->outcome()->model();
    ASSERT_EQ(outcome->rowCount(), 3);
    QStringList statuses;
    for (int row = 0; row < 3; ++row) {
        const QModelIndex status = outcome->index(row, OutcomeModel::Status);
        statuses << status.data().toString();
        if (status.data() == QStringLiteral("Removed")) {
            EXPECT_FALSE(status.data(OutcomeModel::ShowableRole).toBool());
            EXPECT_FALSE(outcome->index(row, OutcomeModel::Show).data(Qt::DecorationRole).isValid());
        }
    }
    EXPECT_EQ(statuses.count(QStringLiteral("Removed")), 2) << qPrintable(statuses.join(','));

    click(button("viewReport"));
    EXPECT_EQ(view->boxes()->currentWidget(), view->reportDetails());
    click(button("backReport"));
    EXPECT_EQ(view->boxes()->currentWidget(), view->reportMain());
    EXPECT_FALSE(app.window()->printButton()->isEnabled());
}

TEST_F(ReportsViewTest, AFailedRemovalShowsTheFailedFormatAndItsShowButtonRevealsTheFile)
{
    clickOpen(2);
    // The file system refuses one of the three.
    RefusingItemRemover refusing(app.test.volume().root(), {"com.adware.b.plist"});
    app.core->reportsObj().setRemover(&refusing);
    app.test.alerts().answer(QStringLiteral("Yes"));
    click(view->quarantineThreats());
    ASSERT_EQ(view->boxes()->currentWidget(), view->adwareReportBox());
    EXPECT_EQ(label("lblResult")->text(), QStringLiteral("1 Failed"));
    EXPECT_EQ(label("lblThreatInfo")->text(), QStringLiteral("One Threat Remaining"));
    OutcomePanel *panel = view->outcome();
    EXPECT_EQ(panel->model()->index(0, OutcomeModel::Status).data().toString(), QStringLiteral("Failed"));
    ASSERT_TRUE(panel->model()->index(0, OutcomeModel::Show).data(OutcomeModel::ShowableRole).toBool());
    // A click on a removed row's show cell does nothing; on the failed row's, it reveals the file.
    QTest::mouseClick(panel->table()->viewport(), Qt::LeftButton, {}, panel->showRect(1).center());
    EXPECT_TRUE(app.test.workspace().revealed.isEmpty());
    QTest::mouseClick(panel->table()->viewport(), Qt::LeftButton, {}, panel->showRect(0).center());
    EXPECT_EQ(app.test.workspace().revealed, QStringList{files[1]});
    app.core->reportsObj().setRemover(nullptr);
}

TEST_F(ReportsViewTest, AStoppedScanShowsItsStatusAndAFullScanItsPath)
{
    clickOpen(0);
    EXPECT_EQ(label("lblScanStatus")->text(), QStringLiteral("Scan Status:"));
    EXPECT_EQ(label("scanDuration")->text(), QStringLiteral("Stopped"));
    EXPECT_EQ(label("txtScanPath")->text(), QStringLiteral("Scan Path: Chosen folder"));
    click(button("backReport"));

    app.core->reportsObj().refreshReport(full);
    EXPECT_EQ(view->boxes()->currentWidget(), view->reportDetails());
    EXPECT_EQ(label("txtScanPath")->text(), QStringLiteral("Scan Path: /"));
    EXPECT_EQ(label("lblScanStatus")->text(), QStringLiteral("Scan Duration:"));
}

TEST_F(ReportsViewTest, DeletingAReportRemovesItFromTheStoreForEveryReader)
{
    clickOpen(0);
    app.test.alerts().answer(QStringLiteral("No"));
    click(button("trashReport"));
    EXPECT_EQ(view->boxes()->currentWidget(), view->reportDetails());
    EXPECT_EQ(storedByAnotherReader().size(), 3);

    app.test.alerts().answer(QStringLiteral("Yes"));
    click(button("trashReport"));
    EXPECT_EQ(view->boxes()->currentWidget(), view->reportMain());
    EXPECT_EQ(view->reportRows()->rowCount(), 2);
    const QList<ReportPtr> stored = storedByAnotherReader();
    ASSERT_EQ(stored.size(), 2);
    for (const ReportPtr &report : stored)
        EXPECT_NE(report->reportId(), stopped->reportId());

    // The clean report's row button deletes it after the question.
    app.test.alerts().answer(QStringLiteral("Yes"));
    clickOpen(0);
    EXPECT_EQ(storedByAnotherReader().size(), 1);
    app.test.alerts().answer(QStringLiteral("Yes"));
    clickOpen(0);
    click(button("trashReport"));
    EXPECT_TRUE(storedByAnotherReader().isEmpty());
    EXPECT_EQ(view->boxes()->currentWidget(), view->emptyState());
}

TEST_F(ReportsViewTest, TheHelpButtonOpensTheHelpPageAndEveryButtonIsNamed)
{
    click(button("wantHelp"));
    EXPECT_EQ(app.test.workspace().opened, QList<QUrl>{HelpLinks::helpPageUrl()});
    for (QPushButton *button : view->findChildren<QPushButton *>()) {
        if (!button->objectName().isEmpty()) {
            EXPECT_FALSE(button->accessibleName().isEmpty()) << qPrintable(button->objectName());
        }
    }
}

TEST_F(ReportsViewTest, AReportAskedForByTheScanPageOpensAndActivatesPrint)
{
    app.window()->tabChangeType(20);
    Q_EMIT app.window()->scanObj()->reportRequested(quick);
    app.window()->tabChangeType(40);
    // Choosing the tab re-reads the list without closing the open report.
    EXPECT_EQ(view->boxes()->currentWidget(), view->reportDetails());
    EXPECT_EQ(label("scanType")->text(), QStringLiteral("Quick Scan"));
    EXPECT_EQ(view->detailRows()->rowCount(), 3);
    EXPECT_TRUE(app.window()->printButton()->isEnabled());
}

// Removal from a report asks to quit a browser that holds a threat on the
// same panel as the Scan page, and removes once Retry finds it gone.
TEST_F(ReportsViewTest, ARunningBrowserHoldsRemovalBackOnTheScanPagesPanel)
{
    const QString extension =
        mac.file(QStringLiteral("~/Library/Application Support/Google/Chrome/Default/Extensions/bad/1/manifest.json"));
    const ReportPtr report = AdwareScanReport::ScanReportWithAdwareList(
        {threat(extension)}, QDateTime::currentDateTime(), QStringLiteral(" 1 second"), QStringLiteral("Quick Scan"));
    app.core->reportsObj().updateReportInDefaults(report);
    app.core->reportsObj().refreshReport(report);
    ASSERT_EQ(view->boxes()->currentWidget(), view->reportDetails());

    app.test.workspace().running = {QStringLiteral("Google Chrome")};
    app.test.alerts().answer(QStringLiteral("Yes"));
    click(view->quarantineThreats());
    BrowserClosePanel *panel = app.window()->scanObj()->browserView();
    ASSERT_NE(panel, nullptr);
    QTRY_VERIFY(panel->isVisible());
    ASSERT_EQ(panel->browserList()->count(), 1);
    EXPECT_EQ(panel->browserList()->item(0)->text(), QStringLiteral("Chrome"));
    EXPECT_TRUE(QFile::exists(extension));

    app.test.workspace().running.clear();
    click(panel->retry());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(QFile::exists(extension));
    EXPECT_EQ(view->boxes()->currentWidget(), view->adwareReportBox());
}

// The page's scan button starts the Dashboard's scan.
TEST_F(ReportsViewTest, TheScanButtonStartsAScan)
{
    click(button("scanButton"));
    EXPECT_EQ(app.core->tabtype, 20);
    EXPECT_GE(app.postedCount(QStringLiteral("ScanningStatusChange")), 1);
    QTRY_VERIFY(!app.core->scanDriver().isScanning());
}

TEST_F(ReportsViewTest, AFindingsReasonBrowserAndProfileShowUnderItsPathOnlyWhereSet)
{
    AdwarePtr judged = threat(mac.file(QStringLiteral("~/Library/Application Support/BraveSoftware/x"), "x"));
    ThreatDetails details;
    details.reason = QStringLiteral("Known unwanted extension");
    details.browser = QStringLiteral("Brave");
    details.profile = QStringLiteral("Person 2");
    judged->setDetails(details);
    const ReportPtr report = AdwareScanReport::ScanReportWithAdwareList(
        {judged, threat(files[0])}, QDateTime::currentDateTime(), QStringLiteral(" 1 seconds"), QStringLiteral("Quick Scan"));
    app.core->reportsObj().refreshReport(report);
    ASSERT_EQ(view->detailRows()->rowCount(), 2);
    EXPECT_EQ(detailCell(0, ReportDetailModel::Path, ReportDetailModel::DetailsRole),
              QStringLiteral("Known unwanted extension · Browser: Brave · Profile: Person 2"));
    EXPECT_EQ(detailCell(0, ReportDetailModel::Path).toString(),
              judged->path() + QStringLiteral("\nKnown unwanted extension · Browser: Brave · Profile: Person 2"));
    EXPECT_TRUE(detailCell(1, ReportDetailModel::Path, ReportDetailModel::DetailsRole).toString().isEmpty());
    EXPECT_EQ(detailCell(1, ReportDetailModel::Path).toString(), files[0]);
    // The two-line row is drawn two lines tall.
    RowTableView *table = view->reportDetailTable();
    EXPECT_GT(table->rowHeight(0), table->rowHeight(1));
}

// The list and the open report to a keyboard and a screen reader: arrows
// move through the reports, Enter opens one, Space toggles a threat's box
// wherever the cursor stands in its row, and every cell is read.
TEST_F(ReportsViewTest, ArrowsEnterAndSpaceWorkTheTablesAndAScreenReaderReadsThem)
{
    RowTableView *list = view->reportTable();
    list->setFocus();
    list->setCurrentIndex(view->reportRows()->index(0, ReportListModel::Scan));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 2);

    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::Table);
    EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("Scan reports"));
    QAccessibleTableInterface *cells = reader->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->rowCount(), 3);
    EXPECT_EQ(cells->columnDescription(ReportListModel::Threats), QStringLiteral("Threats"));
    EXPECT_EQ(cells->cellAt(2, ReportListModel::Scan)->text(QAccessible::Name), QStringLiteral("Quick Scan"));
    EXPECT_EQ(cells->cellAt(2, ReportListModel::Threats)->text(QAccessible::Name), QStringLiteral("3 threats"));
    EXPECT_EQ(cells->cellAt(1, ReportListModel::Found)->text(QAccessible::Name), QStringLiteral("No threats"));
    EXPECT_EQ(cells->cellAt(2, ReportListModel::Action)->text(QAccessible::Name),
              QStringLiteral("Open the Quick Scan report"));

    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(view->boxes()->currentWidget(), view->reportDetails());
    EXPECT_EQ(label("scanType")->text(), QStringLiteral("Quick Scan"));

    RowTableView *threats = view->reportDetailTable();
    threats->setFocus();
    threats->setCurrentIndex(view->detailRows()->index(0, ReportDetailModel::Path));
    QTest::keyClick(threats, Qt::Key_Down);
    QTest::keyClick(threats, Qt::Key_Space);
    EXPECT_EQ(detailCheck(1), Qt::Unchecked);
    EXPECT_FALSE(app.core->reportsObj().selectedReport()->adwareList().at(1)->isChecked());
    EXPECT_EQ(view->checkAll()->checkState(), Qt::PartiallyChecked);
    QTest::keyClick(threats, Qt::Key_Space);
    EXPECT_EQ(detailCheck(1), Qt::Checked);
    EXPECT_EQ(view->checkAll()->checkState(), Qt::Checked);

    QAccessibleTableInterface *rows = QAccessible::queryAccessibleInterface(threats)->tableInterface();
    ASSERT_NE(rows, nullptr);
    QAccessibleInterface *box = rows->cellAt(1, ReportDetailModel::Check);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Select %1").arg(files[1]));
    EXPECT_TRUE(box->state().checkable);
    EXPECT_TRUE(box->state().checked);
    EXPECT_EQ(rows->cellAt(1, ReportDetailModel::Risk)->text(QAccessible::Name), QStringLiteral("High Risk"));

    // Enter on a clean report asks before deleting it, as its row's button does.
    click(button("backReport"));
    list->setFocus();
    list->setCurrentIndex(view->reportRows()->index(1, ReportListModel::Scan));
    app.test.alerts().answer(QStringLiteral("No"));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(view->boxes()->currentWidget(), view->reportMain());
    EXPECT_EQ(storedByAnotherReader().size(), 3);
}

// A long history is rows of one table, not widgets: 500 stored reports make
// the page no bigger than three do, and the model keeps Qt's rules.
TEST_F(ReportsViewTest, FiveHundredReportsAreRowsNotWidgets)
{
    const int widgetsForThree = int(view->findChildren<QWidget *>().size());
    QList<ReportPtr> many;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 500; ++i)
        many << AdwareScanReport::ScanReportWithAdwareList(i % 2 ? QList<AdwarePtr>{threat(files[0])} : QList<AdwarePtr>{},
                                                           now.addSecs(-60 * i), QStringLiteral(" 1 seconds"),
                                                           QStringLiteral("Quick Scan"));
    QAbstractItemModelTester tester(view->reportRows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Reports &reports = app.core->reportsObj();
    ASSERT_TRUE(reports.saveListReport(many, PreferenceKeys::kSaveReport)) << qPrintable(reports.storeError());
    reports.reloadReportDates();
    ASSERT_EQ(view->reportRows()->rowCount(), 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(int(view->findChildren<QWidget *>().size()), widgetsForThree);
    // The last row is reachable from the keyboard.
    RowTableView *list = view->reportTable();
    list->setFocus();
    list->setCurrentIndex(view->reportRows()->index(0, ReportListModel::Scan));
    QTest::keyClick(list, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(list->currentIndex().row(), 499);
}
