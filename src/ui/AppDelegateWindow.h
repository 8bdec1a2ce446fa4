#pragma once

#include "ui/NotAccessWindow.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <memory>

class AppDelegate;
class DashboardView;
class FileListWindow;
class MainWindow;
class NotificationWindow;
class QAbstractButton;
class QColor;
class QMessageBox;
class QWidget;
class ReportPrinter;
class ScanProgressDisplay;
class SchedulerPopover;
class StatusMenu;

// The window half of the application object. The headless AppDelegate keeps
// the state and the engine (access, scan driver, report store, the start-up
// steps that need no window, `tabtype` and `old`); this half owns what a
// person sees: the main window with its four pages, the first-launch access
// window, the menus, and the application-level alerts. It follows the
// headless object's start-up and never the other way round, so the engine
// and the command line run without it.
class AppDelegateWindow : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegateWindow(AppDelegate &app, QObject *parent = nullptr);
    ~AppDelegateWindow() override;

    AppDelegate &appDelegate() { return m_app; }
    MainWindow *window() const { return m_window.get(); }
    DashboardView *dashboardObj() const;
    NotAccessWindow *notAccessWindow() const { return m_notAccessWindow; }
    ScanProgressDisplay *progressDisplay() const { return m_progressDisplay.get(); }
    StatusMenu *statusMenu() const { return m_statusMenu.get(); }
    SchedulerPopover *popoverSchudle() const;

    // Opens the schedule editor under sender (the Dashboard's "Scheduler").
    void schudlerAction(QWidget *sender);

    // The column of threat cards at the screen's right edge.
    NotificationWindow *notificationWindow() const { return m_notificationWindow.get(); }

    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    // Brings the access window to the front when it is shown, otherwise the
    // main window, and activates the application. Answers false, as the
    // desktop's own reopen handling then has nothing left to do.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // The main window to the front on its Scan page ("Show" in a scan's
    // desktop notification).
    void showScanPage();

    // The Print menu item: writes the open report's PDF and prints it.
    void printReport();
    void previewReport();
    // Prints "Report.PDF" of the caches folder; nothing when there is none.
    void printPDFfile();
    ReportPrinter &printer() { return *m_printer; }

    void makeUIForSelection();
    void makeUIForApp();
    void getHelp();

private:
    void styleDashboardButtons();
    void makeThreatCards();
    static void bringToFront(QWidget *window);
    void warnAboutSettings();

    AppDelegate &m_app;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ReportPrinter> m_printer;
    std::unique_ptr<ScanProgressDisplay> m_progressDisplay;
    QPointer<NotAccessWindow> m_notAccessWindow;
    QPointer<SchedulerPopover> m_popoverSchudle;
    std::unique_ptr<StatusMenu> m_statusMenu;

    std::unique_ptr<NotificationWindow> m_notificationWindow;
    QPointer<FileListWindow> m_directRemovalList;
};
