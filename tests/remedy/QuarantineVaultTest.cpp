#include "remedy/QuarantineIndex.h"
#include "remedy/VaultFixture.h"

#include <QFile>
#include <QSet>

#include <csignal>
#include <sys/wait.h>

namespace {

QByteArray xattrOf(const QString &path)
{
    char value[64] = {};
    const ssize_t got = ::getxattr(FileName::encode(path).constData(), "user.com.apple.quarantine", value, sizeof value);
    return got < 0 ? QByteArray() : QByteArray(value, int(got));
}

qint64 mtimeOf(const QString &path)
{
    struct stat info;
    return ::lstat(FileName::encode(path).constData(), &info) == 0 ? qint64(info.st_mtim.tv_sec) : -1;
}

// Takes the bundle into the vault and puts it back; it comes back exactly as
// it was: the same tree of names, modes, link targets and contents, the
// times and the extended attribute of its files.
void takeAndRestoreBundle(VaultFixture &fixture)
{
    const QString app = fixture.bundle(QStringLiteral("/Applications/Genieo.app"));
    const QString secret = app + QStringLiteral("/Contents/Resources/secret.db");
    const QByteArray before = VaultFixture::hashOf(app);
    const QByteArray attribute = xattrOf(secret);
    ASSERT_FALSE(before.isEmpty());

    const QuarantineVault::Taken taken = fixture.take(app);
    ASSERT_EQ(taken.outcome.result, ItemRemover::Result::Removed) << taken.outcome.reason.toStdString();
    EXPECT_FALSE(VaultFixture::exists(app));
    const std::optional<QuarantineEntry> entry = fixture.vault().entry(taken.id);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isStored());
    EXPECT_EQ(entry->kind, QStringLiteral("bundle"));
    EXPECT_EQ(entry->hash.toLatin1(), before);
    EXPECT_EQ(entry->originalPath, app);
    EXPECT_EQ(fixture.vault().statusOf(QStringLiteral("R1"), app), QuarantineVault::quarantinedText());

    const QuarantineVault::Restored restored = fixture.vault().restore(taken.id, false);
    ASSERT_EQ(restored.result, QuarantineVault::Restore::Restored) << restored.message.toStdString();
    EXPECT_EQ(restored.path, app);
    EXPECT_EQ(VaultFixture::hashOf(app), before);
    EXPECT_EQ(xattrOf(secret), attribute);
    EXPECT_EQ(mtimeOf(secret), 1000000000);
    EXPECT_TRUE(fixture.vault().entries().isEmpty());
    EXPECT_TRUE(fixture.vault().statusOf(QStringLiteral("R1"), app).isEmpty());
}

} // namespace

TEST(QuarantineVaultTest, BundleWithLinksAndModesComesBackByteIdenticalWithinOneFileSystem)
{
    VaultFixture fixture;
    takeAndRestoreBundle(fixture);
}

TEST(QuarantineVaultTest, BundleIsCopiedBetweenFileSystemsAndComesBackByteIdentical)
{
    VaultFixture fixture(true);
    SKIP_UNLESS_MOUNTED(fixture);
    takeAndRestoreBundle(fixture);
}

TEST(QuarantineVaultTest, RestoreNeverOverwritesAndRestoresBesideWhenAsked)
{
    VaultFixture fixture;
    const QString app = fixture.bundle(QStringLiteral("/Applications/Genieo.app"));
    const QByteArray before = VaultFixture::hashOf(app);
    const QString id = fixture.take(app).id;
    const QString mine = fixture.mac().file(QStringLiteral("/Applications/Genieo.app"), "the user's own file");

    const QuarantineVault::Restored refused = fixture.vault().restore(id, false);
    EXPECT_EQ(refused.result, QuarantineVault::Restore::Exists);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("--beside")));
    QFile file(mine);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the user's own file"));
    EXPECT_TRUE(fixture.vault().entry(id)->isStored());

    const QuarantineVault::Restored beside = fixture.vault().restore(id, true);
    ASSERT_EQ(beside.result, QuarantineVault::Restore::Restored);
    EXPECT_EQ(beside.path, fixture.root() + QStringLiteral("/Applications/Genieo (restored).app"));
    EXPECT_EQ(VaultFixture::hashOf(beside.path), before);
}

