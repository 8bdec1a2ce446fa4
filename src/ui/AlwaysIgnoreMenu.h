#pragma once

#include "scan/Adware.h"

#include <QObject>
#include <functional>

class Platform;
class QAbstractItemView;

// "Always ignore" on a threat row of the Scan and Reports pages: the row's
// context menu adds the threat to the user's allow list (AllowList::addThreat,
// by path and content hash, or a setting by file, key and value), after
// which scans do not report it while it stays as it is. Owned by the table.
class AlwaysIgnoreMenu : public QObject
{
    Q_OBJECT
public:
    static QString actionText() { return QStringLiteral("Always ignore"); }

    // threatAt answers the threat of a row (nullptr for none).
    AlwaysIgnoreMenu(QAbstractItemView *table, Platform &platform, std::function<AdwarePtr(int)> threatAt);

    // The action on the threat of row; answers whether it was added.
    bool ignoreRow(int row);

Q_SIGNALS:
    void threatAllowed(const QString &path);

private:
    Platform &m_platform;
    std::function<AdwarePtr(int)> m_threatAt;
};
