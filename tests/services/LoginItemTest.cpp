#include "core/PreferenceKeys.h"
#include "core/Preferences.h"
#include "services/LoginHelperChannel.h"
#include "services/LoginItem.h"
#include "platform/Platform.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace PreferenceKeys;

namespace {

// Points XDG_CONFIG_HOME at a temporary folder for the test's life.
class TemporaryConfigHome
{
public:
    TemporaryConfigHome()
        : m_old(qgetenv("XDG_CONFIG_HOME"))
        , m_hadOld(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
    }
    ~TemporaryConfigHome()
    {
        if (m_hadOld)
            qputenv("XDG_CONFIG_HOME", m_old);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
    bool m_hadOld;
};

// The arguments of an entry's Exec line as a desktop environment reads them:
// the value's escapes first (\\ -> \), then field codes (%% -> %), then the
// words, with \", \`, \$ and \\ escaped inside double quotes.
QStringList execWords(const QByteArray &entry)
{
    QString exec;
    for (const QString &line : QString::fromUtf8(entry).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Exec=")))
            exec = line.mid(5);
    }
    QString value;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec.at(i) == u'\\' && i + 1 < exec.size()) {
            const QChar next = exec.at(++i);
            value += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
        } else {
            value += exec.at(i);
        }
    }
    value.replace(QStringLiteral("%%"), QStringLiteral("%"));
    QStringList words;
    QString word;
    bool quoted = false, inWord = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (quoted && c == u'\\' && i + 1 < value.size()) {
            word += value.at(++i);
        } else if (c == u'"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == u' ' && !quoted) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

} // namespace

TEST(LoginItem, TheEntryStartsTheApplicationWithTheOptionsItWasStartedWith)
{
    TemporaryConfigHome config;
    QTemporaryDir dir;
    // Paths a shell or a desktop would mangle: spaces, quotes, $, %, `, \.
    const QString odd = dir.filePath(QStringLiteral("my \"volume\" $HOME 100% `id` a\\b"));
    ASSERT_TRUE(QDir().mkpath(odd));
    const QString settingsFile = dir.filePath(QStringLiteral("my settings/s.ini"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsFile).absolutePath()));
    Platform platform(Volume(odd, QStringLiteral("demo")), settingsFile);
    const QStringList arguments = LoginItem::applicationArgumentsFor(platform);
    EXPECT_EQ(arguments, (QStringList{QStringLiteral("--root"), odd, QStringLiteral("--user"), QStringLiteral("demo"),
                                      QStringLiteral("--settings"), settingsFile}));
    EXPECT_EQ(execWords(LoginItem::entryContents(QStringLiteral("/opt/s w/helper"), arguments)),
              QStringList{QStringLiteral("/opt/s w/helper")} + arguments);

    // A relative root is made absolute: the entry runs from another folder.
    Platform relative(Volume(QStringLiteral("."), QStringLiteral("demo")), settingsFile);
    EXPECT_EQ(LoginItem::applicationArgumentsFor(relative).at(1), QDir::currentPath());

    // What the entry writes is what the helper hands to the application.
    TestPlatform test;
    Preferences settings(test.platform().defaults());
    LoginItem item([&test]() -> AlertPresenter & { return test.alerts(); }, settings,
                   QStringLiteral(SWEEPLING_HELPER_PATH), arguments);
    item.setStartAtLoginEnabled(true);
    QFile entry(LoginItem::entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_EQ(execWords(entry.readAll()), QStringList{QStringLiteral(SWEEPLING_HELPER_PATH)} + arguments);
}

TEST(LoginItem, StartAtLoginWritesAndRemovesTheAutostartEntry)
{
    TemporaryConfigHome config;
    TestPlatform test;
    Preferences settings(test.platform().defaults());
    LoginItem item([&test]() -> AlertPresenter & { return test.alerts(); }, settings, QStringLiteral(SWEEPLING_HELPER_PATH));
    const QString entry = config.path() + QStringLiteral("/autostart/com.brindlecast.AdwareHelper.desktop");
    EXPECT_EQ(LoginItem::entryPath(), entry);

    item.setStartAtLoginEnabled(true);
    ASSERT_TRUE(QFile::exists(entry));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"%1\"\n").arg(QStringLiteral(SWEEPLING_HELPER_PATH))));
    EXPECT_TRUE(text.contains(QStringLiteral("\nX-GNOME-Autostart-enabled=true\n")));
    EXPECT_TRUE(settings.runOnStart());
    EXPECT_TRUE(test.alerts().requests().isEmpty());

    item.setStartAtLoginEnabled(false);
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(settings.runOnStart());
    // Removing what is not there is no error.
    item.setStartAtLoginEnabled(false);
    EXPECT_TRUE(test.alerts().requests().isEmpty());
}

TEST(LoginItem, ExecQuotesOddPaths)
{
    // Quoted, with ", `, $ and \ escaped, then every backslash doubled for
    // the value and % doubled for field codes.
    EXPECT_EQ(LoginItem::execArgument(QStringLiteral("/opt/my app/h")), QStringLiteral("\"/opt/my app/h\""));
    EXPECT_EQ(LoginItem::execArgument(QStringLiteral("/a\"b$c%d")), QStringLiteral("\"/a\\\\\"b\\\\$c%%d\""));
    EXPECT_FALSE(LoginItem::entryContents(QStringLiteral("/x\nExec=/bin/evil")).contains("\nExec=/bin/evil"));
}

