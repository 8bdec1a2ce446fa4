#include "ui/ScanView.h"

#include "ui/AlwaysIgnoreMenu.h"

#include "app/AppDelegate.h"
#include "core/DashboardStatus.h"
#include "platform/Platform.h"
#include "remedy/FourceQuitBrowserView.h"
#include "remedy/OutcomeDisplay.h"
#include "remedy/ScanRemoval.h"
#include "ui/BrowserClosePanel.h"
#include "ui/CheckCellDelegate.h"
#include "ui/Images.h"
#include "ui/MiddleElidedLabel.h"
#include "ui/OutcomeModel.h"
#include "ui/OutcomePanel.h"
#include "ui/SpinnerView.h"
#include "ui/ThreatListModel.h"
#include "ui/UiTiming.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// How often rows for new findings are added while a scan runs.
constexpr int kThreatRowMilliseconds = 100;

QFrame *box(const QString &name, const QString &accessible, QWidget *parent, const QString &style = QString())
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setAccessibleName(accessible);
    if (!style.isEmpty())
        frame->setStyleSheet(QStringLiteral("QFrame#%1 { %2 } QFrame#%1 QLabel { color: white; font-weight: bold; }")
                                 .arg(name, style));
    return frame;
}

QTableView *table(const QString &name, const QString &accessible, QAbstractItemModel *model, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setAccessibleName(accessible);
    view->setModel(model);
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setStyleSheet(QStringLiteral("QTableView { border-radius: 4px; }"));
    view->verticalHeader()->setDefaultSectionSize(30);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideMiddle);
    view->setShowGrid(false);
    return view;
}

} // namespace

