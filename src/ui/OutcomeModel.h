#pragma once

#include "scan/Adware.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <functional>

// The outcome of a removal as a table: one row per threat of the report
// under removal, with its indicator, path, status word ("Removed", "Failed",
// "No Action") in its colour, why a removal failed ("changed since the
// scan", a protected folder, the system's error), infection, and a
// show-in-file-manager cell on the rows that failed. Shown by OutcomePanel on the Scan and Reports pages.
// The rows are the threats themselves, so the model holds no state of its
// own. Main thread only.
class OutcomeModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Indicator, Path, Status, Reason, Infection, Show, ColumnCount };
    enum Role {
        // The name of the row's indicator image ("icn_gray", "icn_light_red").
        IndicatorImageRole = Qt::UserRole + 1,
        // Whether the row can be shown in the file manager (a failed removal).
        ShowableRole,
    };

    explicit OutcomeModel(QObject *parent = nullptr);

    void setThreats(const QList<AdwarePtr> &threats);
    // Answers why a threat's removal failed (the removal's bookkeeping);
    // unset, the Reason cells are empty.
    void setFailureReasons(std::function<QString(const Adware &)> reasons) { m_reasons = std::move(reasons); }
    const QList<AdwarePtr> &threats() const { return m_threats; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<AdwarePtr> m_threats;
    std::function<QString(const Adware &)> m_reasons;
    QIcon m_openIcon;
};
