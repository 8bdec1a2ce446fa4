#include "ui/OutcomeModel.h"

#include "remedy/OutcomeDisplay.h"
#include "ui/AppStyle.h"
#include "ui/Images.h"

#include <QPainter>
#include <QPixmap>

namespace {
QPixmap dot(const QString &imageName)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppStyle::indicatorColour(imageName));
    painter.drawEllipse(1, 1, 10, 10);
    return pixmap;
}
} // namespace

OutcomeModel::OutcomeModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_openIcon(Images::named(QStringLiteral("btn_open")))
{
}

void OutcomeModel::setThreats(const QList<AdwarePtr> &threats)
{
    beginResetModel();
    m_threats = threats;
    endResetModel();
}

int OutcomeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_threats.size());
}

int OutcomeModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OutcomeModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || !m_threats.at(index.row()))
        return {};
    const Adware &adware = *m_threats.at(index.row());
    const OutcomeDisplay::Row look = OutcomeDisplay::row(adware);
    if (role == IndicatorImageRole)
        return look.indicatorImage;
    if (role == ShowableRole)
        return look.showButtonVisible;
    switch (index.column()) {
    case Indicator:
        if (role == Qt::DecorationRole)
            return dot(look.indicatorImage);
        if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
            return look.status;
        break;
    case Path:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return adware.path();
        break;
    case Status:
        if (role == Qt::DisplayRole)
            return look.status;
        if (role == Qt::ToolTipRole && look.showButtonVisible && m_reasons)
            return m_reasons(adware);
        if (role == Qt::ForegroundRole)
            return look.status == QLatin1String("Removed") ? AppStyle::removedText() : AppStyle::failedText();
        break;
    case Reason:
        // Only a failure has a reason; a threat removed or left alone has none.
        if ((role == Qt::DisplayRole || role == Qt::ToolTipRole) && look.showButtonVisible && m_reasons) {
            // The Path column names the threat: the reason says what happened,
            // and where inside the threat only when it happened deeper down.
            const QString reason = m_reasons(adware);
            const QString own = adware.path() + QStringLiteral(": ");
            if (role == Qt::DisplayRole && reason.startsWith(own))
                return reason.mid(own.size());
            if (role == Qt::DisplayRole && reason.startsWith(adware.path() + QLatin1Char('/')))
                return QStringLiteral("…") + reason.mid(adware.path().size());
            return reason;
        }
        break;
    case Infection:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return adware.infections();
        break;
    case Show:
        if (!look.showButtonVisible)
            break;
        if (role == Qt::DecorationRole)
            return m_openIcon;
        if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
            return QStringLiteral("Show in file manager");
        break;
    default:
        break;
    }
    return {};
}

QVariant OutcomeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Path:
        return QStringLiteral("Path");
    case Status:
        return QStringLiteral("Status");
    case Reason:
        return QStringLiteral("Reason");
    case Infection:
        return QStringLiteral("Infection");
    default:
        return {};
    }
}
