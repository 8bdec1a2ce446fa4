#include "ui/QuarantineModel.h"

#include <QLocale>

QuarantineModel::QuarantineModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void QuarantineModel::setEntries(const QList<QuarantineEntry> &entries)
{
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

int QuarantineModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int QuarantineModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant QuarantineModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const QuarantineEntry &entry = m_entries.at(index.row());
    if (role == Qt::ToolTipRole)
        return entry.originalPath;
    if (role == Qt::TextAlignmentRole && index.column() == Size)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Name:
        return entry.name;
    case OriginalPath:
        return entry.originalPath;
    case Kind:
        return entry.kind;
    case Size:
        return QLocale().formattedDataSize(entry.size);
    case Date:
        return QLocale().toString(entry.date.toLocalTime(), QLocale::ShortFormat);
    default:
        return {};
    }
}

QVariant QuarantineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList titles = {QStringLiteral("Name"), QStringLiteral("Original Path"),
                                       QStringLiteral("Kind"), QStringLiteral("Size"), QStringLiteral("Date")};
    return titles.value(section);
}
