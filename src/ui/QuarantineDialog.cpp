#include "ui/QuarantineDialog.h"

#include "platform/AlertPresenter.h"
#include "remedy/QuarantineVault.h"
#include "reports/RestoredThreats.h"
#include "ui/QuarantineModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kAlert = QStringLiteral("Alert");

} // namespace

QuarantineDialog::QuarantineDialog(std::shared_ptr<QuarantineVault> vault, UserDefaults &defaults,
                                   AlertPresenter &alerts, QWidget *parent)
    : QDialog(parent)
    , m_vault(std::move(vault))
    , m_defaults(defaults)
    , m_alerts(alerts)
    , m_model(new QuarantineModel(this))
    , m_table(new QTableView)
    , m_restore(new QPushButton(QStringLiteral("Restore")))
    , m_delete(new QPushButton(QStringLiteral("Delete")))
    , m_deleteAll(new QPushButton(QStringLiteral("Delete All")))
{
    setObjectName(QStringLiteral("quarantineWindow"));
    setWindowTitle(QStringLiteral("Quarantine"));
    resize(760, 420);
    m_table->setObjectName(QStringLiteral("quarantineTable"));
    m_table->setAccessibleName(QStringLiteral("Quarantined items"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QuarantineModel::OriginalPath, QHeaderView::Stretch);
    auto *close = new QPushButton(QStringLiteral("Close"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_restore);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_deleteAll);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto *explanation = new QLabel(QStringLiteral("Removed items are kept here. Restore puts an item back where it was; Delete removes it for good."), this);
    explanation->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);

    connect(m_restore, &QPushButton::clicked, this, &QuarantineDialog::restoreSelected);
    connect(m_delete, &QPushButton::clicked, this, &QuarantineDialog::deleteSelected);
    connect(m_deleteAll, &QPushButton::clicked, this, &QuarantineDialog::deleteAll);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &QuarantineDialog::updateButtons);
    reload();
}

QuarantineDialog::~QuarantineDialog() = default;

void QuarantineDialog::reload()
{
    QList<QuarantineEntry> stored = m_vault->entries();
    stored.removeIf([](const QuarantineEntry &entry) { return !entry.isStored(); });
    m_model->setEntries(stored);
    updateButtons();
}

int QuarantineDialog::selectedRow() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void QuarantineDialog::updateButtons()
{
    m_restore->setEnabled(selectedRow() >= 0);
    m_delete->setEnabled(selectedRow() >= 0);
    m_deleteAll->setEnabled(m_model->rowCount() > 0);
}

void QuarantineDialog::restoreSelected()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QuarantineEntry entry = m_model->entries().at(row);
    QuarantineVault::Restored restored = m_vault->restore(entry.id, false);
    if (restored.result == QuarantineVault::Restore::Exists
        && m_alerts.askYesNo(restored.message + QStringLiteral("\n\nRestore it beside under a new name?"), kAlert))
        restored = m_vault->restore(entry.id, true);
    if (restored.result == QuarantineVault::Restore::Restored) {
        if (restored.path == entry.originalPath)
            RestoredThreats::mark(m_defaults, entry.reportId, entry.originalPath);
        Q_EMIT itemRestored(restored.path);
    } else if (restored.result != QuarantineVault::Restore::Exists) {
        m_alerts.inform(restored.message, kAlert);
    }
    reload();
}

void QuarantineDialog::deleteSelected()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QuarantineEntry entry = m_model->entries().at(row);
    if (!m_alerts.askYesNo(QStringLiteral("%1 will be deleted for good.").arg(entry.originalPath), kAlert))
        return;
    if (!m_vault->remove(entry.id))
        m_alerts.inform(m_vault->error(), kAlert);
    reload();
}

void QuarantineDialog::deleteAll()
{
    if (m_model->rowCount() == 0
        || !m_alerts.askYesNo(QStringLiteral("Every item of the quarantine will be deleted for good."), kAlert))
        return;
    QStringList failed;
    for (const QuarantineEntry &entry : m_model->entries()) {
        if (!m_vault->remove(entry.id))
            failed << m_vault->error();
    }
    if (!failed.isEmpty())
        m_alerts.inform(failed.join(u'\n'), kAlert);
    reload();
}
