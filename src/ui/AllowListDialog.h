#pragma once

#include <QDialog>

class AlertPresenter;
class AllowList;
class QListView;
class QPushButton;
class QStringListModel;

// The allow list as a window, opened from the Reports page: every allowed
// item (a path, or a setting's file, key and value), with Remove (the item
// is reported again by the next scan) and Export (the list as JSON to a file
// the user names). The list itself is AllowList's; this window reads it
// again after every change. Main thread only.
class AllowListDialog : public QDialog
{
    Q_OBJECT
public:
    AllowListDialog(const QString &fileName, AlertPresenter &alerts, QWidget *parent = nullptr);
    ~AllowListDialog() override;

    QStringListModel *model() const { return m_model; }
    QPushButton *removeButton() const { return m_remove; }

    void reload();
    void removeSelected();
    // Writes the list as JSON to path; false (after telling the user) when
    // it cannot.
    bool exportTo(const QString &path);

private:
    QString m_fileName;
    AlertPresenter &m_alerts;
    QStringListModel *m_model;
    QListView *m_view;
    QPushButton *m_remove;
    QStringList m_paths;
};
