#include "ui/AllowListDialog.h"

#include "platform/AlertPresenter.h"
#include "scan/AllowList.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSaveFile>
#include <QStringListModel>
#include <QVBoxLayout>

namespace {

const QString kAlert = QStringLiteral("Alert");

} // namespace

AllowListDialog::AllowListDialog(const QString &fileName, AlertPresenter &alerts, QWidget *parent)
    : QDialog(parent)
    , m_fileName(fileName)
    , m_alerts(alerts)
    , m_model(new QStringListModel(this))
    , m_view(new QListView)
    , m_remove(new QPushButton(QStringLiteral("Remove")))
{
    setObjectName(QStringLiteral("allowListWindow"));
    setWindowTitle(QStringLiteral("Allow List"));
    resize(640, 360);
    m_view->setObjectName(QStringLiteral("allowListView"));
    m_view->setAccessibleName(QStringLiteral("Allowed items"));
    m_view->setModel(m_model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *exportButton = new QPushButton(QStringLiteral("Export…"));
    auto *close = new QPushButton(QStringLiteral("Close"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_remove);
    buttons->addWidget(exportButton);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto *explanation = new QLabel(QStringLiteral("Scans do not report these items while they stay as they are now. Remove one to have it reported again."), this);
    explanation->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);
    connect(m_remove, &QPushButton::clicked, this, &AllowListDialog::removeSelected);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export the allow list"),
                                                          QStringLiteral("AllowList.json"));
        if (!path.isEmpty())
            exportTo(path);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    reload();
}

AllowListDialog::~AllowListDialog() = default;

void AllowListDialog::reload()
{
    AllowList list(m_fileName);
    list.load();
    QStringList rows;
    m_paths.clear();
    for (const AllowList::Entry &entry : list.entries()) {
        m_paths.append(entry.path);
        rows.append(entry.isSetting() ? QStringLiteral("%1 (%2 = %3)").arg(entry.path, entry.settingKey, entry.settingValue)
                                      : entry.path);
    }
    m_model->setStringList(rows);
    m_remove->setEnabled(!rows.isEmpty());
}

void AllowListDialog::removeSelected()
{
    const int row = m_view->currentIndex().row();
    if (row < 0 || row >= m_paths.size())
        return;
    AllowList list(m_fileName);
    if (!list.remove(m_paths.at(row)))
        m_alerts.inform(list.error(), kAlert);
    reload();
}

bool AllowListDialog::exportTo(const QString &path)
{
    QFile source(m_fileName);
    const QByteArray bytes = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArrayLiteral("[]\n");
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) < 0 || !target.commit()) {
        m_alerts.inform(QStringLiteral("%1: %2").arg(path, target.errorString()), kAlert);
        return false;
    }
    return true;
}
