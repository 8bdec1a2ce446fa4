#include "ui/MainWindow.h"

#include "app/AppDelegate.h"
#include "core/DashboardStatus.h"
#include "core/NotificationNames.h"
#include "platform/Platform.h"
#include "remedy/DirectRemoval.h"
#include "remedy/ScanRemoval.h"
#include "ui/AppStyle.h"
#include "ui/DashboardView.h"
#include "ui/Images.h"
#include "ui/ReportsView.h"
#include "ui/ScanView.h"
#include "ui/ToolsView.h"
#include "ui/UiTiming.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char *const kTag = "tag";
}

MainWindow::MainWindow(AppDelegate &app, QWidget *parent)
    : QMainWindow(parent)
    , m_app(app)
    , m_dashBoard(makeTab(QStringLiteral("dashBoard"), QStringLiteral("Dashboard"), Tab::Dashboard))
    , m_scan(makeTab(QStringLiteral("scan"), QStringLiteral("Scan"), Tab::Scan))
    , m_settings(makeTab(QStringLiteral("settings"), QStringLiteral("Tools"), Tab::Tools))
    , m_reports(makeTab(QStringLiteral("reports"), QStringLiteral("Reports"), Tab::Reports))
    , m_detailView(new QWidget)
    , m_dashboardObj(new DashboardView(m_detailView))
    , m_scanObj(new ScanView(m_detailView))
    , m_toolsObj(new ToolsView(app, m_detailView))
    , m_reportsObj(new ReportsView(app, m_detailView))
    , m_status(new DashboardStatus(&app.access(), app.preferences(), this))
{
    setObjectName(QStringLiteral("window"));
    setWindowTitle(QStringLiteral("Sweepling"));
    setWindowIcon(Images::applicationIcon());

    m_detailView->setObjectName(QStringLiteral("detailView"));
    m_detailView->setAccessibleName(QStringLiteral("Page"));
    m_detailView->setFixedSize(kContentWidth, kContentHeight);
    for (QWidget *page : {static_cast<QWidget *>(m_dashboardObj), static_cast<QWidget *>(m_scanObj),
                          static_cast<QWidget *>(m_toolsObj), static_cast<QWidget *>(m_reportsObj)})
        page->setFixedSize(kContentWidth, kContentHeight);

    auto *central = new QWidget;
    central->setObjectName(QStringLiteral("mainContent"));
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeTabBar());
    layout->addWidget(m_detailView);
    setCentralWidget(central);
    makeMenus();
    wirePages();
    placeViews();
    refreshTabTitles();
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

MainWindow::~MainWindow() = default;

void MainWindow::wirePages()
{
    // The status looks again at the last scan's threats and at real-time
    // protection at every refresh, and refreshes when either may have changed.
    m_status->setThreatsOnDiskProbe([this] { return m_app.threatsOnDisk(); });
    m_status->setRealTimeProbe([this] { return m_app.preferences().isRealTimeProtectionON(); });
    const auto refreshStatus = [this] { m_status->refresh(); };
    connect(&m_app.realTime(), &RealTimeScanning::statusChanged, m_status, refreshStatus);
    connect(&m_app.reportsObj(), &Reports::summaryChanged, m_status, refreshStatus);
    connect(&m_app.reportsObj(), &Reports::detailTableChanged, m_status, refreshStatus);
    connect(&m_app.directRemoval(), &DirectRemoval::changeInListRequested, m_status, refreshStatus);
    m_scanObj->setUp(m_app, *m_status);
    connect(m_scanObj->scanRemoval(), &ScanRemoval::summaryChanged, m_status, refreshStatus);
    m_dashboardObj->setUp(m_app, *m_status);
    connect(this, &MainWindow::tabChanged, m_toolsObj, &ToolsView::tabSelected);
    connect(this, &MainWindow::tabChanged, m_reportsObj, &ReportsView::tabSelected);
    for (PageView *page : std::initializer_list<PageView *>{m_dashboardObj, m_scanObj, m_toolsObj, m_reportsObj})
        connect(page, &PageView::tabRequested, this, &MainWindow::showTab);
    ScanDriver &driver = m_app.scanDriver();
    connect(m_dashboardObj, &DashboardView::scanRequested, &driver,
            [&driver](const ScanRequest &request) { driver.adwareScanStart(request); });
    connect(m_scanObj, &ScanView::scanStartRequested, m_dashboardObj, &DashboardView::scanStartAction);
    connect(m_reportsObj, &ReportsView::scanStartRequested, m_dashboardObj, &DashboardView::scanStartAction);
    connect(m_scanObj, &ScanView::stopRequested, &driver, &ScanDriver::stopScan);
    connect(m_scanObj, &ScanView::reportRequested, &m_app.reportsObj(),
            [this](const ReportPtr &report) { m_app.reportsObj().refreshReport(report); });
}

QPushButton *MainWindow::makeTab(const QString &name, const QString &title, Tab tab)
{
    auto *button = new QPushButton(title);
    button->setObjectName(name);
    button->setAccessibleName(title + QStringLiteral(" tab"));
    button->setProperty(kTag, ::tagOf(tab));
    button->setProperty("tab", true);
    button->setProperty("title", title);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::TabFocus);
    button->setMinimumHeight(44);
    connect(button, &QPushButton::clicked, this, [this, button] { tabChange(button); });
    return button;
}

