#include "ui/AlwaysIgnoreMenu.h"

#include "platform/AlertPresenter.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "scan/AllowList.h"

#include <QAbstractItemView>
#include <QMenu>

AlwaysIgnoreMenu::AlwaysIgnoreMenu(QAbstractItemView *table, Platform &platform,
                                   std::function<AdwarePtr(int)> threatAt)
    : QObject(table)
    , m_platform(platform)
    , m_threatAt(std::move(threatAt))
{
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, [this, table](const QPoint &at) {
        const int row = table->indexAt(at).row();
        if (row < 0 || !m_threatAt(row))
            return;
        QMenu menu(table);
        QAction *ignore = menu.addAction(actionText());
        if (menu.exec(table->viewport()->mapToGlobal(at)) == ignore)
            ignoreRow(row);
    });
}

bool AlwaysIgnoreMenu::ignoreRow(int row)
{
    const AdwarePtr adware = m_threatAt(row);
    if (!adware)
        return false;
    AllowList list(AllowList::fileNameForSettings(m_platform.defaults().fileName()));
    if (!list.addThreat(m_platform.volume().root(), *adware)) {
        m_platform.alerts().inform(list.error(), QStringLiteral("Alert"));
        return false;
    }
    Q_EMIT threatAllowed(adware->path());
    return true;
}
