#include "core/PreferenceKeys.h"
#include "core/Preferences.h"
#include "platform/UserDefaults.h"
#include "reports/ReportListStore.h"
#include "support/MacVolumeBuilder.h"
#include "support/TestPlatform.h"
#include "CliRunner.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// The quarantine and allow-list commands over a real scan and removal.
namespace {

class QuarantineCommandTest : public ::testing::Test
{
protected:
    QuarantineCommandTest()
        : mac(test.volume())
    {
        mac.dir(QStringLiteral("~/Library"));
        payload = mac.file(QStringLiteral("~/Downloads/box/MacKeeper/payload"), "adware payload");
        item = QFileInfo(payload).absolutePath();
    }

    CliRun run(const QStringList &arguments) const { return runCli(test, arguments); }

    // A Custom Scan of the box: the report id (empty when nothing was found).
    QString scan()
    {
        const CliRun scanned = run({QStringLiteral("scan"), QStringLiteral("custom"), mac.host(QStringLiteral("~/Downloads")),
                                    QStringLiteral("--json")});
        const QJsonObject report = QJsonDocument::fromJson(scanned.out.toUtf8()).object();
        return report.value(QStringLiteral("reportId")).toString();
    }

    // The number of threats a Custom Scan of the box finds.
    qint64 found()
    {
        const CliRun scanned = run({QStringLiteral("scan"), QStringLiteral("custom"), mac.host(QStringLiteral("~/Downloads")),
                                    QStringLiteral("--json")});
        return QJsonDocument::fromJson(scanned.out.toUtf8()).object().value(QStringLiteral("adwareCount")).toInteger(-1);
    }

    QJsonArray list()
    {
        const CliRun listed = run({QStringLiteral("quarantine"), QStringLiteral("list"), QStringLiteral("--json")});
        EXPECT_EQ(listed.code, 0) << listed.err.toStdString();
        return QJsonDocument::fromJson(listed.out.toUtf8()).array();
    }

    TestPlatform test;
    MacVolumeBuilder mac;
    QString payload;
    QString item;
};

} // namespace

TEST_F(QuarantineCommandTest, RemoveTakesIntoTheQuarantineAndRestorePutsBack)
{
    ASSERT_EQ(found(), 1);
    const QString reportId = scan();
    ASSERT_FALSE(reportId.isEmpty());
    const CliRun removed = run({QStringLiteral("remove"), reportId, QStringLiteral("--all")});
    ASSERT_EQ(removed.code, 0) << removed.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(payload));

    const QJsonArray entries = list();
    ASSERT_EQ(entries.size(), 1);
    const QJsonObject entry = entries[0].toObject();
    for (const char *key : {"id", "originalPath", "date", "reportId", "name", "family", "size", "kind"})
        EXPECT_TRUE(entry.contains(QLatin1String(key))) << key;
    EXPECT_EQ(entry.value(QStringLiteral("originalPath")).toString(), item);
    EXPECT_EQ(entry.value(QStringLiteral("reportId")).toString(), reportId);
    EXPECT_EQ(entry.value(QStringLiteral("kind")).toString(), QStringLiteral("folder"));
    EXPECT_EQ(entry.value(QStringLiteral("size")).toInteger(), 14);

    const QString id = entry.value(QStringLiteral("id")).toString();
    const CliRun restored = run({QStringLiteral("quarantine"), QStringLiteral("restore"), id});
    ASSERT_EQ(restored.code, 0) << restored.err.toStdString();
    EXPECT_TRUE(restored.out.contains(item));
    QFile file(payload);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("adware payload"));
    EXPECT_TRUE(list().isEmpty());

    // The report's record shows the threat as present again.
    UserDefaults defaults(test.settingsFile());
    ReportListStore store(defaults);
    bool found = false;
    for (const ReportPtr &report : store.load(PreferenceKeys::kSaveReport)) {
        for (const AdwarePtr &adware : report->reportId() == reportId ? report->adwareList() : QList<AdwarePtr>()) {
            found = true;
            EXPECT_FALSE(adware->isDeleted());
        }
    }
    EXPECT_TRUE(found);

    EXPECT_EQ(run({QStringLiteral("quarantine"), QStringLiteral("restore"), id}).code, 2);
}

