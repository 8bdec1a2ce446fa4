#pragma once

#include "remedy/QuarantineEntry.h"

#include <QAbstractTableModel>

// The items of the quarantine vault as a table for the Quarantine window:
// the threat's name, the path it was taken from, its kind, its size and when
// it was taken. The rows are plain copies of the vault's entries, handed in
// again after every change. Main thread only.
class QuarantineModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Name, OriginalPath, Kind, Size, Date, ColumnCount };

    explicit QuarantineModel(QObject *parent = nullptr);

    void setEntries(const QList<QuarantineEntry> &entries);
    const QList<QuarantineEntry> &entries() const { return m_entries; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<QuarantineEntry> m_entries;
};
