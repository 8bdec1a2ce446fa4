#include "remedy/FileList.h"

#include "core/NotificationNames.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "scan/Adware.h"

FileList::FileList(NotificationCenter &notifications, QObject *parent)
    : QObject(parent)
    , m_notifications(notifications)
{
    Log::line(QStringLiteral("created"));
}

void FileList::addObjects(const QList<QUrl> &urls, const QStringList &reasons)
{
    for (qsizetype index = 0; index < urls.size(); ++index) {
        m_urls.append(urls.at(index));
        m_reasons.append(reasons.value(index));
    }
    Q_EMIT listChanged();
}

void FileList::resetListAndMakeList()
{
    m_urls.clear();
    m_reasons.clear();
    Q_EMIT listChanged();
}

void FileList::beginSheet()
{
    if (m_sheetShown)
        return;
    m_sheetShown = true;
    Q_EMIT sheetShownChanged(true);
}

void FileList::closeSelfAndReload()
{
    if (m_sheetShown) {
        m_sheetShown = false;
        Q_EMIT sheetShownChanged(false);
    }
    for (qsizetype index = m_urls.size() - 1; index >= 0; --index) {
        if (!Adware::fileExistsAtPath(m_urls.at(index).toLocalFile(), m_volumeRoot)) {
            m_urls.removeAt(index);
            m_reasons.removeAt(index);
        }
    }
    Q_EMIT listChanged();
    m_notifications.post(NotificationNames::listChange);
}
