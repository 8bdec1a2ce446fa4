#include "ui/FileListWindow.h"

#include "remedy/FileList.h"
#include "tools/customCell.h"
#include "ui/FileListModel.h"
#include "ui/RowTableView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FileListWindow::FileListWindow(FileList &model, Workspace &workspace, QWidget *parent)
    : QDialog(parent)
    , m_model(model)
    , m_workspace(workspace)
    , m_heading(new QLabel(QStringLiteral("These items could not be removed:")))
    , m_rows(new FileListModel(model, this))
    , m_table(new RowTableView(QStringLiteral("listController"), QStringLiteral("Items not removed")))
    , m_close(new QPushButton(QStringLiteral("Close")))
{
    setObjectName(QStringLiteral("FileList"));
    setWindowTitle(QStringLiteral("Not Removed"));
    setAccessibleName(QStringLiteral("Items not removed"));
    setWindowModality(Qt::WindowModal);
    setStyleSheet(QStringLiteral("#FileList { border: 1px solid palette(mid); }"));
    resize(680, 320);
    m_heading->setObjectName(QStringLiteral("fileListHeading"));
    m_close->setObjectName(QStringLiteral("closeSelfAndReload"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setDefault(true);

    m_table->setModel(m_rows);
    m_table->setAlternatingRowColors(false);
    m_table->horizontalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(FileListModel::Path, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(FileListModel::Reason, QHeaderView::Interactive);
    m_table->horizontalHeader()->resizeSection(FileListModel::Reason, 180);
    m_table->horizontalHeader()->setSectionResizeMode(FileListModel::Show, QHeaderView::Fixed);
    m_table->horizontalHeader()->resizeSection(FileListModel::Show, 70);
    m_table->setTextElideMode(Qt::ElideMiddle);
    connect(m_table, &RowTableView::cellClicked, this, [this](int row, int column) {
        if (column == FileListModel::Show)
            showRow(row);
    });
    // Enter on a row shows it; the table keeps it from the default button,
    // which would close the window.
    connect(m_table, &RowTableView::rowActivated, this, &FileListWindow::showRow);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);

    connect(m_close, &QPushButton::clicked, &m_model, &FileList::closeSelfAndReload);
    connect(&m_model, &FileList::sheetShownChanged, this, &FileListWindow::followSheet);
}

void FileListWindow::showRow(int row)
{
    const QString path = m_rows->pathAt(row);
    if (!path.isEmpty())
        customCell(m_workspace, path).showInFinderAction();
}

QRect FileListWindow::showRect(int row) const
{
    return m_table->visualRect(m_rows->index(row, FileListModel::Show));
}

void FileListWindow::followSheet(bool shown)
{
    if (shown) {
        show();
        raise();
    } else {
        hide();
    }
}