ScanView::ScanView(QWidget *parent)
    : PageView(QStringLiteral("scanObj"), QStringLiteral("Scan"), parent)
    , m_whiteView(box(QStringLiteral("whiteView"), QStringLiteral("Scanning"), this,
                      QStringLiteral("background: white; border-radius: 6px;")))
    , m_scanningProgressText(new QLabel(QStringLiteral("0%"), m_whiteView))
    , m_scanningProgressIndicator(new QProgressBar(m_whiteView))
    , m_lblScanningType(new QLabel(QStringLiteral("Scanning Entry:"), m_whiteView))
    , m_scanFileText(new MiddleElidedLabel(m_whiteView))
    , m_scanIndicator(new SpinnerView(m_whiteView))
    , m_btnStopScan(new QPushButton(QStringLiteral("Stop"), m_whiteView))
    , m_adwareListBox(box(QStringLiteral("adwareListBox"), QStringLiteral("Threats"), this))
    , m_threats(new ThreatListModel(this))
    , m_tblAdwareList(table(QStringLiteral("tblAdwareList"), QStringLiteral("Threats found"), m_threats,
                            m_adwareListBox))
    , m_quarantine(new QPushButton(QStringLiteral("Remove Selected"), m_adwareListBox))
    , m_greenView(box(QStringLiteral("greenView"), QStringLiteral("No threats"), this,
                      QStringLiteral("background: #43c659; border-radius: 6px;")))
    , m_redView(box(QStringLiteral("redView"), QStringLiteral("Attention"), this,
                    QStringLiteral("background: #d9453b; border-radius: 6px;")))
    , m_redViewText(new QLabel(m_redView))
    , m_scanNow(new QPushButton(QStringLiteral("Scan Now"), m_redView))
    , m_undeletedAdwareListBox(box(QStringLiteral("undeletedAdwareListBox"), QStringLiteral("Removal outcome"), this))
    , m_outcome(new OutcomePanel(QStringLiteral("tblThreatInfo"), QStringLiteral("Removal outcome"),
                                 m_undeletedAdwareListBox))
    , m_reportButton(new QPushButton(QStringLiteral("View Report"), m_undeletedAdwareListBox))
{
    const QList<QPair<QWidget *, QString>> names{
        {m_scanningProgressText, QStringLiteral("scanningProgressText|Scan progress")},
        {m_scanningProgressIndicator, QStringLiteral("scanningProgressIndicator|Scan progress bar")},
        {m_lblScanningType, QStringLiteral("lblScanningType|Scan phase")},
        {m_scanFileText, QStringLiteral("scanFileText|Entry being scanned")},
        {m_scanIndicator, QStringLiteral("scanIndicator|Counting files")},
        {m_btnStopScan, QStringLiteral("btnStopScan|Stop scan")},
        {m_quarantine, QStringLiteral("quarantine|Remove selected threats")},
        {m_redViewText, QStringLiteral("redViewText|Scan status")},
        {m_scanNow, QStringLiteral("scanNow|Scan Now")},
        {m_outcome->lblResult(), QStringLiteral("lblResult|Failed removals")},
        {m_outcome->lblThreatInfo(), QStringLiteral("lblThreatInfo|Removal summary")},
        {m_reportButton, QStringLiteral("viewReport|View report")},
    };
    for (const auto &[widget, pair] : names) {
        widget->setObjectName(pair.section(QLatin1Char('|'), 0, 0));
        widget->setAccessibleName(pair.section(QLatin1Char('|'), 1, 1));
    }

    // The scanning panel.
    m_scanningProgressIndicator->setRange(0, 100);
    m_scanningProgressIndicator->setTextVisible(false);
    m_scanningProgressIndicator->setMinimumHeight(14);
    QFont percentFont = m_scanningProgressText->font();
    percentFont.setPointSizeF(percentFont.pointSizeF() * 1.5);
    percentFont.setBold(true);
    m_scanningProgressText->setFont(percentFont);
    m_scanningProgressText->setStyleSheet(QStringLiteral("color: #3983fb;"));
    m_scanningProgressText->setMinimumWidth(QFontMetrics(percentFont).horizontalAdvance(QStringLiteral("100%")) + 4);
    m_scanningProgressText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lblScanningType->setStyleSheet(QStringLiteral("color: #333; font-weight: bold;"));
    m_scanFileText->setStyleSheet(QStringLiteral("color: #333; font-weight: normal;"));
    m_scanIndicator->setFixedSize(16, 16);
    m_scanIndicator->hide();
    m_btnStopScan->setFixedSize(76, 28);
    m_btnStopScan->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: #333; "
                                                "border: 0.5px solid rgb(229, 229, 229); border-radius: 4px; }"));
    m_btnStopScan->hide();
    auto *whiteLayout = new QVBoxLayout(m_whiteView);
    whiteLayout->setContentsMargins(16, 12, 16, 12);
    auto *entryRow = new QHBoxLayout;
    entryRow->addWidget(m_lblScanningType);
    entryRow->addWidget(m_scanFileText, 1);
    entryRow->addWidget(m_scanIndicator);
    auto *barRow = new QHBoxLayout;
    barRow->addWidget(m_scanningProgressIndicator, 1);
    barRow->addWidget(m_scanningProgressText);
    barRow->addWidget(m_btnStopScan);
    whiteLayout->addLayout(entryRow);
    whiteLayout->addLayout(barRow);
    m_whiteView->hide();

    // The boxes after a scan.
    m_redViewText->setWordWrap(true);
    m_scanNow->setMinimumSize(110, 32);
    auto *redRow = new QHBoxLayout(m_redView);
    redRow->setContentsMargins(16, 10, 12, 10);
    redRow->addWidget(m_redViewText, 1);
    redRow->addWidget(m_scanNow);
    m_redView->setMinimumHeight(56);
    auto *greenText = new QLabel(QStringLiteral("No threats were found. Your Mac is clean."), m_greenView);
    greenText->setObjectName(QStringLiteral("greenViewText"));
    auto *greenRow = new QHBoxLayout(m_greenView);
    greenRow->setContentsMargins(16, 10, 12, 10);
    greenRow->addWidget(greenText, 1);
    m_greenView->setMinimumHeight(56);
    m_greenView->hide();

    // The threat table.
    QHeaderView *header = m_tblAdwareList->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The path takes what is left, shortened in the middle (the table's
    // elide mode), so both ends of two similar paths stay readable.
    header->setSectionResizeMode(ThreatListModel::Path, QHeaderView::Stretch);
    m_tblAdwareList->setColumnWidth(ThreatListModel::Check, 34);
    m_tblAdwareList->setColumnWidth(ThreatListModel::Name, 190);
    m_tblAdwareList->setColumnWidth(ThreatListModel::Infection, 130);
    m_tblAdwareList->setColumnWidth(ThreatListModel::Risk, 80);
    m_tblAdwareList->setColumnWidth(ThreatListModel::Show, 44);
    m_tblAdwareList->setItemDelegateForColumn(ThreatListModel::Check, new CheckCellDelegate(m_tblAdwareList));
    // A finding with details takes two lines.
    connect(m_threats, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        for (int row = first; row <= last; ++row) {
            if (m_threats->index(row, ThreatListModel::Name).data(Qt::SizeHintRole).isValid())
                m_tblAdwareList->setRowHeight(row, 44);
        }
    });
    // The check boxes are cells, so the table takes the keyboard for them:
    // arrows move through the rows, Space toggles the row's check box (the
    // current cell stays in the check column), Enter shows the threat.
    m_tblAdwareList->setFocusPolicy(Qt::StrongFocus);
    m_tblAdwareList->setIconSize(QSize(18, 18));
    connect(m_threats, &ThreatListModel::checkToggled, this, [this](int row, bool on) {
        if (m_scanRemoval)
            m_scanRemoval->checkBoxAction(row, on);
    });
    connect(m_tblAdwareList, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == ThreatListModel::Show)
            revelInfinder(index.row());
    });
    connect(m_tblAdwareList, &QTableView::activated, this,
            [this](const QModelIndex &index) { revelInfinder(index.row()); });
    m_quarantine->setProperty("primary", true);
    m_quarantine->setMinimumSize(150, 32);
    m_quarantine->setEnabled(false);
    m_quarantine->hide();
    auto *listLayout = new QVBoxLayout(m_adwareListBox);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(m_tblAdwareList, 1);
    auto *removeRow = new QHBoxLayout;
    removeRow->addStretch(1);
    removeRow->addWidget(m_quarantine);
    listLayout->addLayout(removeRow);

    // The outcome.
    m_outcome->table()->setProperty("tag", 1);
    connect(m_outcome, &OutcomePanel::showRequested, this, &ScanView::showAdwareInFileDelegate);
    m_reportButton->setMinimumSize(120, 32);
    auto *outcomeLayout = new QVBoxLayout(m_undeletedAdwareListBox);
    outcomeLayout->setContentsMargins(0, 0, 0, 0);
    outcomeLayout->addWidget(m_outcome, 1);
    auto *reportRow = new QHBoxLayout;
    reportRow->addStretch(1);
    reportRow->addWidget(m_reportButton);
    outcomeLayout->addLayout(reportRow);
    m_undeletedAdwareListBox->hide();

    body()->addWidget(m_whiteView);
    body()->addWidget(m_redView);
    body()->addWidget(m_greenView);
    body()->addWidget(m_adwareListBox, 1);
    body()->addWidget(m_undeletedAdwareListBox, 1);
    // The page's title and boxes take the top; the tables take the rest.
    if (auto *outer = qobject_cast<QVBoxLayout *>(layout())) {
        outer->setStretch(outer->indexOf(body()), 1);
        outer->setStretch(outer->count() - 1, 0);
    }

    connect(m_btnStopScan, &QPushButton::clicked, this, &ScanView::stopScan);
    connect(m_quarantine, &QPushButton::clicked, this, &ScanView::removeAdwarePressed);
    connect(m_reportButton, &QPushButton::clicked, this, &ScanView::viewReport);
    connect(m_scanNow, &QPushButton::clicked, this, &ScanView::scanStartRequested);
}

