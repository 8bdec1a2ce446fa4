#pragma once

#include "reports/Reports.h"
#include "ui/PageView.h"

class AppDelegate;
class ButtonWithSpinner;
class OutcomePanel;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class ReportDetailModel;
class ReportListModel;
class RowTableView;

// The Reports page of the main window (the application object's `reportsObj`):
// the stored scan reports newest first (ReportListModel, or an empty state),
// one report's detail with its threats and check boxes (ReportDetailModel),
// the outcome of a removal, and the
// buttons to go back, delete, remove, scan and get help. Every decision is
// the Reports model's; this page shows its state and hands it the clicks.
// The pages carry the suffix "View": the engine has its own Tools and Reports.
class ReportsView : public PageView
{
    Q_OBJECT
public:
    explicit ReportsView(AppDelegate &app, QWidget *parent = nullptr);

    Reports &model() { return m_model; }

    // The tab change: choosing the Reports tab re-reads the list.
    void tabSelected(Tab tab);

    QStackedWidget *boxes() const { return m_boxes; }
    QWidget *emptyState() const { return m_emptyState; }
    QWidget *reportMain() const { return m_reportMain; }
    QWidget *reportDetails() const { return m_reportDetails; }
    QWidget *adwareReportBox() const { return m_adwareReportBox; }
    // The report list and the open report's threats, as tables.
    RowTableView *reportTable() const { return m_reportTable; }
    RowTableView *reportDetailTable() const { return m_reportDetailTable; }
    ReportListModel *reportRows() const { return m_reportRows; }
    ReportDetailModel *detailRows() const { return m_detailRows; }
    OutcomePanel *outcome() const { return m_outcome; }
    QCheckBox *checkAll() const { return m_checkAll; }
    QPushButton *quarantineThreats() const { return m_quarantineThreats; }

Q_SIGNALS:
    // The scan button: the Dashboard starts the scan its button names.
    void scanStartRequested(QAbstractButton *sender);

private:
    QWidget *makeEmptyState();
    QWidget *makeReportMain();
    QWidget *makeReportDetails();
    QWidget *makeDetailTable();
    QWidget *makeAdwareReportBox();
    QPushButton *makeButton(const QString &name, const QString &title, const QString &accessibleName);
    void showBox(Reports::Box box);
    void reloadReportList();
    void fillDetailHeader(const ReportPtr &report);
    void reloadDetailTable();
    void reloadOutcomeTable();
    void showSummary(const OutcomeDisplay::Summary &summary);
    void scanStart(QAbstractButton *sender);
    void wantHelp();
    // The Quarantine window, modal; the list is read again once it closes.
    void showQuarantine();

    AppDelegate &m_app;
    Reports &m_model;
    QStackedWidget *m_boxes;
    QWidget *m_emptyState = nullptr;
    QWidget *m_reportMain = nullptr;
    QWidget *m_reportDetails = nullptr;
    QWidget *m_adwareReportBox = nullptr;
    ReportListModel *m_reportRows;
    ReportDetailModel *m_detailRows;
    RowTableView *m_reportTable = nullptr;
    RowTableView *m_reportDetailTable = nullptr;
    QLabel *m_scanType = nullptr;
    QLabel *m_txtScanPath = nullptr;
    QLabel *m_infectionCount = nullptr;
    QLabel *m_scanDuration = nullptr;
    QLabel *m_lblScanStatus = nullptr;
    QLabel *m_scanStartTime = nullptr;
    OutcomePanel *m_outcome = nullptr;
    QCheckBox *m_checkAll = nullptr;
    QPushButton *m_quarantineThreats = nullptr;
};
