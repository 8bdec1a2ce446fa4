#include "cli/CliRunner.h"
#include "support/TestBundles.h"
#include "support/Unprivileged.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// sweepling-cli built with the test seams, trusting the test's key.
class DataCommandTest : public ::testing::Test
{
protected:
    QStringList arguments(const QStringList &rest) const
    {
        return QStringList{QStringLiteral("--root"), test.volume().root(), QStringLiteral("--settings"),
                           test.settingsFile()}
               + rest;
    }
    QProcessEnvironment environment(const QString &stopAt = QString()) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SWEEPLING_TEST_TRUSTED_KEY"), QString::fromLatin1(TestBundles::testKey().publicKey));
        if (!stopAt.isEmpty())
            env.insert(QStringLiteral("SWEEPLING_TEST_STOP_AT"), stopAt);
        return env;
    }
    CliRun data(const QStringList &rest)
    {
        return runCommand(QStringList{QStringLiteral(SWEEPLING_CLI_TESTKEY_PATH)} + arguments(rest), environment());
    }
    QString bundleFile(const QString &version)
    {
        return TestBundles::writeFiles(files.path(), version + QStringLiteral(".json"),
                                       TestBundles::signedVersion(version));
    }
    QString versionInUse()
    {
        const CliRun run = data({QStringLiteral("data"), QStringLiteral("show"), QStringLiteral("--json")});
        return QJsonDocument::fromJson(run.out.toUtf8()).object().value(QStringLiteral("dataVersion")).toString();
    }
    // Starts an import that stops itself at stopAt; answers once it has.
    bool startStopped(QProcess &process, const QString &file, const QString &stopAt)
    {
        process.setProcessEnvironment(environment(stopAt));
        process.setReadChannel(QProcess::StandardError);
        process.start(QStringLiteral(SWEEPLING_CLI_TESTKEY_PATH),
                      arguments({QStringLiteral("data"), QStringLiteral("import"), file}));
        QByteArray err;
        while (!err.contains("stopped at") && process.waitForReadyRead(30000))
            err += process.readAllStandardError();
        return err.contains("stopped at");
    }

    TestPlatform test;
    QTemporaryDir files;
};

} // namespace

TEST_F(DataCommandTest, ShowsImportsAndRollsBack)
{
    CliRun run = data({QStringLiteral("data"), QStringLiteral("show")});
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Detection data %1 (built in)\n").arg(DataBundle::builtIn().dataVersion())))
        << qPrintable(run.out);

    run = data({QStringLiteral("data"), QStringLiteral("import"), bundleFile(QStringLiteral("2099.1.1.1"))});
    EXPECT_EQ(run.code, 0) << qPrintable(run.err);
    EXPECT_EQ(run.out, QStringLiteral("Detection data 2099.1.1.1 is installed.\n"));
    ASSERT_EQ(data({QStringLiteral("data"), QStringLiteral("import"), bundleFile(QStringLiteral("2099.2.1.1"))}).code, 0);
    run = data({QStringLiteral("data"), QStringLiteral("show")});
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Detection data 2099.2.1.1 (")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("Kept for rollback: 2099.1.1.1\n"))) << qPrintable(run.out);

    // An older one is refused, and installed when asked for.
    run = data({QStringLiteral("data"), QStringLiteral("import"), bundleFile(QStringLiteral("2099.1.5.1"))});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("is not newer than 2099.2.1.1 in use"))) << qPrintable(run.err);
    EXPECT_EQ(data({QStringLiteral("data"), QStringLiteral("import"), bundleFile(QStringLiteral("2099.1.5.1")),
                    QStringLiteral("--allow-downgrade")})
                  .code,
              0);
    EXPECT_EQ(versionInUse(), QStringLiteral("2099.1.5.1"));

    run = data({QStringLiteral("data"), QStringLiteral("rollback")});
    EXPECT_EQ(run.code, 0) << qPrintable(run.err);
    EXPECT_EQ(versionInUse(), QStringLiteral("2099.2.1.1"));
    run = data({QStringLiteral("data"), QStringLiteral("rollback")});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(versionInUse(), QStringLiteral("2099.2.1.1"));

    // Offline: a clear error, exit 2, the data unchanged.
    run = data({QStringLiteral("data"), QStringLiteral("update"), QStringLiteral("--url"),
                QStringLiteral("http://127.0.0.1:1/manifest.json")});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("The update server cannot be reached"))) << qPrintable(run.err);
    run = data({QStringLiteral("data"), QStringLiteral("update"), QStringLiteral("--url"), QStringLiteral("file:///etc/passwd")});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(versionInUse(), QStringLiteral("2099.2.1.1"));

    EXPECT_EQ(data({QStringLiteral("data"), QStringLiteral("rollback"), QStringLiteral("--json")}).code, 2);
    EXPECT_EQ(data({QStringLiteral("data"), QStringLiteral("import")}).code, 2);
    EXPECT_EQ(data({QStringLiteral("data"), QStringLiteral("fetch")}).code, 2);
}