ScanView::~ScanView() = default;

void ScanView::setUp(AppDelegate &app, DashboardStatus &status, ItemRemover *remover)
{
    m_app = &app;
    m_status = &status;
    connect(&status, &DashboardStatus::changed, this, &ScanView::showStatus);
    m_scanRemoval = std::make_unique<ScanRemoval>(app.platform(), remover);
    new AlwaysIgnoreMenu(m_tblAdwareList, app.platform(), [this](int row) { return m_threats->threatAt(row); });
    m_threats->setVolumeRoot(app.platform().volume().root());
    m_outcome->model()->setFailureReasons(
        [removal = m_scanRemoval.get()](const Adware &adware) { return removal->removal().failureReason(adware); });
    ScanDriver *driver = &app.scanDriver();
    m_scanRemoval->setIsScanning([driver] { return driver->isScanning(); });
    connect(m_scanRemoval.get(), &ScanRemoval::quarantineEnabledChanged, this, &ScanView::setQuarantineEnabled);
    connect(m_scanRemoval.get(), &ScanRemoval::outcomeBoxShown, this, &ScanView::showOutcomeBox);
    connect(m_scanRemoval.get(), &ScanRemoval::threatTableReloaded, this, &ScanView::reloadOutcomeTable);
    connect(m_scanRemoval.get(), &ScanRemoval::summaryChanged, this, &ScanView::showSummary);
    m_browserView = new BrowserClosePanel(m_scanRemoval->browserGuard().panel(), window());

    connect(driver, &ScanDriver::scanStarted, this, &ScanView::scanStarted);
    connect(driver, &ScanDriver::countCompleted, this, &ScanView::countEnded);
    connect(driver, &ScanDriver::inventoriesReady, this, [this] {
        if (m_app && m_app->scanDriver().state().scanType == ScanState::QuickScan) {
            m_scanIndicator->stopAnimation();
            m_scanIndicator->hide();
        }
    });
    m_threatRowTimer.setSingleShot(true);
    connect(&m_threatRowTimer, &QTimer::timeout, this, &ScanView::addPendingThreatRows);
    connect(driver, &ScanDriver::threatAdded, this, [this] {
        if (!m_threatRowTimer.isActive())
            m_threatRowTimer.start(UiTiming::delay(kThreatRowMilliseconds));
    });
    connect(driver, &ScanDriver::scanFinished, this, &ScanView::scanEnded);
}

