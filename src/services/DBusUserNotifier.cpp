#include "services/DBusUserNotifier.h"

#include "platform/Log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaObject>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

DBusUserNotifier::DBusUserNotifier(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    if (m_bus.isConnected())
        m_bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                      SLOT(onActionInvoked(uint,QString)));
}

void DBusUserNotifier::deliver(const QString &title, const QString &informativeText, bool sound, const QString &tag)
{
    UserNotifier::deliver(title, informativeText, sound, tag);
    // The call and its reply live on this object's thread, whichever thread
    // delivers.
    const Pending notice{title, informativeText, sound};
    QMetaObject::invokeMethod(
        this,
        [this, tag, notice] {
            if (!tag.isEmpty() && m_waiting.contains(tag)) {
                m_next.insert(tag, notice);
                return;
            }
            send(tag, notice);
        },
        Qt::AutoConnection);
}

void DBusUserNotifier::send(const QString &tag, const Pending &notice)
{
    if (!m_bus.isConnected()) {
        Log::line(QStringLiteral("No desktop notification: no session bus"));
        Q_EMIT notShown(QStringLiteral("No session bus"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("sweepling"));
    if (m_appIcon.startsWith(QLatin1Char('/')))
        hints.insert(QStringLiteral("image-path"), m_appIcon);
    if (!notice.sound)
        hints.insert(QStringLiteral("suppress-sound"), true);
    // "default" is a click on the notification itself.
    const QStringList actions{QStringLiteral("default"), QStringLiteral("Show"), showAction(), QStringLiteral("Show")};
    call << QStringLiteral("Sweepling") << m_ids.value(tag, 0) << m_appIcon << notice.title << notice.informativeText
         << actions << hints << int(-1);
    if (!tag.isEmpty())
        m_waiting.insert(tag);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, tag](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            Log::line(QStringLiteral("No desktop notification: %1").arg(reply.error().message()));
            Q_EMIT notShown(reply.error().message());
            answered(tag, 0);
            return;
        }
        m_ours.insert(reply.value());
        answered(tag, reply.value());
        Q_EMIT shown(reply.value());
    });
}

void DBusUserNotifier::answered(const QString &tag, uint id)
{
    if (tag.isEmpty())
        return;
    m_waiting.remove(tag);
    if (id != 0)
        m_ids.insert(tag, id);
    if (m_next.contains(tag))
        send(tag, m_next.take(tag));
}

void DBusUserNotifier::onActionInvoked(uint id, const QString &actionKey)
{
    if (!m_ours.contains(id))
        return;
    if (actionKey == showAction() || actionKey == QLatin1String("default"))
        Q_EMIT showRequested();
}