TEST(LoginItem, AFailedRegistrationAlertsAndStillStoresTheSetting)
{
    TemporaryConfigHome config;
    // A file where the autostart folder belongs: no folder can be made, even as root.
    QFile blocker(config.path() + QStringLiteral("/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TestPlatform test;
    Preferences settings(test.platform().defaults());
    LoginItem item([&test]() -> AlertPresenter & { return test.alerts(); }, settings, QStringLiteral(SWEEPLING_HELPER_PATH));
    item.setStartAtLoginEnabled(true);
    const auto requests = test.alerts().requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().messageText, QStringLiteral("Error"));
    EXPECT_EQ(requests.first().informativeText, QStringLiteral("Error in setting at start at login"));
    EXPECT_EQ(requests.first().buttons, QStringList{QStringLiteral("ok")});
    EXPECT_TRUE(UserDefaults(test.settingsFile()).boolForKey(kIsRunOnStart));
}

TEST(LoginHelper, StartsTheApplicationAndEndsOnTheTerminateMessage)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("started"));
    const QString server = QStringLiteral("sweepling-helper-test-%1").arg(QCoreApplication::applicationPid());
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    // The "application" is touch, which leaves a marker file.
    helper.start(QStringLiteral(SWEEPLING_HELPER_PATH),
                 {QStringLiteral("--app"), QStringLiteral("/usr/bin/touch"), QStringLiteral("--server"), server, marker});
    ASSERT_TRUE(helper.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
    // Something else than the message does not end it.
    {
        QLocalSocket socket;
        QTRY_VERIFY_WITH_TIMEOUT((socket.connectToServer(server), socket.waitForConnected(1000)), 10000);
        socket.write("HELLO\n");
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    }
    EXPECT_FALSE(helper.waitForFinished(200));
    EXPECT_EQ(helper.state(), QProcess::Running);
    ASSERT_TRUE(LoginHelperChannel::sendTerminate(server));
    ASSERT_TRUE(helper.waitForFinished(10000));
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0);
    EXPECT_FALSE(LoginHelperChannel::sendTerminate(server));
}

TEST(LoginHelper, DoesNotStartAnApplicationThatRuns)
{
    QTemporaryDir dir;
    // The "application": a copy of sh, running while the helper starts.
    const QString app = dir.filePath(QStringLiteral("fakeapp"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sh"), app));
    QProcess running;
    running.start(app, {QStringLiteral("-c"), QStringLiteral("read line")});
    ASSERT_TRUE(running.waitForStarted(10000));

    const QString marker = dir.filePath(QStringLiteral("started"));
    const QString server = QStringLiteral("sweepling-helper-test-running-%1").arg(QCoreApplication::applicationPid());
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SWEEPLING_LOG"), QStringLiteral("1"));
    helper.setProcessEnvironment(env);
    helper.start(QStringLiteral(SWEEPLING_HELPER_PATH),
                 {QStringLiteral("--app"), app, QStringLiteral("--server"), server, QStringLiteral("-c"),
                  QStringLiteral("touch '%1'").arg(marker)});
    ASSERT_TRUE(helper.waitForStarted(10000));
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += helper.readAllStandardError(), said.contains("already runs")), 10000);
    ASSERT_TRUE(LoginHelperChannel::sendTerminate(server));
    ASSERT_TRUE(helper.waitForFinished(10000));
    EXPECT_FALSE(QFile::exists(marker));
    running.closeWriteChannel();
    running.kill();
    running.waitForFinished(10000);
}

// Helpers started at the same moment (a login that runs the autostart entry
// twice): exactly one stays, the others see it and end, and none removes the
// socket the one that stays serves.
TEST(LoginHelper, OfHelpersStartedAtOnceExactlyOneStays)
{
    const QString server = QStringLiteral("sweepling-helper-test-race-%1").arg(QCoreApplication::applicationPid());
    const auto lockFile = qScopeGuard([&server] { QFile::remove(QDir::tempPath() + QLatin1Char('/') + server + QStringLiteral(".lock")); });
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<QProcess>> helpers;
        for (int i = 0; i < 6; ++i) {
            helpers.push_back(std::make_unique<QProcess>());
            helpers.back()->start(QStringLiteral(SWEEPLING_HELPER_PATH),
                                  {QStringLiteral("--app"), QStringLiteral("/bin/true"), QStringLiteral("--server"), server});
        }
        int ended = 0;
        for (int wait = 0; wait < 600 && ended < 5; ++wait) {
            ended = 0;
            for (const auto &helper : helpers)
                ended += helper->waitForFinished(20) ? 1 : (helper->state() == QProcess::NotRunning ? 1 : 0);
        }
        ASSERT_EQ(ended, 5);
        for (const auto &helper : helpers) {
            if (helper->state() == QProcess::NotRunning) {
                EXPECT_EQ(helper->exitCode(), 0);
                EXPECT_TRUE(helper->readAllStandardError().contains("Another login helper runs"));
            }
        }
        // The one that stays still answers, and ends on the message.
        ASSERT_TRUE(LoginHelperChannel::sendTerminate(server));
        for (const auto &helper : helpers)
            EXPECT_TRUE(helper->state() == QProcess::NotRunning || helper->waitForFinished(10000));
    }
}
