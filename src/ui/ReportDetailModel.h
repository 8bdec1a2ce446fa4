#pragma once

#include "scan/Adware.h"

#include <QAbstractTableModel>
#include <QHash>

// The threats of the open report as a table: a check box (whether the threat
// is selected for removal), its path with what the finding was judged by on
// a second line, its infection, and "High Risk" while something is still at
// the path or "Removed" (greyed, not checkable) once it is gone. A click or
// Space on a present threat's box marks the threat and emits checkToggled(),
// which the page hands to the Reports model. The rows are the threats
// themselves; the page hands the model the open report's list again after
// every re-check of presence. Main thread only.
class ReportDetailModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Check, Path, Infection, Risk, ColumnCount };
    enum Role {
        // The threat's path, whole.
        PathRole = Qt::UserRole + 1,
        // What the finding was judged by, in one line; empty when nothing is set.
        DetailsRole,
    };

    explicit ReportDetailModel(QObject *parent = nullptr);

    // Shows these threats. The same threats again (a re-check, a select-all)
    // only redraw the rows, so the cursor and the scroll place stay.
    void setThreats(const QList<AdwarePtr> &threats);
    const QList<AdwarePtr> &threats() const { return m_threats; }
    // What the quarantine holds of the report's items (path -> "Quarantined"
    // or "Deleted"): a gone item shows that word instead of "Removed".
    void setVaultStatus(const QHash<QString, QString> &status) { m_vaultStatus = status; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void checkToggled(int row, bool checked);

private:
    QVariant pathData(const Adware &adware, int role) const;

    QList<AdwarePtr> m_threats;
    QHash<QString, QString> m_vaultStatus;
};
