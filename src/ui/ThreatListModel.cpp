#include "ui/ThreatListModel.h"

#include "scan/ThreatDetailsText.h"

#include <QSize>

#include "ui/AppStyle.h"
#include "ui/Images.h"

ThreatListModel::ThreatListModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_openIcon(Images::named(QStringLiteral("btn_open")))
{
}

void ThreatListModel::reset(const QList<AdwarePtr> &threats)
{
    beginResetModel();
    m_threats = threats;
    endResetModel();
}

void ThreatListModel::appendFrom(const QList<AdwarePtr> &list)
{
    // The list only grows while a scan runs: its ends are enough to tell.
    const qsizetype shown = m_threats.size();
    if (list.size() < shown
        || (shown > 0 && (list.first() != m_threats.first() || list.at(shown - 1) != m_threats.last()))) {
        reset(list);
        return;
    }
    if (list.size() == shown)
        return;
    beginInsertRows({}, int(shown), int(list.size()) - 1);
    m_threats.append(list.mid(shown));
    endInsertRows();
}

void ThreatListModel::setCheckable(bool checkable)
{
    if (checkable == m_checkable)
        return;
    m_checkable = checkable;
    if (!m_threats.isEmpty())
        Q_EMIT dataChanged(index(0, Check), index(int(m_threats.size()) - 1, Check));
}

QString ThreatListModel::shownPath(const QString &path) const
{
    QString root = m_volumeRoot;
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    if (root.isEmpty() || !path.startsWith(root + QLatin1Char('/')))
        return path;
    return QStringLiteral("\u2026") + path.mid(root.size());
}

AdwarePtr ThreatListModel::threatAt(int row) const
{
    return row >= 0 && row < m_threats.size() ? m_threats.at(row) : AdwarePtr();
}

int ThreatListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_threats.size());
}

int ThreatListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ThreatListModel::data(const QModelIndex &index, int role) const
{
    const AdwarePtr adware = checkIndex(index, CheckIndexOption::IndexIsValid) ? m_threats.at(index.row()) : nullptr;
    if (!adware)
        return {};
    if (role == PathRole)
        return adware->path();
    switch (index.column()) {
    case Check:
        if (role == Qt::CheckStateRole)
            return !m_checkable || adware->isChecked() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::AccessibleTextRole)
            return QStringLiteral("Remove %1").arg(adware->name());
        break;
    case Name: {
        // What the finding was judged by (reason, browser, profile, ...) is
        // a second line under its name, and the tooltip.
        const QString details = ThreatDetailsText::line(adware->details());
        if (role == Qt::DisplayRole)
            return details.isEmpty() ? adware->name() : adware->name() + QLatin1Char('\n') + details;
        if (role == Qt::ToolTipRole)
            return details.isEmpty() ? adware->name() : details;
        if (role == Qt::SizeHintRole && !details.isEmpty())
            return QSize(-1, 44);
        break;
    }
    case Path:
        if (role == Qt::DisplayRole)
            return shownPath(adware->path());
        if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return adware->path();
        break;
    case Infection:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return adware->infections();
        break;
    case Risk:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return QStringLiteral("High Risk");
        if (role == Qt::ForegroundRole)
            return AppStyle::titleBlue();
        break;
    case Show:
        if (role == Qt::DecorationRole)
            return m_openIcon;
        if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return QStringLiteral("Show in file manager");
        break;
    default:
        break;
    }
    return {};
}

bool ThreatListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !m_checkable || index.column() != Check
        || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    const bool on = value.value<Qt::CheckState>() == Qt::Checked;
    const AdwarePtr &adware = m_threats.at(index.row());
    if (!adware)
        return false;
    adware->setIsChecked(on);
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT checkToggled(index.row(), on);
    return true;
}

Qt::ItemFlags ThreatListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == Check && m_checkable)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant ThreatListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name:
        return QStringLiteral("Threat");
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