TEST_F(DataCommandTest, ImportOfAnythingButASignedBundleExits2AndChangesNothing)
{
    ASSERT_EQ(data({QStringLiteral("data"), QStringLiteral("import"), bundleFile(QStringLiteral("2099.1.1.1"))}).code, 0);
    const QByteArray installed = [this] {
        QFile file(QFileInfo(test.settingsFile()).absolutePath() + QStringLiteral("/DetectionData.bundle"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(installed.isEmpty());

    const QString newer = bundleFile(QStringLiteral("2099.2.1.1"));
    QFile unsignedCopy(files.filePath(QStringLiteral("unsigned.json")));
    QFile::copy(newer, unsignedCopy.fileName());
    QByteArray tampered = TestBundles::signedVersion(QStringLiteral("2099.3.1.1")).bundle;
    tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 0x20);
    TestBundles::Signed changed = TestBundles::signedVersion(QStringLiteral("2099.3.1.1"));
    changed.bundle = tampered;
    const QString tamperedFile = TestBundles::writeFiles(files.path(), QStringLiteral("tampered.json"), changed);
    const BundleSignature::KeyPair stranger = BundleSignature::generateKeyPair();
    const QString strangerFile = TestBundles::writeFiles(
        files.path(), QStringLiteral("stranger.json"),
        TestBundles::signedBundle(TestBundles::bundleBytes(QStringLiteral("2099.4.1.1")), stranger.secretKey));
    QFile garbage(files.filePath(QStringLiteral("garbage.json")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a bundle");
    garbage.close();

    for (const QStringList &import :
         {QStringList{unsignedCopy.fileName()}, QStringList{tamperedFile}, QStringList{strangerFile},
          QStringList{garbage.fileName(), QStringLiteral("--signature"), newer + QStringLiteral(".sig")},
          QStringList{files.filePath(QStringLiteral("missing.json"))}, QStringList{files.path()}}) {
        const CliRun run = data(QStringList{QStringLiteral("data"), QStringLiteral("import")} + import);
        EXPECT_EQ(run.code, 2) << qPrintable(import.join(' '));
        EXPECT_FALSE(run.err.isEmpty());
        EXPECT_EQ(versionInUse(), QStringLiteral("2099.1.1.1"));
    }
    QFile file(QFileInfo(test.settingsFile()).absolutePath() + QStringLiteral("/DetectionData.bundle"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), installed);

    // The shipped program trusts no test key: the same signed file is refused.
    const CliRun shipped = runCli(arguments({QStringLiteral("data"), QStringLiteral("import"), newer}));
    EXPECT_EQ(shipped.code, 2);
    EXPECT_TRUE(shipped.err.contains(QStringLiteral("not signed by a trusted key"))) << qPrintable(shipped.err);
}

TEST_F(DataCommandTest, AProcessKilledMidInstallLeavesTheOldDataInUse)
{
    ASSERT_EQ(data({QStringLiteral("data"), QStringLiteral("import"), bundleFile(QStringLiteral("2099.1.1.1"))}).code, 0);
    const QString newer = bundleFile(QStringLiteral("2099.2.1.1"));
    // Killed after the previous copy is kept, while the new file is written
    // but not yet renamed, and just before it is synced.
    for (const QString &stopAt : {QStringLiteral("renamed:1"), QStringLiteral("temporary-written:2"),
                                  QStringLiteral("temporary-created:2"), QStringLiteral("locked:1")}) {
        QProcess process;
        ASSERT_TRUE(startStopped(process, newer, stopAt)) << qPrintable(stopAt);
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished(30000);
        // A new process (the restart) still uses the old data.
        EXPECT_EQ(versionInUse(), QStringLiteral("2099.1.1.1")) << qPrintable(stopAt);
    }
    // The next install goes through, and no temporary file is left.
    EXPECT_EQ(data({QStringLiteral("data"), QStringLiteral("import"), newer}).code, 0);
    EXPECT_EQ(versionInUse(), QStringLiteral("2099.2.1.1"));
    const QStringList left = QDir(QFileInfo(test.settingsFile()).absolutePath())
                                 .entryList({QStringLiteral("DetectionData*")}, QDir::Files | QDir::System);
    EXPECT_EQ(left, (QStringList{QStringLiteral("DetectionData.bundle"), QStringLiteral("DetectionData.previous.bundle")}));
}

TEST_F(DataCommandTest, TwoProcessesInstallingAtOnceTakeTurns)
{
    const QString second = bundleFile(QStringLiteral("2099.2.1.1"));
    const QString third = bundleFile(QStringLiteral("2099.3.1.1"));
    QProcess first;
    ASSERT_TRUE(startStopped(first, second, QStringLiteral("locked:1")));
    QProcess other;
    other.setProcessEnvironment(environment());
    other.start(QStringLiteral(SWEEPLING_CLI_TESTKEY_PATH), arguments({QStringLiteral("data"), QStringLiteral("import"), third}));
    ASSERT_TRUE(other.waitForStarted());
    // The other one waits for the lock the first holds.
    EXPECT_FALSE(other.waitForFinished(1500));
    ::kill(pid_t(first.processId()), SIGCONT);
    ASSERT_TRUE(first.waitForFinished(30000));
    ASSERT_TRUE(other.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().constData();
    EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().constData();
    EXPECT_EQ(versionInUse(), QStringLiteral("2099.3.1.1"));
    EXPECT_TRUE(data({QStringLiteral("data"), QStringLiteral("show")}).out.contains(QStringLiteral("Kept for rollback: 2099.2.1.1")));
}

TEST_F(DataCommandTest, AsRootChangesOnlyAFolderRootOwns)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    const QString folder = QFileInfo(test.settingsFile()).absolutePath();
    const QString bundle = bundleFile(QStringLiteral("2099.1.1.1"));
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), AsUnprivilegedUser::kNobody, AsUnprivilegedUser::kNobody), 0);
    for (const QStringList &command : {QStringList{QStringLiteral("import"), bundle}, QStringList{QStringLiteral("update")},
                                       QStringList{QStringLiteral("rollback")}}) {
        const CliRun run = data(QStringList{QStringLiteral("data")} + command);
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.err.contains(QStringLiteral("a folder root owns"))) << qPrintable(run.err);
    }
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/DetectionData.bundle")));
    EXPECT_EQ(data({QStringLiteral("data"), QStringLiteral("show")}).code, 0);
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, 0), 0);
    EXPECT_EQ(data({QStringLiteral("data"), QStringLiteral("import"), bundle}).code, 0);
}
