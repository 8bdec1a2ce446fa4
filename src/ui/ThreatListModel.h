#pragma once

#include "scan/Adware.h"

#include <QAbstractTableModel>
#include <QIcon>

// The Scan page's threats as a table: a check box (whether the threat is
// selected for removal), its name, its path (two findings of one name are
// told apart by it; the view shortens it in the middle and the tooltip holds
// it whole), infection and risk, and a show-in-file-manager cell. While a scan runs the check boxes show checked
// and cannot be changed; afterwards a click or Space toggles one, which
// marks the threat and emits checkToggled().
//
// Findings arrive one by one while a scan runs; the page hands the model
// the whole list now and then and appendFrom() inserts the new rows in one
// batch (one beginInsertRows), so a burst of findings costs one layout of
// the table. Main thread only.
class ThreatListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Check, Name, Path, Infection, Risk, Show, ColumnCount };
    // The threat's path, for tests and the page.
    static constexpr int PathRole = Qt::UserRole + 1;

    explicit ThreatListModel(QObject *parent = nullptr);

    // Replaces every row.
    void reset(const QList<AdwarePtr> &threats);
    // Appends the threats of list beyond the rows shown, in one batch.
    // A list that does not start with the rows shown replaces them.
    void appendFrom(const QList<AdwarePtr> &list);
    // The root of the volume the paths lie on: shown as "…" before the rest
    // of a path, so the part that tells two paths apart gets the room (the
    // tooltip keeps the whole host path). "/" or empty: shown whole.
    void setVolumeRoot(const QString &root) { m_volumeRoot = root; }
    QString shownPath(const QString &path) const;
    // Whether the check boxes can be changed (false while a scan runs).
    void setCheckable(bool checkable);
    bool isCheckable() const { return m_checkable; }
    const QList<AdwarePtr> &threats() const { return m_threats; }
    AdwarePtr threatAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void checkToggled(int row, bool checked);

private:
    QList<AdwarePtr> m_threats;
    bool m_checkable = false;
    QString m_volumeRoot;
    QIcon m_openIcon;
};
