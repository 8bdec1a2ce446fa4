#include "scan/DetectionDataStore.h"
#include "services/DataUpdateCheck.h"
#include "support/TestBundles.h"
#include "support/TestHttpServer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using TestServer = TestHttpServer;

class DataUpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override { TestBundles::testKey(); }

    void publish(const QString &version, const TestBundles::Signed &bundle, qint64 announcedSize = -1)
    {
        const QJsonObject manifest{{"dataVersion", version},
                                   {"bundle", "bundle.json"},
                                   {"signature", "/data/bundle.json.sig"},
                                   {"size", announcedSize >= 0 ? announcedSize : qint64(bundle.bundle.size())}};
        server.answers.insert(QStringLiteral("/data/manifest.json"), {200, QJsonDocument(manifest).toJson()});
        server.answers.insert(QStringLiteral("/data/bundle.json"), {200, bundle.bundle});
        server.answers.insert(QStringLiteral("/data/bundle.json.sig"), {200, bundle.signature});
    }

    DataUpdateCheck::Outcome check(int timeoutMs = 30000)
    {
        DataUpdateCheck update(state.path());
        update.setUpdateUrl(server.url(QStringLiteral("/data/manifest.json")));
        update.setTimeoutMs(timeoutMs);
        QSignalSpy finished(&update, &DataUpdateCheck::finished);
        update.start();
        EXPECT_TRUE(update.isRunning());
        EXPECT_TRUE(finished.wait(60000));
        EXPECT_EQ(finished.size(), 1);
        return update.outcome();
    }

    QString installedVersion()
    {
        QString error;
        const auto installed = DetectionDataStore(state.path()).installed(&error);
        return installed ? installed->bundle.dataVersion() : QString();
    }

    QTemporaryDir state;
    TestServer server;
};

} // namespace

TEST_F(DataUpdateCheckTest, InstallsANewerBundleThenFindsNothingNewer)
{
    publish(QStringLiteral("2099.1.1.1"), TestBundles::signedVersion(QStringLiteral("2099.1.1.1")));
    DataUpdateCheck::Outcome outcome = check();
    EXPECT_EQ(outcome.kind, DataUpdateCheck::Kind::Installed) << qPrintable(outcome.message);
    EXPECT_EQ(outcome.dataVersion, QStringLiteral("2099.1.1.1"));
    EXPECT_EQ(installedVersion(), QStringLiteral("2099.1.1.1"));

    server.requested.clear();
    outcome = check();
    EXPECT_EQ(outcome.kind, DataUpdateCheck::Kind::NoUpdate);
    EXPECT_EQ(outcome.message, QStringLiteral("Detection data 2099.1.1.1."));
    // Only the manifest was fetched.
    EXPECT_EQ(server.requested, QStringList{QStringLiteral("/data/manifest.json")});
}

TEST_F(DataUpdateCheckTest, ServerErrorsAndSilenceAreFailuresThatChangeNothing)
{
    server.answers.insert(QStringLiteral("/data/manifest.json"), {500, "broken"});
    DataUpdateCheck::Outcome outcome = check();
    EXPECT_EQ(outcome.kind, DataUpdateCheck::Kind::Failed);
    EXPECT_EQ(outcome.message, QStringLiteral("The update server answered with an error (HTTP 500)."));

    server.answers.insert(QStringLiteral("/data/manifest.json"), {200, {}, -1, true});
    outcome = check(300);
    EXPECT_EQ(outcome.kind, DataUpdateCheck::Kind::Failed);
    EXPECT_EQ(outcome.message, QStringLiteral("The update server did not answer in time."));

    server.answers.insert(QStringLiteral("/data/manifest.json"), {200, "{\"dataVersion\": 7}"});
    EXPECT_EQ(check().message, QStringLiteral("The update server sent a manifest that cannot be read."));

    DataUpdateCheck offline(state.path());
    offline.setUpdateUrl(QUrl(QStringLiteral("http://127.0.0.1:1/manifest.json")));
    QSignalSpy finished(&offline, &DataUpdateCheck::finished);
    offline.start();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(offline.outcome().message.startsWith(QStringLiteral("The update server cannot be reached")))
        << qPrintable(offline.outcome().message);
    EXPECT_TRUE(installedVersion().isEmpty());
}

TEST_F(DataUpdateCheckTest, RefusesATruncatedOrBadlySignedDownload)
{
    const TestBundles::Signed bundle = TestBundles::signedVersion(QStringLiteral("2099.1.1.1"));
    publish(QStringLiteral("2099.1.1.1"), bundle);
    server.answers.insert(QStringLiteral("/data/bundle.json"),
                          {200, bundle.bundle.left(bundle.bundle.size() / 2), bundle.bundle.size(), false, true});
    DataUpdateCheck::Outcome outcome = check();
    EXPECT_EQ(outcome.kind, DataUpdateCheck::Kind::Failed);
    EXPECT_TRUE(installedVersion().isEmpty());

    const BundleSignature::KeyPair stranger = BundleSignature::generateKeyPair();
    publish(QStringLiteral("2099.1.1.1"), TestBundles::signedBundle(bundle.bundle, stranger.secretKey));
    outcome = check();
    EXPECT_EQ(outcome.kind, DataUpdateCheck::Kind::Failed);
    EXPECT_EQ(outcome.message, QStringLiteral("The detection data is not signed by a trusted key."));
    EXPECT_TRUE(installedVersion().isEmpty());
}

TEST_F(DataUpdateCheckTest, RefusesAGigabyteBundleByItsAnnouncedSize)
{
    const TestBundles::Signed bundle = TestBundles::signedVersion(QStringLiteral("2099.1.1.1"));
    // Announced in the manifest: the bundle is never requested.
    publish(QStringLiteral("2099.1.1.1"), bundle, 1024LL * 1024 * 1024);
    DataUpdateCheck::Outcome outcome = check();
    EXPECT_EQ(outcome.kind, DataUpdateCheck::Kind::Failed);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("1073741824 bytes"))) << qPrintable(outcome.message);
    EXPECT_FALSE(server.requested.contains(QStringLiteral("/data/bundle.json")));

    // Announced by the server only: refused at the headers, the body never read.
    publish(QStringLiteral("2099.1.1.1"), bundle);
    server.answers.insert(QStringLiteral("/data/bundle.json"), {200, "{", 1024LL * 1024 * 1024});
    outcome = check();
    EXPECT_EQ(outcome.kind, DataUpdateCheck::Kind::Failed);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("more than the"))) << qPrintable(outcome.message);
    EXPECT_TRUE(installedVersion().isEmpty());
}
