#include "ui/ReportsView.h"

#include "app/AppDelegate.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "remedy/QuarantineVault.h"
#include "scan/AllowList.h"
#include "ui/AllowListDialog.h"
#include "ui/AlwaysIgnoreMenu.h"
#include "ui/AppDelegateWindow.h"
#include "ui/ButtonWithSpinner.h"
#include "ui/HelpLinks.h"
#include "ui/Images.h"
#include "ui/OutcomeModel.h"
#include "ui/OutcomePanel.h"
#include "ui/QuarantineDialog.h"
#include "ui/ReportDetailModel.h"
#include "ui/ReportListModel.h"
#include "ui/RowTableView.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {
QLabel *namedLabel(const QString &name, const QString &text = QString())
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    return label;
}

QLabel *imageLabel(const QString &name, const QString &image, int size)
{
    QLabel *label = namedLabel(name);
    label->setFixedSize(size, size);
    label->setPixmap(Images::named(image).pixmap(size, size));
    label->setProperty("image", image);
    return label;
}

// The page's plain buttons, with corners rounded by 4 points.
QString secondaryButtonStyle()
{
    return QStringLiteral("QPushButton { background: palette(button); border: 1px solid palette(mid);"
                          " border-radius: 4px; padding: 5px 14px; }"
                          "QPushButton:pressed { background: palette(midlight); }");
}
} // namespace

ReportsView::ReportsView(AppDelegate &app, QWidget *parent)
    : PageView(QStringLiteral("reportsObj"), QStringLiteral("Reports"), parent)
    , m_app(app)
    , m_model(app.reportsObj())
    , m_boxes(new QStackedWidget)
    , m_reportRows(new ReportListModel(this))
    , m_detailRows(new ReportDetailModel(this))
{
    m_boxes->setObjectName(QStringLiteral("reportBoxes"));
    m_boxes->setMinimumHeight(380);
    m_boxes->addWidget(makeEmptyState());
    m_boxes->addWidget(makeReportMain());
    m_boxes->addWidget(makeReportDetails());
    m_boxes->addWidget(makeAdwareReportBox());
    body()->addWidget(m_boxes, 1);
    // Help and a new scan are at hand in every box.
    QPushButton *help = makeButton(QStringLiteral("wantHelp"), QStringLiteral("Help"), QStringLiteral("Help"));
    connect(help, &QPushButton::clicked, this, &ReportsView::wantHelp);
    auto *scanButton = new ButtonWithSpinner(QStringLiteral("Scan Now"));
    scanButton->setObjectName(QStringLiteral("scanButton"));
    scanButton->setAccessibleName(QStringLiteral("Scan now"));
    scanButton->setProperty("primary", true);
    connect(scanButton, &QPushButton::clicked, this, [this, scanButton] { scanStart(scanButton); });
    // The quarantine's window, with what removal took.
    QPushButton *quarantine =
        makeButton(QStringLiteral("showQuarantine"), QStringLiteral("Quarantine"), QStringLiteral("Show the quarantine"));
    connect(quarantine, &QPushButton::clicked, this, &ReportsView::showQuarantine);
    QPushButton *allowList =
        makeButton(QStringLiteral("showAllowList"), QStringLiteral("Allow List"), QStringLiteral("Show the allow list"));
    connect(allowList, &QPushButton::clicked, this, [this] {
        AllowListDialog(AllowList::fileNameForSettings(m_app.platform().defaults().fileName()), m_app.platform().alerts(),
                        this)
            .exec();
    });
    auto *bar = new QHBoxLayout;
    bar->addWidget(help);
    bar->addWidget(quarantine);
    bar->addWidget(allowList);
    bar->addStretch(1);
    bar->addWidget(scanButton);
    body()->addLayout(bar);

    connect(&m_model, &Reports::boxChanged, this, &ReportsView::showBox);
    connect(&m_model, &Reports::isReportAvailableChanged, this, [this] { showBox(m_model.box()); });
    connect(&m_model, &Reports::reportListChanged, this, &ReportsView::reloadReportList);
    connect(&m_model, &Reports::detailHeaderChanged, this, &ReportsView::fillDetailHeader);
    connect(&m_model, &Reports::detailTableChanged, this, &ReportsView::reloadDetailTable);
    connect(&m_model, &Reports::outcomeTableChanged, this, &ReportsView::reloadOutcomeTable);
    connect(&m_model, &Reports::summaryChanged, this, &ReportsView::showSummary);
    connect(&m_model, &Reports::checkAllChanged, this, [this](Qt::CheckState state, bool enabled) {
        m_checkAll->setCheckState(state);
        m_checkAll->setEnabled(enabled);
    });
    connect(&m_model, &Reports::removeButtonChanged, this, [this](bool shown, bool enabled) {
        m_quarantineThreats->setVisible(shown);
        m_quarantineThreats->setEnabled(enabled);
    });
    reloadReportList();
    showBox(m_model.box());
}

