#include "scan/DetectionDataStore.h"
#include "support/TestBundles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Result = DetectionDataStore::Result;

class DetectionDataStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { TestBundles::testKey(); }

    QString installedVersion()
    {
        QString error;
        const auto installed = store.installed(&error);
        return installed ? installed->bundle.dataVersion() : QString();
    }
    QString usableVersion(QString *why = nullptr)
    {
        QString ignored;
        std::optional<DetectionDataStore::Stored> holder;
        return store.usable(&holder, why ? why : &ignored)->dataVersion();
    }
    Result install(const QString &version, bool allowDowngrade = false)
    {
        const TestBundles::Signed bundle = TestBundles::signedVersion(version);
        return store.install(bundle.bundle, bundle.signature, allowDowngrade).result;
    }

    QTemporaryDir dir;
    DetectionDataStore store{dir.path() + QStringLiteral("/state")};
};

} // namespace

TEST_F(DetectionDataStoreTest, InstallsANewerSignedBundleAndKeepsThePrevious)
{
    EXPECT_EQ(usableVersion(), DataBundle::builtIn().dataVersion());
    const TestBundles::Signed bundle = TestBundles::signedVersion(QStringLiteral("2099.1.1.1"));
    const DetectionDataStore::Outcome outcome = store.install(bundle.bundle, bundle.signature, false);
    EXPECT_EQ(outcome.result, Result::Installed) << qPrintable(outcome.message);
    EXPECT_EQ(outcome.dataVersion, QStringLiteral("2099.1.1.1"));
    EXPECT_EQ(installedVersion(), QStringLiteral("2099.1.1.1"));
    EXPECT_EQ(usableVersion(), QStringLiteral("2099.1.1.1"));
    QString error;
    EXPECT_FALSE(store.previous(&error).has_value()); // nothing was installed before
    EXPECT_EQ(install(QStringLiteral("2099.1.2.1")), Result::Installed);
    const auto previous = store.previous(&error);
    ASSERT_TRUE(previous.has_value()) << qPrintable(error);
    EXPECT_EQ(previous->bundle.dataVersion(), QStringLiteral("2099.1.1.1"));
    // No temporary or lock file is left beside them.
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/state")).entryList(QDir::Files).size(), 2);
}

TEST_F(DetectionDataStoreTest, RefusesTamperedWrongKeyTruncatedAndTooNewBundles)
{
    TestBundles::Signed bundle = TestBundles::signedVersion(QStringLiteral("2099.1.1.1"));
    // One byte changed anywhere: here inside a source text.
    QByteArray tampered = bundle.bundle;
    const qsizetype at = tampered.indexOf("osquery");
    ASSERT_GT(at, 0);
    tampered[at] = 'O';
    DetectionDataStore::Outcome outcome = store.install(tampered, bundle.signature, false);
    EXPECT_EQ(outcome.result, Result::Refused);
    EXPECT_EQ(outcome.message, QStringLiteral("The detection data is not signed by a trusted key."));

    const BundleSignature::KeyPair stranger = BundleSignature::generateKeyPair();
    const TestBundles::Signed foreign = TestBundles::signedBundle(bundle.bundle, stranger.secretKey);
    EXPECT_EQ(store.install(foreign.bundle, foreign.signature, false).result, Result::Refused);

    EXPECT_EQ(store.install(bundle.bundle.left(bundle.bundle.size() - 100), bundle.signature, false).result,
              Result::Refused);
    EXPECT_EQ(store.install(bundle.bundle, QByteArray(), false).result, Result::Refused);

    // Signed by the right key, yet partial: the schema check refuses it.
    const TestBundles::Signed partial = TestBundles::signedBundle(bundle.bundle.left(bundle.bundle.size() / 2));
    outcome = store.install(partial.bundle, partial.signature, false);
    EXPECT_EQ(outcome.result, Result::Refused);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("not a JSON object"))) << qPrintable(outcome.message);

    const TestBundles::Signed tooNew =
        TestBundles::signedBundle(TestBundles::bundleBytes(QStringLiteral("2099.1.1.1"), QStringLiteral("99.0")));
    outcome = store.install(tooNew.bundle, tooNew.signature, false);
    EXPECT_EQ(outcome.result, Result::Refused);
    EXPECT_EQ(outcome.message, QStringLiteral("Detection data 2099.1.1.1 needs Sweepling 99.0 or later."));

    EXPECT_FALSE(QFile::exists(store.bundleFile()));
    EXPECT_EQ(usableVersion(), DataBundle::builtIn().dataVersion());
}

