#pragma once

#include <QDialog>
#include <memory>

class AlertPresenter;
class QPushButton;
class QTableView;
class QuarantineModel;
class QuarantineVault;
class UserDefaults;

// The Quarantine window, opened from the Reports page: the items the vault
// holds with their sizes and dates, and Restore (put the selected item back;
// when something stands at its path the user may restore it beside under a
// new name), Delete (the selected item, for good) and Delete All, each after
// a question. Every decision is the vault's; the window shows its entries
// and its messages. Main thread only.
class QuarantineDialog : public QDialog
{
    Q_OBJECT
public:
    QuarantineDialog(std::shared_ptr<QuarantineVault> vault, UserDefaults &defaults, AlertPresenter &alerts,
                     QWidget *parent = nullptr);
    ~QuarantineDialog() override;

    QuarantineModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    QPushButton *restoreButton() const { return m_restore; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *deleteAllButton() const { return m_deleteAll; }

    void reload();
    void restoreSelected();
    void deleteSelected();
    void deleteAll();

Q_SIGNALS:
    // An item went back to its place (the report shows it as present).
    void itemRestored(const QString &path);

private:
    int selectedRow() const;
    void updateButtons();

    std::shared_ptr<QuarantineVault> m_vault;
    UserDefaults &m_defaults;
    AlertPresenter &m_alerts;
    QuarantineModel *m_model;
    QTableView *m_table;
    QPushButton *m_restore;
    QPushButton *m_delete;
    QPushButton *m_deleteAll;
};