QPushButton *ReportsView::makeButton(const QString &name, const QString &title, const QString &accessibleName)
{
    auto *button = new QPushButton(title);
    button->setObjectName(name);
    button->setAccessibleName(accessibleName);
    return button;
}

QWidget *ReportsView::makeEmptyState()
{
    m_emptyState = new QWidget;
    m_emptyState->setObjectName(QStringLiteral("emptyState"));
    auto *layout = new QVBoxLayout(m_emptyState);
    layout->addStretch(1);
    auto *icon = imageLabel(QStringLiteral("emptyImage"), QStringLiteral("icon1"), 64);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel *heading = namedLabel(QStringLiteral("emptyHeading"), QStringLiteral("No scan reports yet"));
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    heading->setFont(bold);
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    QLabel *text = namedLabel(QStringLiteral("emptyText"),
                              QStringLiteral("Every scan leaves a report here. Run a scan to see your first one."));
    text->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    return m_emptyState;
}

QWidget *ReportsView::makeReportMain()
{
    m_reportMain = new QWidget;
    m_reportMain->setObjectName(QStringLiteral("reportMain"));
    auto *layout = new QVBoxLayout(m_reportMain);
    layout->setContentsMargins(0, 0, 0, 0);
    m_reportTable = new RowTableView(QStringLiteral("reportTable"), QStringLiteral("Scan reports"));
    m_reportTable->setModel(m_reportRows);
    m_reportTable->setUniformRowHeight(44);
    m_reportTable->setIconSize(QSize(24, 24));
    QHeaderView *header = m_reportTable->horizontalHeader();
    header->setSectionResizeMode(ReportListModel::Date, QHeaderView::Stretch);
    for (const int column : {int(ReportListModel::Found), int(ReportListModel::Action)}) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column, 44);
    }
    header->resizeSection(ReportListModel::Scan, 180);
    header->resizeSection(ReportListModel::Threats, 80);
    // The action cell and Enter do what the row offers: open a report with
    // threats, or ask to delete a clean one.
    connect(m_reportTable, &RowTableView::cellClicked, this, [this](int row, int column) {
        if (column == ReportListModel::Action)
            m_model.openThisReport(row);
    });
    connect(m_reportTable, &RowTableView::rowActivated, &m_model, &Reports::openThisReport);
    layout->addWidget(m_reportTable, 1);
    return m_reportMain;
}

