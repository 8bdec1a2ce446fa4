#pragma once

#include <QMutex>
#include <QString>
#include <QList>

// User notifications ("Adware Found: ..."). The host delivers them as log
// lines; the desktop application replaces deliver() with the desktop's
// notifications. Notifications delivered with the same non-empty tag are one
// notification updated in place (one per scan). Every delivered
// notification is remembered, so tests can read them.
class UserNotifier
{
public:
    struct Delivered
    {
        QString title;
        QString informativeText;
        bool sound = false;
        QString tag;
    };

    virtual ~UserNotifier() = default;
    virtual void deliver(const QString &title, const QString &informativeText, bool sound = true,
                         const QString &tag = QString());
    QList<Delivered> delivered() const;

private:
    mutable QMutex m_lock;
    QList<Delivered> m_delivered;
};
