#include "ui/CheckCellDelegate.h"
#include "ui/OutcomeModel.h"
#include "ui/OutcomePanel.h"
#include "ui/ReportDetailModel.h"
#include "ui/ReportListModel.h"
#include "ui/RowTableView.h"
#include "ui/ThreatListModel.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {
AdwarePtr threat(const QString &name)
{
    // A path that does not exist: the record is made all the same.
    auto adware = Adware::AdwareWithName(name, true, QStringLiteral("Genieo"), 0,
                                         QUrl::fromLocalFile(QStringLiteral("/nonexistent/") + name),
                                         QStringLiteral("High Risk"));
    adware->setIsChecked(true);
    return adware;
}

QList<AdwarePtr> threats(int count, const QString &prefix = QStringLiteral("t"))
{
    QList<AdwarePtr> list;
    for (int i = 0; i < count; ++i)
        list.append(threat(QStringLiteral("%1%2").arg(prefix).arg(i)));
    return list;
}

Qt::CheckState checkOf(const QAbstractItemModel &model, int row)
{
    return model.index(row, ThreatListModel::Check).data(Qt::CheckStateRole).value<Qt::CheckState>();
}
} // namespace

// Findings arrive in bursts while a scan runs: a burst is one insertion, and
// rows already shown are never rebuilt (the table keeps its scroll place).
TEST(ThreatListModel, ABurstOfFindingsIsOneInsertionOfNewRowsOnly)
{
    ThreatListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QList<AdwarePtr> found = threats(3);
    model.appendFrom(found);
    found.append(threats(200, QStringLiteral("u")));
    model.appendFrom(found);
    model.appendFrom(found); // nothing new
    ASSERT_EQ(inserted.size(), 2);
    EXPECT_EQ(inserted.at(1).at(1).toInt(), 3);
    EXPECT_EQ(inserted.at(1).at(2).toInt(), 202);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(model.rowCount(), 203);

    // A list that no longer starts with the rows shown (a new scan) replaces them.
    model.appendFrom(threats(2, QStringLiteral("v")));
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(1, ThreatListModel::Name).data().toString(), QStringLiteral("v1"));
}

