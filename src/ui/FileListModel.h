#pragma once

#include <QAbstractTableModel>

class FileList;

// The "FileList" window's rows as a table over the FileList model: the path
// of each item that could not be removed, why (when known), and a cell that
// shows it in the file manager. Follows the list as it changes; holds nothing of its own.
class FileListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Path, Reason, Show, ColumnCount };

    explicit FileListModel(const FileList &list, QObject *parent = nullptr);

    // The path of a row (empty when out of range).
    QString pathAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const FileList &m_list;
};
