#include "ui/ReportDetailModel.h"

#include "scan/ThreatDetailsText.h"

#include <QColor>
#include <QSize>

ReportDetailModel::ReportDetailModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void ReportDetailModel::setThreats(const QList<AdwarePtr> &threats)
{
    if (threats == m_threats) {
        if (!m_threats.isEmpty())
            Q_EMIT dataChanged(index(0, 0), index(int(m_threats.size()) - 1, ColumnCount - 1));
        return;
    }
    beginResetModel();
    m_threats = threats;
    endResetModel();
}

int ReportDetailModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_threats.size());
}

int ReportDetailModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReportDetailModel::data(const QModelIndex &index, int role) const
{
    const AdwarePtr adware = checkIndex(index, CheckIndexOption::IndexIsValid) ? m_threats.at(index.row()) : nullptr;
    if (!adware)
        return {};
    const bool present = adware->isAvail();
    if (role == PathRole)
        return adware->path();
    if (role == DetailsRole)
        return ThreatDetailsText::line(adware->details());
    if (role == Qt::ForegroundRole && !present)
        return QColor(Qt::darkGray);
    switch (index.column()) {
    case Check:
        if (role == Qt::CheckStateRole)
            return adware->isChecked() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::AccessibleTextRole)
            return QStringLiteral("Select %1").arg(adware->path());
        break;
    case Path:
        return pathData(*adware, role);
    case Infection:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return adware->infections();
        break;
    case Risk:
        if (role == Qt::DisplayRole)
            return present ? QStringLiteral("High Risk")
                           : m_vaultStatus.value(adware->path(), QStringLiteral("Removed"));
        break;
    default:
        break;
    }
    return {};
}

// The path, and under it what the finding was judged by (reason, browser,
// profile, ...) when anything is set; both whole in the tooltip.
QVariant ReportDetailModel::pathData(const Adware &adware, int role) const
{
    const QString details = ThreatDetailsText::line(adware.details());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return details.isEmpty() ? adware.path() : adware.path() + QLatin1Char('\n') + details;
    case Qt::SizeHintRole:
        return details.isEmpty() ? QVariant() : QVariant(QSize(-1, 48));
    default:
        return {};
    }
}

bool ReportDetailModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != Check || !flags(index).testFlag(Qt::ItemIsUserCheckable))
        return false;
    const bool on = value.value<Qt::CheckState>() == Qt::Checked;
    m_threats.at(index.row())->setIsChecked(on);
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT checkToggled(index.row(), on);
    return true;
}

Qt::ItemFlags ReportDetailModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const AdwarePtr &adware = m_threats.at(index.row());
    if (index.column() == Check && adware && adware->isAvail())
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant ReportDetailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Path:
        return QStringLiteral("Path");
    case Infection:
        return QStringLiteral("Infection");
    case Risk:
        return QStringLiteral("Risk");
    default:
        return {};
    }
}