QWidget *ReportsView::makeReportDetails()
{
    m_reportDetails = new QWidget;
    m_reportDetails->setObjectName(QStringLiteral("reportDetails"));
    m_scanType = namedLabel(QStringLiteral("scanType"));
    QFont bold = m_scanType->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_scanType->setFont(bold);
    m_txtScanPath = namedLabel(QStringLiteral("txtScanPath"));
    m_infectionCount = namedLabel(QStringLiteral("infectionCount"));
    m_scanDuration = namedLabel(QStringLiteral("scanDuration"));
    m_lblScanStatus = namedLabel(QStringLiteral("lblScanStatus"));
    m_scanStartTime = namedLabel(QStringLiteral("scanStartTime"));
    QFont strong = m_lblScanStatus->font();
    strong.setBold(true);
    m_lblScanStatus->setFont(strong);

    auto *header = new QGridLayout;
    header->setHorizontalSpacing(10);
    header->addWidget(m_scanType, 0, 0, 1, 2);
    header->addWidget(m_scanStartTime, 0, 2, 1, 2, Qt::AlignRight);
    header->addWidget(m_txtScanPath, 1, 0, 1, 2);
    QLabel *infections = namedLabel(QStringLiteral("lblInfections"), QStringLiteral("Infections:"));
    infections->setFont(strong);
    auto *counts = new QHBoxLayout;
    counts->setSpacing(6);
    counts->addWidget(infections);
    counts->addWidget(m_infectionCount);
    counts->addSpacing(20);
    counts->addWidget(m_lblScanStatus);
    counts->addWidget(m_scanDuration);
    counts->addStretch(1);
    header->addLayout(counts, 2, 0, 1, 4);

    m_checkAll = new QCheckBox(QStringLiteral("Select all"));
    m_checkAll->setObjectName(QStringLiteral("checkAll"));
    m_checkAll->setAccessibleName(QStringLiteral("Select all threats"));
    m_checkAll->setTristate(true);
    connect(m_checkAll, &QCheckBox::clicked, this, [this] {
        // A click on the mixed box selects everything.
        m_model.checkAllAction(m_checkAll->checkState() == Qt::Unchecked ? Qt::Unchecked : Qt::Checked);
    });

    QPushButton *back = makeButton(QStringLiteral("backReport"), QStringLiteral("< Back"),
                                   QStringLiteral("Back to the report list"));
    QPushButton *trash = makeButton(QStringLiteral("trashReport"), QStringLiteral("Delete Report"),
                                    QStringLiteral("Delete this report"));
    QPushButton *exportPdf = makeButton(QStringLiteral("exportReport"), QStringLiteral("Export PDF…"),
                                        QStringLiteral("Export this report as a PDF file"));
    m_quarantineThreats = makeButton(QStringLiteral("quarantineThreats"), QStringLiteral("Remove Selected"),
                                     QStringLiteral("Remove the selected threats"));
    m_quarantineThreats->setProperty("primary", true);
    for (QPushButton *button : {back, trash, exportPdf})
        button->setStyleSheet(secondaryButtonStyle());
    connect(exportPdf, &QPushButton::clicked, &m_model, &Reports::exportPDF);
    connect(back, &QPushButton::clicked, &m_model, &Reports::backtoReportList);
    connect(trash, &QPushButton::clicked, &m_model, &Reports::trashReport);
    connect(m_quarantineThreats, &QPushButton::clicked, &m_model, &Reports::removeSelected);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(trash);
    buttons->addWidget(exportPdf);
    buttons->addStretch(1);
    buttons->addWidget(m_quarantineThreats);

    auto *layout = new QVBoxLayout(m_reportDetails);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(header);
    layout->addWidget(m_checkAll);
    layout->addWidget(makeDetailTable(), 1);
    layout->addLayout(buttons);
    return m_reportDetails;
}

QWidget *ReportsView::makeDetailTable()
{
    m_reportDetailTable = new RowTableView(QStringLiteral("reportDetailTable"), QStringLiteral("Threats of the report"));
    m_reportDetailTable->setModel(m_detailRows);
    m_reportDetailTable->setCheckColumn(ReportDetailModel::Check);
    m_reportDetailTable->setUniformRowHeight(36);
    m_reportDetailTable->setTextElideMode(Qt::ElideMiddle);
    QHeaderView *header = m_reportDetailTable->horizontalHeader();
    header->setSectionResizeMode(ReportDetailModel::Path, QHeaderView::Stretch);
    header->setSectionResizeMode(ReportDetailModel::Check, QHeaderView::Fixed);
    header->resizeSection(ReportDetailModel::Check, 36);
    header->resizeSection(ReportDetailModel::Infection, 150);
    header->resizeSection(ReportDetailModel::Risk, 90);
    connect(m_detailRows, &ReportDetailModel::checkToggled, &m_model, &Reports::checkClicked);
    new AlwaysIgnoreMenu(m_reportDetailTable, m_app.platform(),
                         [this](int row) { return m_detailRows->threats().value(row); });
    // A finding with details takes two lines.
    connect(m_detailRows, &QAbstractItemModel::modelReset, this, [this] {
        for (int row = 0; row < m_detailRows->rowCount(); ++row) {
            const QVariant hint = m_detailRows->index(row, ReportDetailModel::Path).data(Qt::SizeHintRole);
            if (hint.isValid())
                m_reportDetailTable->setRowHeight(row, hint.toSize().height());
        }
    });
    return m_reportDetailTable;
}

