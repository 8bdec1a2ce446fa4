#pragma once

#include "ui/Tab.h"

#include <QMainWindow>
#include <QPointer>

class AppDelegate;
class DashboardStatus;
class DashboardView;
class QAbstractButton;
class QAction;
class QParallelAnimationGroup;
class QPushButton;
class ReportsView;
class ScanView;
class ToolsView;

// The main window: a bar of four tab buttons over the content area
// (`detailView`) that holds the four pages, and the menus (Print, Quit,
// Help). Only the page on screen sits inside the visible 827-point-wide
// content area; the others wait beside it and slide in when their tab is
// chosen. The selected tab and the index of the page on screen are the
// application object's `tabtype` and `old`, so the headless half and the
// window always agree.
//
// The window wires its pages: they never call each other. A page asks for a
// tab with tabRequested(Tab), the Dashboard for a scan with scanRequested(),
// the Scan and Reports pages for the Dashboard's start with
// scanStartRequested(); the Scan page's Stop calls the driver's stopScan(),
// and its report button opens the report on the Reports page.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int kContentWidth = 827;
    static constexpr int kContentHeight = 540;
    static constexpr int kSlideMilliseconds = 400;

    explicit MainWindow(AppDelegate &app, QWidget *parent = nullptr);
    ~MainWindow() override;

    QWidget *detailView() const { return m_detailView; }
    QPushButton *dashBoard() const { return m_dashBoard; }
    QPushButton *scan() const { return m_scan; }
    QPushButton *settings() const { return m_settings; }
    QPushButton *reports() const { return m_reports; }
    DashboardView *dashboardObj() const { return m_dashboardObj; }
    ScanView *scanObj() const { return m_scanObj; }
    ToolsView *toolsObj() const { return m_toolsObj; }
    ReportsView *reportsObj() const { return m_reportsObj; }
    // The protection status the Dashboard and the Scan page draw.
    DashboardStatus *status() const { return m_status; }
    // The Print menu item; disabled until a report is shown.
    QAction *printButton() const { return m_printButton; }
    QAction *exportAction() const { return m_exportAction; }
    QAction *previewAction() const { return m_previewAction; }
    QAction *helpAction() const { return m_helpAction; }
    QAction *aboutAction() const { return m_aboutAction; }

    // Puts the page on screen at the origin and the others outside, at x = 827.
    void placeViews();
    void tabChange(QAbstractButton *button);
    void showTab(Tab tab);
    // Selects the tab with tag 10, 20, 30 or 40; other values do nothing.
    void tabChangeType(qint64 tag);
    QPushButton *tabButton(Tab tab) const;
    void setViewIndex(int index);
    // 0 Dashboard, 1 Scan, 2 Tools, any other value Reports.
    QWidget *viewAtIndex(int index) const;
    bool isSliding() const;
    // Ends a running slide at once, its pages at their final places.
    void finishSlide();

    static qint64 tagOf(const QAbstractButton *button);

Q_SIGNALS:
    // After a tab change has moved the pages and refreshed the titles; the
    // pages refresh themselves for their tag.
    void tabChanged(Tab tab);

private:
    QPushButton *makeTab(const QString &name, const QString &title, Tab tab);
    void wirePages();
    QWidget *makeTabBar();
    void makeMenus();
    void refreshTabTitles();

    AppDelegate &m_app;
    QPushButton *m_dashBoard;
    QPushButton *m_scan;
    QPushButton *m_settings;
    QPushButton *m_reports;
    QWidget *m_detailView;
    DashboardView *m_dashboardObj;
    ScanView *m_scanObj;
    ToolsView *m_toolsObj;
    ReportsView *m_reportsObj;
    DashboardStatus *m_status;
    QAction *m_printButton = nullptr;
    QAction *m_exportAction = nullptr;
    QAction *m_previewAction = nullptr;
    QAction *m_helpAction = nullptr;
    QAction *m_aboutAction = nullptr;
    QPointer<QParallelAnimationGroup> m_slide;
};