TEST(ThreatListModel, ChecksAreFixedWhileScanningAndToggleTheThreatAfterwards)
{
    ThreatListModel model;
    QSignalSpy toggled(&model, &ThreatListModel::checkToggled);
    const QList<AdwarePtr> found = threats(2);
    found[1]->setIsChecked(false);
    model.reset(found);
    // While scanning every row reads checked and nothing can change it.
    EXPECT_EQ(checkOf(model, 1), Qt::Checked);
    EXPECT_FALSE(model.flags(model.index(0, ThreatListModel::Check)).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_FALSE(model.setData(model.index(0, ThreatListModel::Check), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(found[0]->isChecked());

    model.setCheckable(true);
    EXPECT_EQ(checkOf(model, 1), Qt::Unchecked);
    EXPECT_TRUE(model.setData(model.index(0, ThreatListModel::Check), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(found[0]->isChecked());
    ASSERT_EQ(toggled.size(), 1);
    EXPECT_EQ(toggled.first(), (QVariantList{0, false}));
    // Only the check column takes a check state; out-of-range rows are refused.
    EXPECT_FALSE(model.setData(model.index(0, ThreatListModel::Name), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(7, ThreatListModel::Check), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(model.threatAt(-1));
    EXPECT_FALSE(model.threatAt(2));
}

TEST(ThreatListModel, ANullRecordIsAnEmptyRowNotACrash)
{
    ThreatListModel model;
    model.reset({threat(QStringLiteral("a")), nullptr});
    model.setCheckable(true);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(model.index(1, ThreatListModel::Name).data().isValid());
    EXPECT_FALSE(model.setData(model.index(1, ThreatListModel::Check), Qt::Checked, Qt::CheckStateRole));
    OutcomeModel outcome;
    outcome.setThreats({nullptr});
    EXPECT_FALSE(outcome.index(0, OutcomeModel::Status).data().isValid());
}

TEST(OutcomeModel, StatusWordsColoursAndShowCellsFollowTheThreat)
{
    const QList<AdwarePtr> list = threats(3);
    list[0]->setIsDeleted(false);
    list[1]->setIsDeleted(true);
    list[2]->setIsNoAction(true);
    OutcomeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setThreats(list);
    const QStringList words{QStringLiteral("Failed"), QStringLiteral("Removed"), QStringLiteral("No Action")};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const QModelIndex status = model.index(row, OutcomeModel::Status);
        EXPECT_EQ(status.data().toString(), words[row]);
        EXPECT_EQ(status.data(Qt::ForegroundRole).value<QColor>(), row == 1 ? QColor(67, 198, 89) : QColor(Qt::red));
        EXPECT_EQ(model.index(row, OutcomeModel::Path).data().toString(), list[row]->path());
        EXPECT_EQ(status.data(OutcomeModel::ShowableRole).toBool(), row == 0);
        EXPECT_EQ(model.index(row, OutcomeModel::Show).data(Qt::DecorationRole).isValid(), row == 0);
        EXPECT_EQ(status.data(OutcomeModel::IndicatorImageRole).toString(),
                  row == 0 ? QStringLiteral("icn_light_red") : QStringLiteral("icn_gray"));
    }
}

// Two findings of one name (two com.genieo.engine.plist) could not be told
// apart: each row shows its path, whole in the tooltip (the Scan page's
// table shortens it in the middle).
TEST(ThreatListModel, EachRowShowsItsPathWholeOnHover)
{
    auto user = Adware::AdwareWithName(QStringLiteral("com.genieo.engine.plist"), true, QStringLiteral("Genieo"), 0,
                                       QUrl::fromLocalFile(QStringLiteral("/Users/a/Library/LaunchAgents/com.genieo.engine.plist")),
                                       QStringLiteral("High Risk"));
    auto system = Adware::AdwareWithName(QStringLiteral("com.genieo.engine.plist"), true, QStringLiteral("Genieo"), 0,
                                         QUrl::fromLocalFile(QStringLiteral("/Library/LaunchDaemons/com.genieo.engine.plist")),
                                         QStringLiteral("High Risk"));
    ThreatListModel model;
    model.reset({user, system});
    EXPECT_EQ(model.index(0, ThreatListModel::Name).data(), model.index(1, ThreatListModel::Name).data());
    EXPECT_EQ(model.index(0, ThreatListModel::Path).data().toString(), user->path());
    EXPECT_EQ(model.index(1, ThreatListModel::Path).data().toString(), system->path());
    EXPECT_EQ(model.index(1, ThreatListModel::Path).data(Qt::ToolTipRole).toString(), system->path());
    EXPECT_EQ(model.headerData(ThreatListModel::Path, Qt::Horizontal).toString(), QStringLiteral("Path"));

    // On a volume below a long folder, the folder gives way to what tells
    // the paths apart; the tooltip keeps the whole host path.
    model.setVolumeRoot(QStringLiteral("/Users"));
    EXPECT_EQ(model.index(0, ThreatListModel::Path).data().toString(),
              QStringLiteral("\u2026/a/Library/LaunchAgents/com.genieo.engine.plist"));
    EXPECT_EQ(model.index(0, ThreatListModel::Path).data(Qt::ToolTipRole).toString(), user->path());
    EXPECT_EQ(model.index(1, ThreatListModel::Path).data().toString(), system->path());
    EXPECT_EQ(model.shownPath(QStringLiteral("/Usersx/y")), QStringLiteral("/Usersx/y"));
    model.setVolumeRoot(QStringLiteral("/"));
    EXPECT_EQ(model.index(0, ThreatListModel::Path).data().toString(), user->path());
}

// A failed removal gave no reason.
TEST(OutcomeModel, AFailedRowSaysWhyAndTheOthersSayNothing)
{
    const QList<AdwarePtr> list = threats(3);
    list[0]->setIsDeleted(false);
    list[1]->setIsDeleted(true);
    list[2]->setIsNoAction(true);
    OutcomeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setThreats(list);
    EXPECT_FALSE(model.index(0, OutcomeModel::Reason).data().isValid());
    model.setFailureReasons([](const Adware &) { return QStringLiteral("changed since the scan"); });
    EXPECT_EQ(model.index(0, OutcomeModel::Reason).data().toString(), QStringLiteral("changed since the scan"));
    EXPECT_EQ(model.index(0, OutcomeModel::Status).data(Qt::ToolTipRole).toString(),
              QStringLiteral("changed since the scan"));
    EXPECT_FALSE(model.index(1, OutcomeModel::Reason).data().isValid());
    EXPECT_FALSE(model.index(2, OutcomeModel::Reason).data().isValid());
    EXPECT_EQ(model.headerData(OutcomeModel::Reason, Qt::Horizontal).toString(), QStringLiteral("Reason"));

    // The Path column names the threat; its reason drops the path it starts
    // with, but says where deeper inside a failure happened. The tooltip keeps it whole.
    const QString own = list[0]->path();
    QString reason = own + QStringLiteral(": a protected system folder");
    model.setFailureReasons([&reason](const Adware &) { return reason; });
    EXPECT_EQ(model.index(0, OutcomeModel::Reason).data().toString(), QStringLiteral("a protected system folder"));
    EXPECT_EQ(model.index(0, OutcomeModel::Reason).data(Qt::ToolTipRole).toString(), reason);
    reason = own + QStringLiteral("/Contents/lock: Permission denied");
    EXPECT_EQ(model.index(0, OutcomeModel::Reason).data().toString(), QStringLiteral("…/Contents/lock: Permission denied"));
}

// The tables are real tables to a keyboard and a screen reader.
TEST(ThreatTableView, ArrowsMoveSpaceTogglesAndAScreenReaderReadsTheCells)
{
    ThreatListModel model;
    const QList<AdwarePtr> found = threats(3);
    model.reset(found);
    model.setCheckable(true);
    QTableView view;
    view.setModel(&model);
    view.setItemDelegateForColumn(ThreatListModel::Check, new CheckCellDelegate(&view));
    view.resize(600, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setFocus();
    view.setCurrentIndex(model.index(0, ThreatListModel::Check));
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.currentIndex().row(), 1);
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_FALSE(found[1]->isChecked());
    EXPECT_EQ(checkOf(model, 1), Qt::Unchecked);
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_TRUE(found[1]->isChecked());

    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    QAccessibleTableInterface *cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->rowCount(), 3);
    EXPECT_EQ(cells->columnCount(), int(ThreatListModel::ColumnCount));
    QAccessibleInterface *name = cells->cellAt(2, ThreatListModel::Name);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(QAccessible::Name), QStringLiteral("t2"));
    QAccessibleInterface *check = cells->cellAt(1, ThreatListModel::Check);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->text(QAccessible::Name), QStringLiteral("Remove t1"));
    EXPECT_TRUE(check->state().checkable);
    EXPECT_TRUE(check->state().checked);
    EXPECT_EQ(cells->columnDescription(ThreatListModel::Risk), QStringLiteral("Risk"));
}

TEST(OutcomePanel, EnterOnAFailedRowAsksToShowItAndARemovedRowDoesNot)
{
    const QList<AdwarePtr> list = threats(2);
    list[0]->setIsDeleted(true);
    list[1]->setIsDeleted(false);
    OutcomePanel panel(QStringLiteral("tblThreatInfo"), QStringLiteral("Removal outcome"));
    panel.setThreats(list);
    panel.resize(700, 300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy show(&panel, &OutcomePanel::showRequested);
    QTableView *table = panel.table();
    EXPECT_EQ(table->objectName(), QStringLiteral("tblThreatInfo"));
    table->setFocus();
    table->setCurrentIndex(panel.model()->index(0, OutcomeModel::Path));
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_TRUE(show.isEmpty());
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Return);
    ASSERT_EQ(show.size(), 1);
    EXPECT_EQ(show.first().first().toInt(), 1);
    // A click on the path of a failed row is no request; on its show cell it is.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(panel.model()->index(1, OutcomeModel::Path)).center());
    EXPECT_EQ(show.size(), 1);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, panel.showRect(1).center());
    EXPECT_EQ(show.size(), 2);

    QAccessibleInterface *cells = QAccessible::queryAccessibleInterface(table);
    ASSERT_NE(cells, nullptr);
    ASSERT_NE(cells->tableInterface(), nullptr);
    EXPECT_EQ(cells->tableInterface()->cellAt(1, OutcomeModel::Status)->text(QAccessible::Name),
              QStringLiteral("Failed"));
}

namespace {
ReportPtr report(const QString &type, int threatCount)
{
    return AdwareScanReport::ScanReportWithAdwareList(threats(threatCount), QDateTime::currentDateTime(),
                                                      QStringLiteral(" 1 seconds"), type);
}
} // namespace

TEST(ReportListModel, EachReportIsARowWithItsImagesCountColourAndAction)
{
    ReportListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QList<ReportPtr> reports{report(QStringLiteral("Custom Scan"), 2), report(QStringLiteral("Full System Scan"), 0)};
    reports[0]->setReportDateDisplay(QStringLiteral("Today"));
    model.setReports(reports);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), int(ReportListModel::ColumnCount));
    EXPECT_EQ(model.index(0, ReportListModel::Scan).data(), QStringLiteral("Custom Scan"));
    EXPECT_EQ(model.index(0, ReportListModel::Date).data(), QStringLiteral("Today"));
    EXPECT_EQ(model.index(0, ReportListModel::Threats).data(), QStringLiteral("2"));
    EXPECT_EQ(model.index(0, ReportListModel::Threats).data(Qt::AccessibleTextRole), QStringLiteral("2 threats"));
    EXPECT_EQ(model.index(0, ReportListModel::Found).data(ReportListModel::ImageRole), QStringLiteral("icn_red_cross"));
    EXPECT_EQ(model.index(1, ReportListModel::Found).data(ReportListModel::ImageRole), QStringLiteral("icn_green_check"));
    EXPECT_EQ(model.index(0, ReportListModel::Action).data(Qt::AccessibleTextRole),
              QStringLiteral("Open the Custom Scan report"));
    EXPECT_EQ(model.index(1, ReportListModel::Action).data(Qt::AccessibleTextRole),
              QStringLiteral("Delete the Full System Scan report"));
    EXPECT_FALSE(model.index(1, ReportListModel::Action).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_NE(model.index(0, ReportListModel::Threats).data(Qt::ForegroundRole),
              model.index(1, ReportListModel::Threats).data(Qt::ForegroundRole));
    EXPECT_EQ(model.reportAt(1), reports[1]);
    EXPECT_FALSE(model.reportAt(2));
    EXPECT_FALSE(model.reportAt(-1));
    // A null record is an empty row, not a crash.
    model.setReports({nullptr});
    EXPECT_FALSE(model.index(0, ReportListModel::Scan).data().isValid());
}

TEST(ReportDetailModel, OnlyPresentThreatsCanBeTickedAndARecheckKeepsTheRows)
{
    ReportDetailModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy toggled(&model, &ReportDetailModel::checkToggled);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QList<AdwarePtr> list = threats(2);
    list[0]->setIsAvail(true);
    list[1]->setIsAvail(false);
    model.setThreats(list);
    ASSERT_EQ(reset.size(), 1);
    const QModelIndex present = model.index(0, ReportDetailModel::Check);
    const QModelIndex gone = model.index(1, ReportDetailModel::Check);
    EXPECT_TRUE(model.flags(present).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_FALSE(model.flags(gone).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_EQ(model.index(0, ReportDetailModel::Risk).data(), QStringLiteral("High Risk"));
    EXPECT_EQ(model.index(1, ReportDetailModel::Risk).data(), QStringLiteral("Removed"));
    EXPECT_FALSE(model.index(0, ReportDetailModel::Path).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(model.index(1, ReportDetailModel::Path).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkGray));

    EXPECT_TRUE(model.setData(present, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(list[0]->isChecked());
    ASSERT_EQ(toggled.size(), 1);
    EXPECT_EQ(toggled.first(), (QVariantList{0, false}));
    EXPECT_FALSE(model.setData(gone, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(0, ReportDetailModel::Path), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(toggled.size(), 1);

    // The same threats again redraw in place; other threats are a new table.
    changed.clear();
    model.setThreats(list);
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(changed.size(), 1);
    model.setThreats(threats(1));
    EXPECT_EQ(reset.size(), 2);
    model.setThreats({nullptr});
    EXPECT_FALSE(model.index(0, ReportDetailModel::Path).data().isValid());
    EXPECT_FALSE(model.setData(model.index(0, ReportDetailModel::Check), Qt::Checked, Qt::CheckStateRole));
}

// Space toggles the box of the row the cursor is in, whatever its column;
// on a row whose box cannot be changed it does nothing. Enter activates the row.
TEST(RowTableView, SpaceTogglesTheRowsBoxFromAnyColumnAndEnterActivatesTheRow)
{
    ReportDetailModel model;
    const QList<AdwarePtr> list = threats(2);
    list[0]->setIsAvail(true);
    list[1]->setIsAvail(false);
    model.setThreats(list);
    RowTableView view(QStringLiteral("reportDetailTable"), QStringLiteral("Threats of the report"));
    view.setModel(&model);
    view.setCheckColumn(ReportDetailModel::Check);
    view.resize(600, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy activated(&view, &RowTableView::rowActivated);
    view.setFocus();
    view.setCurrentIndex(model.index(0, ReportDetailModel::Risk));
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_FALSE(list[0]->isChecked());
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_TRUE(list[0]->isChecked());
    QTest::keyClick(&view, Qt::Key_Down);
    const bool before = list[1]->isChecked();
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_EQ(list[1]->isChecked(), before);
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.first().first().toInt(), 1);
    EXPECT_EQ(view.objectName(), QStringLiteral("reportDetailTable"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&view)->text(QAccessible::Name),
              QStringLiteral("Threats of the report"));
}

namespace {
// A desktop whose setting is "open on a single click".
class SingleClickStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ItemView_ActivateItemOnSingleClick)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

// Under such a desktop a click on a row's action cell must act once: as the
// click, not also as an activation of the row (a report would open twice,
// or a clean one be asked about twice). A double click still activates.
TEST(RowTableView, ASingleClickIsACellClickEvenWhereTheDesktopActivatesOnOne)
{
    ReportListModel model;
    model.setReports({report(QStringLiteral("Quick Scan"), 1)});
    RowTableView view(QStringLiteral("reportTable"), QStringLiteral("Scan reports"));
    SingleClickStyle style;
    view.setStyle(&style);
    view.setModel(&model);
    view.resize(600, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy activated(&view, &RowTableView::rowActivated);
    QSignalSpy clicked(&view, &RowTableView::cellClicked);
    const QPoint action = view.visualRect(model.index(0, ReportListModel::Action)).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, action);
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.first(), (QVariantList{0, int(ReportListModel::Action)}));
    EXPECT_TRUE(activated.isEmpty());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, action);
    EXPECT_EQ(activated.size(), 1);
}