QWidget *ReportsView::makeAdwareReportBox()
{
    m_adwareReportBox = new QWidget;
    m_adwareReportBox->setObjectName(QStringLiteral("adwareReportBox"));
    m_outcome = new OutcomePanel(QStringLiteral("adwareReportTable"), QStringLiteral("Outcome of the removal"));
    connect(m_outcome, &OutcomePanel::showRequested, &m_model, &Reports::showAdwareInFileDelegate);
    m_outcome->model()->setFailureReasons(
        [this](const Adware &adware) { return m_model.removal().failureReason(adware); });

    QPushButton *view = makeButton(QStringLiteral("viewReport"), QStringLiteral("< Back to Report"),
                                   QStringLiteral("Back to the report"));
    view->setStyleSheet(secondaryButtonStyle());
    connect(view, &QPushButton::clicked, &m_model, &Reports::viewReport);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(view);
    buttons->addStretch(1);

    auto *layout = new QVBoxLayout(m_adwareReportBox);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_outcome, 1);
    layout->addLayout(buttons);
    return m_adwareReportBox;
}

void ReportsView::tabSelected(Tab tab)
{
    if (tab == Tab::Reports && m_app.tabtype == tagOf(Tab::Reports))
        m_model.reloadReportDates();
}

void ReportsView::showBox(Reports::Box box)
{
    switch (box) {
    case Reports::Box::List:
        m_boxes->setCurrentWidget(m_model.isReportAvailable() ? m_reportMain : m_emptyState);
        break;
    case Reports::Box::Detail:
        m_boxes->setCurrentWidget(m_reportDetails);
        break;
    case Reports::Box::Outcome:
        m_boxes->setCurrentWidget(m_adwareReportBox);
        break;
    }
}

void ReportsView::reloadReportList()
{
    m_reportRows->setReports(m_model.reportList());
    showBox(m_model.box());
}

// The scanned-path line: a Full System Scan walks the whole disk; a Quick
// Scan works from the user's home folder; a Custom Scan's folder is not kept
// in the report, so the line says only that one was chosen.
void ReportsView::fillDetailHeader(const ReportPtr &report)
{
    if (!report)
        return;
    m_scanType->setText(report->reportType());
    QString path;
    if (report->reportType() == QLatin1String("Full System Scan"))
        path = QStringLiteral("/");
    else if (report->reportType() == QLatin1String("Quick Scan"))
        path = QStringLiteral("/Users/%1/").arg(m_app.platform().volume().loginName());
    else
        path = QStringLiteral("Chosen folder");
    m_txtScanPath->setText(QStringLiteral("Scan Path: %1").arg(path));
    m_infectionCount->setText(QString::number(report->adwareCount()));
    m_scanDuration->setText(report->scanDuration());
    m_lblScanStatus->setText(m_scanDuration->text() == QLatin1String("Stopped") ? QStringLiteral("Scan Status:")
                                                                               : QStringLiteral("Scan Duration:"));
    const QDateTime date = report->scanDate().toTimeZone(QTimeZone::systemTimeZone());
    const qint64 days = date.date().daysTo(QDate::currentDate());
    const QLocale locale;
    QString day = locale.toString(date.date(), QLocale::LongFormat);
    if (days == 0)
        day = QStringLiteral("Today");
    else if (days == 1)
        day = QStringLiteral("Yesterday");
    m_scanStartTime->setText(QStringLiteral("%1 at %2").arg(day, locale.toString(date.time(), QLocale::ShortFormat)));
}

void ReportsView::reloadDetailTable()
{
    const ReportPtr report = m_model.selectedReport();
    const std::shared_ptr<QuarantineVault> &vault = m_model.removal().vault();
    m_detailRows->setVaultStatus(report && vault ? vault->statusesOf(report->reportId()) : QHash<QString, QString>());
    m_detailRows->setThreats(report ? report->adwareList() : QList<AdwarePtr>());
}

void ReportsView::reloadOutcomeTable()
{
    const ReportPtr report = m_model.tempReport();
    m_outcome->setThreats(report ? report->adwareList() : QList<AdwarePtr>());
}

void ReportsView::showSummary(const OutcomeDisplay::Summary &summary)
{
    m_outcome->showSummary(summary);
}

void ReportsView::scanStart(QAbstractButton *sender)
{
    Q_EMIT tabRequested(Tab::Dashboard);
    Q_EMIT scanStartRequested(sender);
}

void ReportsView::wantHelp()
{
    m_app.platform().workspace().openURL(HelpLinks::helpPageUrl());
}

void ReportsView::showQuarantine()
{
    QuarantineDialog dialog(QuarantineVault::forDefaults(m_app.platform().defaults()), m_app.platform().defaults(),
                            m_app.platform().alerts(), this);
    dialog.exec();
    m_model.reloadReportDates();
}