TEST_F(QuarantineCommandTest, RestoreRefusesToOverwriteWithExitTwoAndRestoresBesideWhenAsked)
{
    const QString reportId = scan();
    ASSERT_EQ(run({QStringLiteral("remove"), reportId, QStringLiteral("--all")}).code, 0);
    const QString id = list()[0].toObject().value(QStringLiteral("id")).toString();
    mac.file(QStringLiteral("~/Downloads/box/MacKeeper/mine"), "the user's own");

    const CliRun refused = run({QStringLiteral("quarantine"), QStringLiteral("restore"), id});
    EXPECT_EQ(refused.code, 2);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--beside"))) << refused.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(item + QStringLiteral("/mine")));

    const CliRun beside = run({QStringLiteral("quarantine"), QStringLiteral("restore"), id, QStringLiteral("--beside")});
    ASSERT_EQ(beside.code, 0) << beside.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(item + QStringLiteral(" (restored)/payload")));
    EXPECT_TRUE(QFileInfo::exists(item + QStringLiteral("/mine")));
}

TEST_F(QuarantineCommandTest, DeleteAndPurgeEmptyTheQuarantine)
{
    ASSERT_EQ(run({QStringLiteral("remove"), scan(), QStringLiteral("--all")}).code, 0);
    const QString id = list()[0].toObject().value(QStringLiteral("id")).toString();
    EXPECT_EQ(run({QStringLiteral("quarantine"), QStringLiteral("delete"), id}).code, 0);
    EXPECT_EQ(run({QStringLiteral("quarantine"), QStringLiteral("delete"), id}).code, 2);
    EXPECT_TRUE(list().isEmpty());

    payload = mac.file(QStringLiteral("~/Downloads/box/MacKeeper/payload"), "again");
    ASSERT_EQ(run({QStringLiteral("remove"), scan(), QStringLiteral("--all")}).code, 0);
    EXPECT_EQ(run({QStringLiteral("quarantine"), QStringLiteral("purge")}).out, QStringLiteral("Purged 0 items\n"));
    EXPECT_EQ(run({QStringLiteral("quarantine"), QStringLiteral("purge"), QStringLiteral("--older-than"), QStringLiteral("0")}).out,
              QStringLiteral("Purged 1 item\n"));
    EXPECT_EQ(run({QStringLiteral("quarantine"), QStringLiteral("purge"), QStringLiteral("--older-than"), QStringLiteral("x")}).code, 2);
}

TEST_F(QuarantineCommandTest, AnItemTooLargeForTheQuarantineFailsUnlessDeleteLargeIsGiven)
{
    {
        UserDefaults defaults(test.settingsFile());
        Preferences(defaults).setValue(Preferences::Key::kQuarantineItemLimit, qint64(4));
    }
    const QString reportId = scan();
    const CliRun refused = run({QStringLiteral("remove"), reportId, QStringLiteral("--all")});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.out.startsWith(QStringLiteral("Failed"))) << refused.out.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("too large for the quarantine"))) << refused.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(payload));

    const CliRun deleted = run({QStringLiteral("remove"), reportId, QStringLiteral("--all"), QStringLiteral("--delete-large")});
    EXPECT_EQ(deleted.code, 0) << deleted.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(payload));
    EXPECT_TRUE(list().isEmpty());
}

TEST_F(QuarantineCommandTest, AnAllowedItemIsNotReportedUntilItChanges)
{
    const CliRun added = run({QStringLiteral("allow"), QStringLiteral("add"), item});
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
    EXPECT_EQ(found(), 0);

    const CliRun listed = run({QStringLiteral("allow"), QStringLiteral("list"), QStringLiteral("--json")});
    const QJsonArray entries = QJsonDocument::fromJson(listed.out.toUtf8()).array();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].toObject().value(QStringLiteral("path")).toString(), item);
    EXPECT_EQ(entries[0].toObject().value(QStringLiteral("hash")).toString().size(), 64);

    mac.file(QStringLiteral("~/Downloads/box/MacKeeper/payload"), "changed payload");
    EXPECT_EQ(found(), 1);

    EXPECT_EQ(run({QStringLiteral("allow"), QStringLiteral("remove"), item}).code, 0);
    EXPECT_EQ(run({QStringLiteral("allow"), QStringLiteral("remove"), item}).code, 2);
    EXPECT_EQ(run({QStringLiteral("allow"), QStringLiteral("add"), mac.host(QStringLiteral("~/Nothing"))}).code, 2);
}
