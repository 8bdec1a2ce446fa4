#include "ui/OutcomePanel.h"

#include "ui/AppStyle.h"
#include "ui/Images.h"
#include "ui/OutcomeModel.h"
#include "ui/RowTableView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

OutcomePanel::OutcomePanel(const QString &tableName, const QString &tableAccessibleName, QWidget *parent)
    : QFrame(parent)
    , m_model(new OutcomeModel(this))
    , m_imgBackReport(new QFrame(this))
    , m_imgAdwareStatus(new QLabel(m_imgBackReport))
    , m_lblResult(new QLabel(m_imgBackReport))
    , m_lblThreatInfo(new QLabel(m_imgBackReport))
    , m_table(new RowTableView(tableName, tableAccessibleName, this))
{
    setObjectName(QStringLiteral("outcomePanel"));
    m_imgBackReport->setObjectName(QStringLiteral("imgBackReport"));
    m_imgBackReport->setAccessibleName(QStringLiteral("Summary background"));
    m_imgBackReport->setFixedHeight(64);
    m_imgAdwareStatus->setObjectName(QStringLiteral("imgAdwareStatus"));
    m_imgAdwareStatus->setAccessibleName(QStringLiteral("Summary status"));
    m_imgAdwareStatus->setFixedSize(32, 32);
    m_lblResult->setObjectName(QStringLiteral("lblResult"));
    m_lblThreatInfo->setObjectName(QStringLiteral("lblThreatInfo"));
    // The result is white, centred, in the bold system font of 12 points.
    QFont bold = m_lblResult->font();
    bold.setBold(true);
    bold.setPointSize(12);
    m_lblResult->setFont(bold);
    m_lblResult->setAlignment(Qt::AlignCenter);
    m_lblThreatInfo->setAlignment(Qt::AlignCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(m_lblResult);
    texts->addWidget(m_lblThreatInfo);
    auto *banner = new QHBoxLayout(m_imgBackReport);
    banner->setContentsMargins(16, 6, 16, 6);
    banner->addWidget(m_imgAdwareStatus);
    banner->addLayout(texts, 1);

    m_table->setModel(m_model);
    m_table->setUniformRowHeight(30);
    m_table->setTextElideMode(Qt::ElideMiddle);
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(OutcomeModel::Path, QHeaderView::Stretch);
    for (const int column : {int(OutcomeModel::Indicator), int(OutcomeModel::Show)}) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column, 36);
    }
    header->resizeSection(OutcomeModel::Status, 90);
    header->resizeSection(OutcomeModel::Reason, 170);
    header->resizeSection(OutcomeModel::Infection, 130);
    connect(m_table, &RowTableView::cellClicked, this, [this](int row, int column) {
        if (column == OutcomeModel::Show)
            showIfShowable(row);
    });
    connect(m_table, &RowTableView::rowActivated, this, &OutcomePanel::showIfShowable);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_imgBackReport);
    layout->addWidget(m_table, 1);
}

void OutcomePanel::showIfShowable(int row)
{
    if (m_model->index(row, OutcomeModel::Show).data(OutcomeModel::ShowableRole).toBool())
        Q_EMIT showRequested(row);
}

QTableView *OutcomePanel::table() const
{
    return m_table;
}

void OutcomePanel::setThreats(const QList<AdwarePtr> &threats)
{
    m_model->setThreats(threats);
}

QRect OutcomePanel::showRect(int row) const
{
    return m_table->visualRect(m_model->index(row, OutcomeModel::Show));
}

void OutcomePanel::showSummary(const OutcomeDisplay::Summary &summary)
{
    m_lblResult->setText(summary.resultText);
    m_lblResult->setContentsMargins(0, 0, 0, summary.baselineOffset);
    m_lblThreatInfo->setText(summary.threatInfo);
    m_backName = summary.backgroundImage;
    m_statusName = summary.statusImage;
    m_imgAdwareStatus->setPixmap(Images::named(m_statusName).pixmap(32, 32));
    m_imgAdwareStatus->setProperty("image", m_statusName);
    m_imgBackReport->setProperty("image", m_backName);
    const bool clean = m_backName == QLatin1String("no_threats_bg");
    const QColor background = clean ? AppStyle::outcomeCleanBackground() : AppStyle::outcomeFailedBackground();
    m_imgBackReport->setStyleSheet(QStringLiteral("QFrame#imgBackReport { background: %1; border-radius: 6px; }"
                                                  "QLabel { color: white; }")
                                       .arg(background.name()));
}
