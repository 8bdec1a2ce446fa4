#include "services/DBusUserNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A private session bus: dbus-daemon on a socket in a temporary folder.
class PrivateBus
{
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                                QStringLiteral("--address=unix:dir=%1").arg(m_dir.path())});
        if (!m_daemon.waitForStarted(10000))
            return;
        while (!m_daemon.canReadLine() && m_daemon.state() == QProcess::Running)
            m_daemon.waitForReadyRead(10000);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        for (const QString &name : m_names)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        m_daemon.waitForFinished(10000);
    }
    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    QDBusConnection connect(const QString &name)
    {
        m_names.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

} // namespace

// The least a notification service does: take Notify and answer an id.
class NotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList summaries;
    QStringList bodies;
    QString application;
    QList<uint> replaced;
    QString icon;
    QStringList actions;
    QVariantMap hints;
    // The notifications on screen: one per id.
    QHash<uint, QString> onScreen;
    uint lastId = 0;

public Q_SLOTS:
    // As the specification of the service says: replacing an id keeps it, 0
    // makes a new notification.
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actionList, const QVariantMap &hintMap, int timeout)
    {
        Q_UNUSED(timeout);
        application = appName;
        summaries.append(summary);
        bodies.append(body);
        replaced.append(replacesId);
        icon = appIcon;
        actions = actionList;
        hints = hintMap;
        const uint id = replacesId != 0 && onScreen.contains(replacesId) ? replacesId : ++lastId;
        onScreen.insert(id, body);
        return id;
    }
};

TEST(DBusUserNotifier, ANotificationServiceReceivesAdwareFound)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon could not start a private session bus (install the package dbus)";
    QDBusConnection serverBus = bus.connect(QStringLiteral("notification-server"));
    ASSERT_TRUE(serverBus.isConnected());
    NotificationServer server;
    ASSERT_TRUE(serverBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                         QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serverBus.registerService(QStringLiteral("org.freedesktop.Notifications")));

    DBusUserNotifier notifier(bus.connect(QStringLiteral("notifier")));
    QSignalSpy shown(&notifier, &DBusUserNotifier::shown);
    notifier.deliver(QStringLiteral("Sweepling"), QStringLiteral("Adware Found: Genieo"));
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(shown.first().first().toUInt(), 1u);
    EXPECT_EQ(server.bodies, QStringList{QStringLiteral("Adware Found: Genieo")});
    EXPECT_EQ(server.summaries, QStringList{QStringLiteral("Sweepling")});
    EXPECT_EQ(server.application, QStringLiteral("Sweepling"));
    ASSERT_EQ(notifier.delivered().size(), 1);
}

// A scan with 14 threats made 14 notifications. Notifications of one tag are
// one, replaced in place, even when the next comes before the service has
// answered the first; a new tag (the next scan) is a new notification.
TEST(DBusUserNotifier, OneNotificationPerTagIsReplacedInPlaceAndShowAsksForTheScanPage)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon could not start a private session bus (install the package dbus)";
    QDBusConnection serverBus = bus.connect(QStringLiteral("notification-server"));
    NotificationServer server;
    ASSERT_TRUE(serverBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                         QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serverBus.registerService(QStringLiteral("org.freedesktop.Notifications")));

    DBusUserNotifier notifier(bus.connect(QStringLiteral("notifier")));
    notifier.setAppIcon(QStringLiteral("/usr/share/icons/hicolor/scalable/apps/sweepling.svg"));
    QSignalSpy shown(&notifier, &DBusUserNotifier::shown);
    const QString scan = QStringLiteral("scan-1");
    notifier.deliver(QStringLiteral("Sweepling"), QStringLiteral("Adware Found: Genieo"), true, scan);
    for (int more = 1; more <= 13; ++more)
        notifier.deliver(QStringLiteral("Sweepling"), QStringLiteral("Adware Found: Genieo and %1 more").arg(more),
                         false, scan);
    // The first answer, then the newest text waiting behind it.
    while (server.bodies.isEmpty() || server.bodies.last() != QStringLiteral("Adware Found: Genieo and 13 more"))
        ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(server.onScreen.size(), 1);
    EXPECT_EQ(server.onScreen.value(1), QStringLiteral("Adware Found: Genieo and 13 more"));
    EXPECT_EQ(server.replaced.first(), 0u);
    for (qsizetype call = 1; call < server.replaced.size(); ++call)
        EXPECT_EQ(server.replaced.at(call), 1u);
    EXPECT_EQ(notifier.delivered().size(), 14);
    // The application icon and a "Show" action.
    EXPECT_EQ(server.icon, notifier.appIcon());
    EXPECT_EQ(server.hints.value(QStringLiteral("image-path")).toString(), notifier.appIcon());
    EXPECT_EQ(server.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("sweepling"));
    const qsizetype show = server.actions.indexOf(DBusUserNotifier::showAction());
    ASSERT_GE(show, 0);
    EXPECT_EQ(server.actions.value(show + 1), QStringLiteral("Show"));

    // The next scan is a notification of its own.
    shown.clear();
    notifier.deliver(QStringLiteral("Sweepling"), QStringLiteral("Adware Found: Conduit"), true,
                     QStringLiteral("scan-2"));
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(server.replaced.last(), 0u);
    EXPECT_EQ(server.onScreen.size(), 2);

    // "Show" on one of ours asks for the Scan page; on another's, nothing.
    QSignalSpy showRequested(&notifier, &DBusUserNotifier::showRequested);
    const auto invoke = [&serverBus](uint id, const QString &key) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << key;
        serverBus.send(signal);
    };
    invoke(99, DBusUserNotifier::showAction());
    invoke(1, DBusUserNotifier::showAction());
    ASSERT_TRUE(showRequested.wait(10000));
    EXPECT_EQ(showRequested.size(), 1);
}

TEST(DBusUserNotifier, WithoutAServiceTheNotificationGoesToTheLogOnly)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon could not start a private session bus (install the package dbus)";
    DBusUserNotifier notifier(bus.connect(QStringLiteral("lonely")));
    QSignalSpy notShown(&notifier, &DBusUserNotifier::notShown);
    notifier.deliver(QStringLiteral("Sweepling"), QStringLiteral("Adware Found: Conduit"));
    ASSERT_TRUE(notShown.wait(10000));
    EXPECT_EQ(notifier.delivered().size(), 1);

    // No bus at all.
    DBusUserNotifier offline(QDBusConnection(QStringLiteral("never-connected")));
    QSignalSpy offlineSpy(&offline, &DBusUserNotifier::notShown);
    offline.deliver(QStringLiteral("Sweepling"), QStringLiteral("Adware Found: Conduit"));
    EXPECT_EQ(offlineSpy.size(), 1);
}

#include "DBusUserNotifierTest.moc"
