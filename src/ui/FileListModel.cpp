/*
 * Presents a FileList as a three-column table of path, reason and a "Show" cell, reading the list
 * afresh on every call. Any listChanged resets the whole model so views query it again.
 */
#include "ui/FileListModel.h"

#include "remedy/FileList.h"

FileListModel::FileListModel(const FileList &list, QObject *parent)
    : QAbstractTableModel(parent)
    , m_list(list)
{
    // A full reset is used because the signal carries no detail about what changed.
    connect(&list, &FileList::listChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

QString FileListModel::pathAt(int row) const
{
    // An out-of-range row gives an empty path, and so does a URL that toLocalFile cannot turn into
    // a local file.
    return row >= 0 && row < m_list.urls().size() ? m_list.urls().at(row).toLocalFile() : QString();
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_list.urls().size());
}

int FileListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    // An invalid index, or one from another model, yields an empty QVariant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const QString path = pathAt(index.row());
    if (index.column() == Path) {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return path;
        return {};
    }
    if (index.column() == Reason) {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return m_list.reasonAt(index.row());
        return {};
    }
    // Only the Show column reaches here. Its tooltip and accessible text carry the path, and its
    // text is centred.
    switch (role) {
    case Qt::DisplayRole:
        return QStringLiteral("Show");
    case Qt::ToolTipRole:
        return path;
    case Qt::AccessibleTextRole:
        return QStringLiteral("Show %1 in the file manager").arg(path);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == Path)
        return QStringLiteral("Path");
    if (section == Reason)
        return QStringLiteral("Reason");
    // The Show column has no header text.
    return {};
}