TEST(QuarantineVaultTest, RestoreMakesMissingFoldersAgainWithTheirModes)
{
    VaultFixture fixture;
    const QString item = fixture.mac().file(QStringLiteral("/Library/Application Support/Genieo/Data/helper"), "helper");
    const QString folder = fixture.root() + QStringLiteral("/Library/Application Support/Genieo");
    ::chmod(FileName::encode(folder).constData(), 0710);
    const QString id = fixture.take(item).id;
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(QDir(folder).removeRecursively());

    const QuarantineVault::Restored restored = fixture.vault().restore(id, false);
    ASSERT_EQ(restored.result, QuarantineVault::Restore::Restored) << restored.message.toStdString();
    EXPECT_TRUE(restored.message.contains(QStringLiteral("/Library/Application Support/Genieo (mode 0710)")));
    struct stat info;
    ASSERT_EQ(::stat(FileName::encode(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0710u);
    EXPECT_TRUE(VaultFixture::exists(item));
}

TEST(QuarantineVaultTest, RestoreRefusesALinkPlantedWhereAFolderWas)
{
    VaultFixture fixture;
    const QString item = fixture.mac().file(QStringLiteral("/Library/Application Support/Genieo/helper"), "helper");
    const QString id = fixture.take(item).id;
    const QString folder = fixture.root() + QStringLiteral("/Library/Application Support/Genieo");
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder));

    EXPECT_EQ(fixture.vault().restore(id, false).result, QuarantineVault::Restore::Failed);
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    EXPECT_TRUE(fixture.vault().entry(id)->isStored());
}

TEST(QuarantineVaultTest, ProtectedFoldersAndOtherUsersAreRefusedAsRemovalRefusesThem)
{
    VaultFixture fixture;
    fixture.mac().file(QStringLiteral("/Applications/Safari.app/x"));
    const QuarantineVault::Taken taken = fixture.take(fixture.root() + QStringLiteral("/Applications"));
    EXPECT_EQ(taken.outcome.result, ItemRemover::Result::NotRemoved);
    EXPECT_TRUE(VaultFixture::exists(fixture.root() + QStringLiteral("/Applications/Safari.app/x")));
    EXPECT_TRUE(taken.id.isEmpty());
    EXPECT_TRUE(fixture.vault().entries().isEmpty());
}

TEST(QuarantineVaultTest, AVaultFolderReplacedByALinkIsRefusedAndNothingIsWrittenThrough)
{
    VaultFixture fixture;
    const QString item = fixture.mac().file(QStringLiteral("/Library/LaunchAgents/com.genieo.plist"));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), fixture.vaultFolder()));

    const QuarantineVault::Taken taken = fixture.take(item);
    EXPECT_EQ(taken.outcome.result, ItemRemover::Result::NotRemoved);
    EXPECT_TRUE(taken.outcome.reason.contains(QStringLiteral("link")));
    EXPECT_TRUE(VaultFixture::exists(item));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());

    // The items folder inside a real vault folder, swapped likewise.
    ASSERT_TRUE(QFile::remove(fixture.vaultFolder()));
    ASSERT_TRUE(QDir().mkpath(fixture.vaultFolder()));
    ASSERT_TRUE(QFile::link(elsewhere.path(), fixture.vaultFolder() + QStringLiteral("/items")));
    QuarantineVault again(fixture.vaultFolder());
    EXPECT_EQ(again.take(fixture.remover(), item, std::nullopt, {}).outcome.result, ItemRemover::Result::NotRemoved);
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST(QuarantineVaultTest, AnItemAboveTheLimitStaysUnlessTheUserAgreesToDeleteIt)
{
    VaultFixture fixture;
    const QString big = fixture.mac().file(QStringLiteral("/Applications/Big.app/Contents/MacOS/Big"), QByteArray(5000, 'b'));
    const QString app = fixture.root() + QStringLiteral("/Applications/Big.app");
    fixture.vault().setItemLimit(4096);

    const QuarantineVault::Taken refused = fixture.take(app);
    EXPECT_EQ(refused.outcome.result, ItemRemover::Result::NotRemoved);
    EXPECT_EQ(refused.outcome.reason, QuarantineVault::tooLargeText());
    EXPECT_TRUE(VaultFixture::exists(big));

    fixture.vault().setDeleteLarge(true);
    const QuarantineVault::Taken deleted = fixture.take(app);
    EXPECT_EQ(deleted.outcome.result, ItemRemover::Result::Removed);
    EXPECT_TRUE(deleted.deleted);
    EXPECT_FALSE(VaultFixture::exists(app));
    EXPECT_EQ(fixture.vault().statusOf(QStringLiteral("R1"), app), QuarantineVault::deletedText());
}

TEST(QuarantineVaultTest, AFullVaultFileSystemLeavesTheItemInPlaceAndTheVaultClean)
{
    VaultFixture fixture(true, 256 << 10);
    SKIP_UNLESS_MOUNTED(fixture);
    const QString big = fixture.mac().file(QStringLiteral("/Applications/Big.app/Contents/MacOS/Big"), QByteArray(2 << 20, 'b'));
    const QString app = fixture.root() + QStringLiteral("/Applications/Big.app");
    const QByteArray before = VaultFixture::hashOf(app);

    const QuarantineVault::Taken taken = fixture.take(app);
    EXPECT_EQ(taken.outcome.result, ItemRemover::Result::NotRemoved);
    EXPECT_TRUE(taken.outcome.reason.contains(QStringLiteral("No space left")));
    EXPECT_EQ(VaultFixture::hashOf(app), before);
    EXPECT_TRUE(fixture.vault().entries().isEmpty());
    EXPECT_TRUE(QDir(fixture.vaultFolder() + QStringLiteral("/items")).isEmpty());
}

