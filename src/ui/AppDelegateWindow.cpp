#include "ui/AppDelegateWindow.h"

#include "app/AppDelegate.h"
#include "core/DashboardStatus.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "reports/Reports.h"
#include "platform/MachineFacts.h"
#include "ui/AboutDialog.h"
#include "ui/AppStyle.h"
#include "ui/ButtonWithSpinner.h"
#include "ui/DashboardView.h"
#include "ui/MainWindow.h"
#include "ui/NotAccessWindow.h"
#include "ui/ReportPrinter.h"
#include "reports/PDFGenerate.h"
#include "ui/ScanProgressDisplay.h"
#include "ui/ReportsView.h"
#include "ui/ScanView.h"
#include "ui/SchedulerPopover.h"
#include "ui/StatusMenu.h"
#include "remedy/ScanRemoval.h"
#include "remedy/DirectRemoval.h"
#include "ui/FileListWindow.h"
#include "ui/HelpLinks.h"
#include "ui/NotificationWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>

AppDelegateWindow::AppDelegateWindow(AppDelegate &app, QObject *parent)
    : QObject(parent)
    , m_app(app)
    , m_printer(std::make_unique<ReportPrinter>())
{
}

AppDelegateWindow::~AppDelegateWindow()
{
    m_statusMenu.reset();
    m_notificationWindow.reset();
    m_progressDisplay.reset();
    delete m_notAccessWindow;
}

DashboardView *AppDelegateWindow::dashboardObj() const
{
    return m_window ? m_window->dashboardObj() : nullptr;
}

void AppDelegateWindow::applicationWillFinishLaunching()
{
    m_app.applicationWillFinishLaunching();
    // Closing the main window keeps the application running; it quits from
    // its menu or the access window.
    QGuiApplication::setQuitOnLastWindowClosed(m_app.applicationShouldTerminateAfterLastWindowClosed());
    m_window = std::make_unique<MainWindow>(m_app);
    connect(m_window->helpAction(), &QAction::triggered, this, &AppDelegateWindow::getHelp);
    connect(m_window->aboutAction(), &QAction::triggered, this, [this] {
        auto *about = new AboutDialog(m_window.get());
        about->setAttribute(Qt::WA_DeleteOnClose);
        about->open();
    });
    connect(&m_app, &AppDelegate::lastScanTextChanged, m_window.get(),
            [this](const QString &text) { m_window->dashboardObj()->lastScanLabel()->setText(text); });
    styleDashboardButtons();
    m_progressDisplay = std::make_unique<ScanProgressDisplay>(m_app, *m_window->dashboardObj(), *m_window->scanObj());
    // The Reports page's removal asks to quit browsers on the same panel as
    // the Scan page's. Choosing the Scan tab looks at its list again.
    connect(m_window.get(), &MainWindow::tabChanged, m_progressDisplay.get(), [this](Tab tab) {
        if (tab == Tab::Scan)
            m_progressDisplay->changeInList();
    });
    m_app.reportsObj().browserGuard().setPanel(&m_window->scanObj()->scanRemoval()->browserGuard().panel());
    // Access granted on the Dashboard rebuilds the main interface.
    connect(m_window->dashboardObj(), &DashboardView::accessGranted, this, &AppDelegateWindow::makeUIForApp);
    // The Print item follows the Reports page: active exactly while a
    // report's detail is shown.
    Reports &reports = m_app.reportsObj();
    m_window->printButton()->setEnabled(reports.printEnabled());
    connect(&reports, &Reports::printItemChanged, m_window->printButton(), &QAction::setEnabled);
    connect(m_window->printButton(), &QAction::triggered, this, &AppDelegateWindow::printReport);
    m_window->exportAction()->setEnabled(reports.printEnabled());
    connect(&reports, &Reports::printItemChanged, m_window->exportAction(), &QAction::setEnabled);
    connect(m_window->exportAction(), &QAction::triggered, &reports, &Reports::exportPDF);
    m_window->previewAction()->setEnabled(reports.printEnabled());
    connect(&reports, &Reports::printItemChanged, m_window->previewAction(), &QAction::setEnabled);
    connect(m_window->previewAction(), &QAction::triggered, this, &AppDelegateWindow::previewReport);
    connect(&reports, &Reports::printRequested, this, &AppDelegateWindow::printPDFfile);
    connect(m_printer.get(), &ReportPrinter::jobFailed, this, [this](const QString &message) {
        m_app.platform().alerts().inform(QStringLiteral("The report could not be printed: %1").arg(message),
                                         QStringLiteral("Alert"));
    });
    // The schedule editor under the Dashboard's "Scheduler" button, and the
    // status menu with the window side of the background settings.
    m_popoverSchudle = new SchedulerPopover(m_app.scheduler(), m_window.get());
    connect(m_window->dashboardObj(), &DashboardView::schudlerAction, this, &AppDelegateWindow::schudlerAction);
    m_statusMenu = std::make_unique<StatusMenu>(*this);
    connect(m_window->dashboardObj(), &DashboardView::dockIconRequested, m_statusMenu.get(), &StatusMenu::seticonShow);
    makeThreatCards();
}

SchedulerPopover *AppDelegateWindow::popoverSchudle() const
{
    return m_popoverSchudle;
}

void AppDelegateWindow::schudlerAction(QWidget *sender)
{
    if (m_popoverSchudle)
        m_popoverSchudle->showRelativeTo(sender);
}