QWidget *MainWindow::makeTabBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("tabBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(4);
    for (QPushButton *tab : {m_dashBoard, m_scan, m_settings, m_reports})
        row->addWidget(tab, 1);
    return bar;
}

void MainWindow::makeMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    m_printButton = file->addAction(QStringLiteral("&Print…"));
    m_printButton->setObjectName(QStringLiteral("printButton"));
    m_printButton->setShortcut(QKeySequence::Print);
    m_printButton->setEnabled(false);
    m_previewAction = file->addAction(QStringLiteral("Print Pre&view…"));
    m_previewAction->setObjectName(QStringLiteral("printPreview"));
    m_previewAction->setEnabled(false);
    m_exportAction = file->addAction(QStringLiteral("&Export PDF…"));
    m_exportAction->setObjectName(QStringLiteral("exportPdf"));
    m_exportAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+E")));
    m_exportAction->setEnabled(false);
    file->addSeparator();
    QAction *quit = file->addAction(QStringLiteral("&Quit Sweepling"), qApp, &QCoreApplication::quit);
    quit->setObjectName(QStringLiteral("quitApp"));
    quit->setShortcut(QKeySequence::Quit);

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    m_helpAction = help->addAction(QStringLiteral("Sweepling &Help"));
    m_helpAction->setObjectName(QStringLiteral("getHelp"));
    m_helpAction->setShortcut(QKeySequence::HelpContents);
    m_aboutAction = help->addAction(QStringLiteral("&About Sweepling"));
    m_aboutAction->setObjectName(QStringLiteral("aboutApp"));
    m_aboutAction->setMenuRole(QAction::AboutRole);
}

qint64 MainWindow::tagOf(const QAbstractButton *button)
{
    return button ? button->property(kTag).toLongLong() : 0;
}

QWidget *MainWindow::viewAtIndex(int index) const
{
    switch (index) {
    case 0:
        return m_dashboardObj;
    case 1:
        return m_scanObj;
    case 2:
        return m_toolsObj;
    default:
        return m_reportsObj;
    }
}

void MainWindow::placeViews()
{
    finishSlide();
    for (int index = 0; index < 4; ++index)
        viewAtIndex(index)->move(index == m_app.old ? 0 : kContentWidth, 0);
}

void MainWindow::tabChange(QAbstractButton *button)
{
    if (const std::optional<Tab> tab = tabOfTag(tagOf(button)))
        showTab(*tab);
}

void MainWindow::showTab(Tab tab)
{
    m_app.platform().notifications().post(NotificationNames::ScanningStatusChange);
    m_app.tabtype = ::tagOf(tab);
    setViewIndex(pageIndexOf(tab));
    if (tab == Tab::Dashboard) {
        m_app.setLastScanTextisRepeat(QStringLiteral("N"));
        // Threats removed by hand since leave the status too.
        m_status->refresh();
    }
    refreshTabTitles();
    Q_EMIT tabChanged(tab);
}

void MainWindow::tabChangeType(qint64 tag)
{
    if (const std::optional<Tab> tab = tabOfTag(tag))
        showTab(*tab);
}

QPushButton *MainWindow::tabButton(Tab tab) const
{
    switch (tab) {
    case Tab::Dashboard:
        return m_dashBoard;
    case Tab::Scan:
        return m_scan;
    case Tab::Tools:
        return m_settings;
    case Tab::Reports:
        break;
    }
    return m_reports;
}

void MainWindow::refreshTabTitles()
{
    const qreal size = QApplication::font().pointSizeF();
    for (QPushButton *tab : {m_dashBoard, m_scan, m_settings, m_reports}) {
        const bool selected = tagOf(tab) == m_app.tabtype;
        tab->setChecked(selected);
        AppStyle::setTextTo(tab, tab->property("title").toString(),
                                     selected ? QColor(Qt::white) : AppStyle::tabUnselectedTitle(), size,
                                     Qt::AlignCenter);
    }
}

bool MainWindow::isSliding() const
{
    return m_slide && m_slide->state() == QAbstractAnimation::Running;
}

void MainWindow::finishSlide()
{
    if (isSliding())
        m_slide->setCurrentTime(m_slide->totalDuration());
}

void MainWindow::setViewIndex(int index)
{
    if (index == m_app.old)
        return;
    finishSlide();
    QWidget *outgoing = viewAtIndex(m_app.old);
    QWidget *incoming = viewAtIndex(index);
    const bool fromLeft = index < m_app.old;
    incoming->move(fromLeft ? -kContentWidth : kContentWidth, 0);
    incoming->raise();

    auto *group = new QParallelAnimationGroup(this);
    auto *out = new QPropertyAnimation(outgoing, "pos", group);
    out->setDuration(kSlideMilliseconds);
    out->setEndValue(QPoint(fromLeft ? kContentWidth : -kContentWidth, 0));
    auto *in = new QPropertyAnimation(incoming, "pos", group);
    in->setDuration(kSlideMilliseconds);
    in->setEndValue(QPoint(0, 0));
    in->setEasingCurve(QEasingCurve::InOutQuad);
    out->setEasingCurve(QEasingCurve::InOutQuad);
    group->addAnimation(out);
    group->addAnimation(in);
    m_app.old = index;
    m_slide = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
    if (UiTiming::instant())
        finishSlide();
}