TEST_F(DetectionDataStoreTest, RefusesADowngradeUnlessAllowedAndNeverBelowTheBuiltInData)
{
    ASSERT_EQ(install(QStringLiteral("2099.2.1.1")), Result::Installed);
    EXPECT_EQ(install(QStringLiteral("2099.2.1.1")), Result::NotNewer); // equal
    EXPECT_EQ(install(QStringLiteral("2099.1.1.1")), Result::NotNewer);
    EXPECT_EQ(installedVersion(), QStringLiteral("2099.2.1.1"));
    EXPECT_EQ(install(QStringLiteral("2099.1.1.1"), true), Result::Installed);
    EXPECT_EQ(installedVersion(), QStringLiteral("2099.1.1.1"));
    // The built-in data is the floor, flag or not.
    const TestBundles::Signed old = TestBundles::signedVersion(QStringLiteral("2001.1.1.1"));
    const DetectionDataStore::Outcome outcome = store.install(old.bundle, old.signature, true);
    EXPECT_EQ(outcome.result, Result::NotNewer);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("older than the built-in"))) << qPrintable(outcome.message);
    EXPECT_EQ(installedVersion(), QStringLiteral("2099.1.1.1"));
}

TEST_F(DetectionDataStoreTest, RollsBackOnceToTheKeptBundle)
{
    EXPECT_EQ(store.rollback().result, Result::Refused);
    ASSERT_EQ(install(QStringLiteral("2099.1.1.1")), Result::Installed);
    ASSERT_EQ(install(QStringLiteral("2099.2.1.1")), Result::Installed);
    const DetectionDataStore::Outcome outcome = store.rollback();
    EXPECT_EQ(outcome.result, Result::Installed) << qPrintable(outcome.message);
    EXPECT_EQ(outcome.dataVersion, QStringLiteral("2099.1.1.1"));
    EXPECT_EQ(installedVersion(), QStringLiteral("2099.1.1.1"));
    EXPECT_FALSE(QFile::exists(store.previousFile()));
    const DetectionDataStore::Outcome again = store.rollback();
    EXPECT_EQ(again.result, Result::Refused);
    EXPECT_EQ(again.message, QStringLiteral("No previous detection data is kept."));
    EXPECT_EQ(installedVersion(), QStringLiteral("2099.1.1.1"));
}

TEST_F(DetectionDataStoreTest, AnInstalledFileChangedOnDiskIsNotUsed)
{
    ASSERT_EQ(install(QStringLiteral("2099.1.1.1")), Result::Installed);
    QFile file(store.bundleFile());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    bytes.replace("osquery", "OSQUERY");
    file.seek(0);
    file.write(bytes);
    file.close();
    QString why;
    EXPECT_EQ(usableVersion(&why), DataBundle::builtIn().dataVersion());
    EXPECT_EQ(why, QStringLiteral("The detection data is not signed by a trusted key."));
    // A newer valid bundle still installs over it.
    EXPECT_EQ(install(QStringLiteral("2099.1.2.1")), Result::Installed);
}

TEST_F(DetectionDataStoreTest, AHugeInstalledFileIsRefusedByItsSizeBeforeItIsRead)
{
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/state")));
    // 1 GB announced by a sparse file: reading it would take a gigabyte.
    QFile file(store.bundleFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(1024LL * 1024 * 1024));
    file.close();
    QString why;
    EXPECT_EQ(usableVersion(&why), DataBundle::builtIn().dataVersion());
    EXPECT_TRUE(why.contains(QStringLiteral("1073741824"))) << qPrintable(why);
    EXPECT_EQ(install(QStringLiteral("2099.1.1.1")), Result::Installed);
    EXPECT_EQ(installedVersion(), QStringLiteral("2099.1.1.1"));
}