void AppDelegateWindow::makeThreatCards()
{
    // A card's "Quarantine" removes its threat without question; what could
    // not be removed is listed over the main window, and the Scan list and
    // the Dashboard follow.
    m_notificationWindow = std::make_unique<NotificationWindow>(m_app.platform().notifications());
    m_notificationWindow->setAppDel(this);
    DirectRemoval &direct = m_app.directRemoval();
    m_directRemovalList = new FileListWindow(direct.fileList(), m_app.platform().workspace(), m_window.get());
    connect(&direct, &DirectRemoval::changeInListRequested, m_progressDisplay.get(),
            &ScanProgressDisplay::changeInList);
    // "Remove" in the real-time alert brings the main window to the front.
    connect(&m_app.realTime(), &RealTimeScanning::showMainWindow, this,
            [this] { applicationShouldHandleReopen(false); });
}

void AppDelegateWindow::printReport()
{
    m_app.reportsObj().makeAndPrintPDF();
}

// The document as it will print, drawn by the same layout onto the preview's
// pages; printing from the preview prints that drawing.
void AppDelegateWindow::previewReport()
{
    const ReportPtr report = m_app.reportsObj().selectedReport();
    if (!report)
        return;
    auto *preview = new QPrintPreviewDialog(m_window.get());
    preview->setObjectName(QStringLiteral("printPreviewDialog"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->printer()->setResolution(72);
    const Volume volume = m_app.platform().volume();
    connect(preview, &QPrintPreviewDialog::paintRequested, preview, [report, volume](QPrinter *printer) {
        printer->setResolution(72);
        PDFGenerate::drawOn(*printer, *report, MachineFacts::read(volume.loginName()), volume.root());
    });
    preview->open();
}

void AppDelegateWindow::printPDFfile()
{
    m_printer->printPDFfile(QDir(PDFGenerate::applicationCacheDirectory()).filePath(PDFGenerate::fileName()),
                            m_window.get());
}

void AppDelegateWindow::styleDashboardButtons()
{
    const qreal size = QApplication::font().pointSizeF();
    DashboardView *dashboard = dashboardObj();
    AppStyle::setTextTo(dashboard->UpdateNowSelf(), QStringLiteral("Check for Updates"), AppStyle::titleBlue(), size,
              Qt::AlignCenter);
    AppStyle::setTextTo(dashboard->scheduleBtn(), QStringLiteral("Scheduler"), AppStyle::titleBlue(), size * 0.85,
              Qt::AlignCenter);
    AppStyle::setTextTo(dashboard->scanBtu(), QStringLiteral("Quick Scan >"), Qt::white, size, Qt::AlignCenter);
}

void AppDelegateWindow::applicationDidFinishLaunching()
{
    const QMetaObject::Connection chosen =
        connect(&m_app, &AppDelegate::interfaceChosen, this, [this](bool accessWindow) {
            if (accessWindow)
                makeUIForSelection();
            else
                makeUIForApp();
        });
    m_app.applicationDidFinishLaunching();
    disconnect(chosen);
    m_statusMenu->refreshStatusDisplay();
    m_window->showTab(Tab::Dashboard);
    warnAboutSettings();
}

void AppDelegateWindow::warnAboutSettings()
{
    // A preferences file that cannot be parsed is never rewritten: the user
    // learns which file and line, and how to repair it or move it aside.
    const QString damaged = m_app.preferences().loadError();
    if (!damaged.isEmpty())
        QTimer::singleShot(0, this, [this, damaged] { m_app.platform().alerts().inform(damaged, QStringLiteral("Alert")); });
    // A report that could not be stored is said, never passed over.
    connect(&m_app.reportsObj(), &Reports::storeFailed, this,
            [this](const QString &message) { m_app.platform().alerts().inform(message, QStringLiteral("Alert")); });
}

void AppDelegateWindow::bringToFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

void AppDelegateWindow::makeUIForSelection()
{
    if (!m_notAccessWindow) {
        m_notAccessWindow = new NotAccessWindow(m_app.access(), m_app.platform());
        m_notAccessWindow->setDelegate(this);
    }
    bringToFront(m_notAccessWindow);
}

void AppDelegateWindow::makeUIForApp()
{
    m_window->status()->setUserDirAccessible(true);
    m_window->dashboardObj()->makeAccessibleUIChanges();
    if (m_notAccessWindow) {
        NotAccessWindow *accessWindow = m_notAccessWindow;
        m_notAccessWindow = nullptr;
        accessWindow->dismiss();
    }
    bringToFront(m_window.get());
    m_window->placeViews();
    // Keyboard focus starts on the scan button, not on the first tab.
    m_window->dashboardObj()->scanBtu()->setFocus();
}

bool AppDelegateWindow::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    Q_UNUSED(hasVisibleWindows);
    bringToFront(m_notAccessWindow ? static_cast<QWidget *>(m_notAccessWindow) : m_window.get());
    return false;
}

void AppDelegateWindow::showScanPage()
{
    if (m_notAccessWindow) {
        bringToFront(m_notAccessWindow);
        return;
    }
    bringToFront(m_window.get());
    m_window->showTab(Tab::Scan);
}

void AppDelegateWindow::getHelp()
{
    m_app.platform().workspace().openURL(HelpLinks::helpPageUrl());
}