TEST(QuarantineVaultTest, ADamagedIndexIsKeptAsideAndRebuiltFromTheItemsRecords)
{
    VaultFixture fixture;
    const QString first = fixture.take(fixture.mac().file(QStringLiteral("/Library/LaunchAgents/a.plist"))).id;
    const QString second = fixture.take(fixture.mac().file(QStringLiteral("/Library/LaunchAgents/b.plist"))).id;
    QFile index(fixture.vaultFolder() + QStringLiteral("/index.json"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[{\"id\": \"x\", \"state\": \"stor");
    index.close();

    QuarantineVault reopened(fixture.vaultFolder());
    const QList<QuarantineEntry> entries = reopened.entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(QSet<QString>({entries[0].id, entries[1].id}), QSet<QString>({first, second}));
    EXPECT_TRUE(reopened.notice().contains(QStringLiteral("damaged")));
    EXPECT_EQ(QDir(fixture.vaultFolder()).entryList({QStringLiteral("index.json.damaged-*")}).size(), 1);
}

TEST(QuarantineVaultTest, DeleteAndPurgeByAgeAndBySizeKeepARecordOfWhatWasDeleted)
{
    VaultFixture fixture;
    QStringList ids;
    for (int i = 0; i < 4; ++i)
        ids << fixture.take(fixture.mac().file(QStringLiteral("/Library/LaunchAgents/%1.plist").arg(i), QByteArray(1000, 'x'))).id;
    ASSERT_TRUE(fixture.vault().remove(ids[0]));
    EXPECT_FALSE(fixture.vault().remove(ids[0]));
    EXPECT_EQ(fixture.vault().purge(30), 0);
    EXPECT_EQ(fixture.vault().purge(std::nullopt, 2000), 1);  // the oldest of three goes
    EXPECT_EQ(fixture.vault().purge(0), 2);                    // everything is older than today
    for (const QuarantineEntry &entry : fixture.vault().entries())
        EXPECT_EQ(entry.state, QuarantineEntry::State::Deleted) << entry.id.toStdString();
    EXPECT_TRUE(QDir(fixture.vaultFolder() + QStringLiteral("/items/") + ids[1]).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot) == QStringList{QStringLiteral("meta.json")});
}

TEST(QuarantineVaultTest, AChangedFileKeepsItsPreviousContentUntilItChangesAgain)
{
    VaultFixture fixture;
    const QString crontab = fixture.mac().file(QStringLiteral("/private/var/at/tabs/tester"), "* * * * * /tmp/evil\n0 1 * * * backup\n");
    const std::optional<QString> id = fixture.vault().keepPrevious(fixture.root(), crontab, {});
    ASSERT_TRUE(id);
    fixture.mac().file(QStringLiteral("/private/var/at/tabs/tester"), "0 1 * * * backup\n");
    fixture.vault().sealChange(*id, true);

    ASSERT_EQ(fixture.vault().restore(*id, false).result, QuarantineVault::Restore::Restored);
    QFile file(crontab);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("* * * * * /tmp/evil\n0 1 * * * backup\n"));

    // Changed again by the user since: the old content does not go over it.
    const std::optional<QString> second = fixture.vault().keepPrevious(fixture.root(), crontab, {});
    fixture.mac().file(QStringLiteral("/private/var/at/tabs/tester"), "0 1 * * * backup\n");
    fixture.vault().sealChange(*second, true);
    fixture.mac().file(QStringLiteral("/private/var/at/tabs/tester"), "0 2 * * * mine\n");
    EXPECT_EQ(fixture.vault().restore(*second, false).result, QuarantineVault::Restore::Exists);
}

TEST(QuarantineVaultTest, AMountPointIsRefusedAsRemovalRefusesIt)
{
    VaultFixture fixture;
    const QString mounted = fixture.mac().dir(QStringLiteral("/Library/Application Support/Genieo"));
    if (::mount("tmpfs", FileName::encode(mounted).constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "tmpfs could not be mounted here; the mount-point refusal is not tested";
    fixture.mac().file(QStringLiteral("/Library/Application Support/Genieo/inside"), "on the mounted file system");

    const QuarantineVault::Taken taken = fixture.take(mounted);
    EXPECT_EQ(taken.outcome.result, ItemRemover::Result::NotRemoved);
    EXPECT_TRUE(taken.outcome.reason.contains(QStringLiteral("mount point")));
    EXPECT_TRUE(VaultFixture::exists(mounted + QStringLiteral("/inside")));
    ::umount2(FileName::encode(mounted).constData(), MNT_DETACH);
}
