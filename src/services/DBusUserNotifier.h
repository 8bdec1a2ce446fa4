#pragma once

#include "platform/UserNotifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>

// User notifications on the desktop: org.freedesktop.Notifications.Notify on
// the session bus, called asynchronously (a QDBusInterface would block the
// main thread on introspection). Every notification is also logged and
// recorded as by UserNotifier; where no notification service answers, the
// log line is all there is.
//
// Notifications with the same tag are one notification: the first call's id
// is passed as replaces_id to the next, so a scan's notification is updated
// in place. While a call of a tag waits for its id, only the newest text of
// that tag is kept and sent once the id is known, so a burst never makes a
// second notification. Each carries the application icon and a "Show"
// action; invoking it on one of ours emits showRequested().
class DBusUserNotifier : public QObject, public UserNotifier
{
    Q_OBJECT
public:
    static QString showAction() { return QStringLiteral("show"); }

    explicit DBusUserNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    // The icon shown with every notification: a file path or an icon name
    // of the theme ("sweepling" until set).
    void setAppIcon(const QString &icon) { m_appIcon = icon; }
    QString appIcon() const { return m_appIcon; }

    void deliver(const QString &title, const QString &informativeText, bool sound = true,
                 const QString &tag = QString()) override;

Q_SIGNALS:
    // The service answered with the notification's id.
    void shown(uint id);
    // No service answered, or it refused; the notification went to the log only.
    void notShown(const QString &error);
    // The user chose "Show" (or clicked the notification) on one of ours.
    void showRequested();

private Q_SLOTS:
    // The service's ActionInvoked signal (QDBusConnection::connect takes a
    // slot by its signature only).
    void onActionInvoked(uint id, const QString &actionKey);

private:
    struct Pending
    {
        QString title;
        QString informativeText;
        bool sound = true;
    };
    void send(const QString &tag, const Pending &notice);
    void answered(const QString &tag, uint id);

    QDBusConnection m_bus;
    QString m_appIcon = QStringLiteral("sweepling");
    // The service's id of each tag's notification.
    QHash<QString, uint> m_ids;
    // Tags whose call waits for its answer, and the newest text for each.
    QSet<QString> m_waiting;
    QHash<QString, Pending> m_next;
    QSet<uint> m_ours;
};