void ScanView::showStatus()
{
    const QString text = m_status->scanPageText();
    switch (m_status->situation()) {
    case DashboardStatus::Situation::NoAccess:
        showDashboardState(text, false);
        break;
    case DashboardStatus::Situation::NeverScanned:
        m_redViewText->setText(text);
        break;
    case DashboardStatus::Situation::ThisRun:
        m_redViewText->setText(text);
        m_scanNow->hide();
        break;
    case DashboardStatus::Situation::Recent:
    case DashboardStatus::Situation::DaysAgo:
        showDashboardState(text, true);
        break;
    }
}

void ScanView::showDashboardState(const QString &text, bool scanNowShown)
{
    m_redViewText->setText(text);
    m_redView->show();
    m_greenView->hide();
    m_scanNow->setVisible(scanNowShown);
}

void ScanView::setProgress(double percent)
{
    m_progress = qBound(0.0, percent, 100.0);
    m_scanningProgressIndicator->setValue(int(m_progress));
    m_scanningProgressText->setText(QStringLiteral("%1%").arg(m_progress, 0, 'f', 0));
}

void ScanView::setIndeterminate(bool indeterminate)
{
    if (indeterminate)
        m_scanningProgressIndicator->setRange(0, 0);
    else if (isIndeterminate()) {
        m_scanningProgressIndicator->setRange(0, 100);
        m_scanningProgressIndicator->setValue(int(m_progress));
    }
}

bool ScanView::isIndeterminate() const
{
    return m_scanningProgressIndicator->maximum() == 0;
}

void ScanView::virusUrlChange(const QString &text)
{
    m_scanFileText->setFullText(text);
}

void ScanView::scanStarted(qint64 scanType)
{
    Q_EMIT tabRequested(Tab::Scan);
    m_scanRemoval->scanStarted();
    m_whiteView->show();
    m_scanningProgressIndicator->show();
    m_scanningProgressIndicator->raise();
    m_adwareListBox->show();
    m_undeletedAdwareListBox->hide();
    m_redView->hide();
    m_greenView->hide();
    m_quarantine->hide();
    reloadThreatTable();
    m_progress = 0;
    setProgress(0);
    m_scanFileText->setFullText(QString());
    m_scanIndicator->show();
    m_scanIndicator->startAnimation();
    const bool counts = scanType != ScanState::QuickScan;
    m_lblScanningType->setText(counts ? QStringLiteral("Calculating Files:") : QStringLiteral("Scanning Entry:"));
    m_btnStopScan->setVisible(counts);
    m_trailing = counts ? kTrailingWithStop : kTrailingWithoutStop;
    setIndeterminate(counts);
}

void ScanView::countEnded()
{
    m_scanIndicator->stopAnimation();
    m_scanIndicator->hide();
    m_lblScanningType->setText(QStringLiteral("Scanning Entry:"));
    setIndeterminate(false);
}

void ScanView::stopScan()
{
    setIndeterminate(false);
    setProgress(0);
    m_btnStopScan->hide();
    m_trailing = kTrailingWithoutStop;
    Q_EMIT stopRequested();
}

QList<AdwarePtr> ScanView::threatRows() const
{
    if (!m_app)
        return {};
    // While a scan runs the rows are the driver's findings as they come;
    // afterwards the list of the ended scan that removal works on.
    if (m_app->scanDriver().isScanning() || !m_scanRemoval)
        return m_app->scanDriver().arrAdwareList();
    return m_scanRemoval->arrAdwareList();
}

bool ScanView::isThreatChecked(int row) const
{
    return m_threats->index(row, ThreatListModel::Check).data(Qt::CheckStateRole).value<Qt::CheckState>()
        == Qt::Checked;
}

QRect ScanView::threatCheckRect(int row) const
{
    QStyleOptionViewItem option;
    option.initFrom(m_tblAdwareList->viewport());
    option.rect = m_tblAdwareList->visualRect(m_threats->index(row, ThreatListModel::Check));
    return CheckCellDelegate::checkRect(option);
}

QRect ScanView::threatShowRect(int row) const
{
    return m_tblAdwareList->visualRect(m_threats->index(row, ThreatListModel::Show));
}

void ScanView::addPendingThreatRows()
{
    m_threats->appendFrom(threatRows());
}

void ScanView::reloadThreatTable()
{
    m_threatRowTimer.stop();
    m_threats->setCheckable(m_app && !m_app->scanDriver().isScanning());
    m_threats->reset(threatRows());
}

void ScanView::scanEnded(const ReportPtr &report)
{
    setIndeterminate(false);
    setProgress(0);
    m_btnStopScan->hide();
    m_scanIndicator->stopAnimation();
    m_scanIndicator->hide();
    for (const AdwarePtr &adware : m_app->scanDriver().arrAdwareList())
        adware->setIsChecked(true);
    // A scan that made no report (nothing found under real-time protection, or
    // a root that could not be read) leaves nothing for removal to update.
    m_scanRemoval->scanEnded(m_app->scanDriver().arrAdwareList(), report);
    if (m_status)
        m_status->refresh();
    showScanEnded(m_status && m_status->isTodayScan());
}

void ScanView::showScanEnded(bool isTodayScan)
{
    m_whiteView->hide();
    m_adwareListBox->show();
    m_undeletedAdwareListBox->hide();
    m_threatRowTimer.stop();
    // The rows made while the scan ran stay (a list that differs replaces
    // them); only their check boxes wake.
    m_threats->appendFrom(threatRows());
    m_threats->setCheckable(true);
    changeInList(false, isTodayScan);
}

void ScanView::changeInList(bool isScanning, bool isTodayScan)
{
    // Threats whose file went away since the scan (removed from a report or
    // by hand) leave the list.
    if (!isScanning && m_scanRemoval && m_scanRemoval->checkForAvailble(m_app->platform().volume().root()))
        reloadThreatTable();
    m_whiteView->setVisible(isScanning);
    if (isScanning) {
        m_redView->hide();
        m_greenView->hide();
    } else if (isTodayScan) {
        const bool found = m_scanRemoval && !m_scanRemoval->arrAdwareList().isEmpty();
        m_redView->setVisible(found);
        m_greenView->setVisible(!found);
        m_quarantine->setVisible(!m_undeletedAdwareListBox->isVisibleTo(this));
    } else {
        m_redView->show();
        m_greenView->hide();
        m_quarantine->hide();
    }
    bool anyChecked = false;
    if (m_scanRemoval) {
        for (const AdwarePtr &adware : m_scanRemoval->arrAdwareList())
            anyChecked = anyChecked || adware->isChecked();
    }
    m_quarantine->setEnabled(anyChecked);
}

void ScanView::setQuarantineEnabled(bool enabled)
{
    m_quarantine->setEnabled(enabled);
}

void ScanView::removeAdwarePressed()
{
    if (m_scanRemoval)
        m_scanRemoval->removeAdwarePressed();
}

void ScanView::showOutcomeBox()
{
    m_undeletedAdwareListBox->show();
    m_adwareListBox->hide();
    m_quarantine->hide();
}

void ScanView::reloadOutcomeTable()
{
    const ReportPtr report = m_scanRemoval->reportUnderRemoval();
    m_outcome->setThreats(report ? report->adwareList() : QList<AdwarePtr>());
}

void ScanView::showSummary()
{
    m_outcome->showSummary(m_scanRemoval->summary());
}

void ScanView::viewReport()
{
    if (!m_app || !m_scanRemoval)
        return;
    const ReportPtr report = m_scanRemoval->report();
    if (report)
        report->setAdwareList(m_scanRemoval->arrAdwareList());
    Q_EMIT tabRequested(Tab::Reports);
    Q_EMIT reportRequested(report);
}

void ScanView::revelInfinder(int row)
{
    const QList<AdwarePtr> rows = threatRows();
    if (!m_app || row < 0 || row >= rows.size())
        return;
    m_app->platform().workspace().revealInFileManager(rows.at(row)->path());
}

void ScanView::showAdwareInFileDelegate(int row)
{
    const ReportPtr report = m_scanRemoval ? m_scanRemoval->reportUnderRemoval() : ReportPtr();
    if (!m_app || !report || row < 0 || row >= report->adwareList().size())
        return;
    m_app->platform().workspace().revealInFileManager(report->adwareList().at(row)->path());
}

QTableView *ScanView::tblThreatInfo() const
{
    return m_outcome->table();
}

QLabel *ScanView::lblResult() const
{
    return m_outcome->lblResult();
}

QLabel *ScanView::lblThreatInfo() const
{
    return m_outcome->lblThreatInfo();
}

QString ScanView::imgBackReportName() const
{
    return m_outcome->imgBackReportName();
}

QString ScanView::imgAdwareStatusName() const
{
    return m_outcome->imgAdwareStatusName();
}
