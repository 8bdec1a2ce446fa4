/*
 * Tests for the report database and the report list store, run against real files under a
 * temporary folder. The fixture derives the database path from a settings file in that folder. Its
 * store helper saves through a fresh ReportListStore, while storedIds reads back through a
 * separate ReportDatabase. Each test builds its own store objects, so what one object wrote is
 * always checked by a second one reading from disk. Tests that need root skip unless the effective
 * user is root, and tmpfs tests skip when the mount fails.
 */
#include "core/PreferenceKeys.h"
#include "platform/FileName.h"
#include "platform/UserDefaults.h"
#include "reports/ReportDatabase.h"
#include "reports/ReportListStore.h"
#include "scan/ReportArchive.h"
#include "support/HostileFiles.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// The report database on its own: what a list read holds, what is kept of
// each record, and the file rules against damaged, planted, full, read-only
// and other users' files.
namespace {

using PreferenceKeys::kSaveReport;

// Yields an empty array when the file cannot be opened, so a missing file and an empty file look
// the same to callers.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates first, and is true only if the open succeeds and every byte is written in one call.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Uses lstat so a planted link is described itself, not its target; the zeroed struct means a
// failed call yields zero fields, since the return value is ignored.
struct stat statOf(const QString &path)
{
    struct stat st{};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Keeps list order, so comparing two id lists also checks order.
QStringList idsOf(const QList<ReportPtr> &reports)
{
    QStringList ids;
    for (const ReportPtr &report : reports)
        ids.append(report->reportId());
    return ids;
}

// Builds a report with `threats` entries named item0, item1 and so on, each with a file URL under
// /nowhere; report(2) gives item0 and item1, and report(0) an empty list. The scan date is set a
// minute before now.
ReportPtr report(int threats = 0, const QString &type = QStringLiteral("Quick Scan"))
{
    QList<AdwarePtr> list;
    for (int i = 0; i < threats; ++i)
        list.append(Adware::AdwareWithName(QStringLiteral("item%1").arg(i), true, QStringLiteral("Adware"), 10,
                                           QUrl::fromLocalFile(QStringLiteral("/nowhere/item%1").arg(i)),
                                           QStringLiteral("High Risk")));
    return AdwareScanReport::ScanReportWithAdwareList(list, QDateTime::currentDateTime().addSecs(-60),
                                                      QStringLiteral(" 5 seconds"), type);
}

// Every test gets a fresh temporary folder, removed with the fixture, so no database is shared
// between tests.
class ReportDatabaseTest : public ::testing::Test
{
protected:
    QString settings() const { return dir.filePath(QStringLiteral("settings.ini")); }
    // The database name is always derived from the settings path, so the store and a direct reader
    // open the same file.
    QString database() const { return ReportDatabase::fileNameForSettings(settings()); }

    // Stores the reports through a store of its own, front first.
    bool store(const QList<ReportPtr> &reports)
    {
        UserDefaults defaults(settings());
        ReportListStore store(defaults);
        // Prepends to what is already stored: with [a] stored, store({x}) saves [x, a]. It returns
        // false when save yields no value.
        QList<ReportPtr> list = store.load(kSaveReport);
        list = reports + list;
        return store.save(list, kSaveReport).has_value();
    }
    QStringList storedIds() const
    {
        // Reads through its own database object, bypassing any store; a failed read becomes an
        // empty list through value_or.
        auto reader = std::make_shared<ReportDatabase>(database());
        return idsOf(reader->summaries(kSaveReport).value_or(QList<ReportPtr>()));
    }

    QTemporaryDir dir;
};

// A small tmpfs mounted for one test.
class ScratchMount
{
public:
    // Mounting needs privileges, so m_mounted stays false on failure and the caller skips the
    // test; options such as "size=512k" cap the file system's size.
    ScratchMount(const QString &path, const char *options)
        : m_path(QFile::encodeName(path))
    {
        QDir().mkpath(path);
        m_mounted = ::mount("tmpfs", m_path.constData(), "tmpfs", 0, options) == 0;
    }
    ~ScratchMount()
    {
        // A lazy detach lets the unmount succeed even while a store still holds files open inside.
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    // Remounts in place as read-only, so the files already written stay readable.
    bool remountReadOnly() { return ::mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    QByteArray m_path;
    bool m_mounted = false;
};

} // namespace

// A list read gives summaries whose records load only when first asked for, and loading them must
// reproduce the report whole.
TEST_F(ReportDatabaseTest, AListReadHoldsSummariesAndEachRecordRoundTripsWhenOpened)
{
    const ReportPtr withThreats = report(2);
    AdwarePtr detailed = withThreats->adwareList().first();
    ThreatDetails details;
    details.reason = QStringLiteral("opens at login");
    details.browser = QStringLiteral("Chrome");
    details.profile = QStringLiteral("Default");
    detailed->setDetails(details);
    withThreats->setVolume(FileName::decode(QByteArray("/Volumes/Mac\xff HD")));
    withThreats->setDataVersion(QStringLiteral("2026.12.13.1"));
    const ReportPtr empty = report(0, QStringLiteral("Full System Scan"));
    ASSERT_TRUE(store({withThreats, empty}));

    auto reader = std::make_shared<ReportDatabase>(database());
    const auto list = reader->summaries(kSaveReport);
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(idsOf(*list), idsOf({withThreats, empty}));
    const ReportPtr first = list->first();
    // The summary has counts and flags but no records yet.
    EXPECT_FALSE(first->hasRecords());
    EXPECT_EQ(first->adwareCount(), 2u);
    EXPECT_TRUE(first->isRed());
    // Compared in milliseconds, the precision the check relies on.
    EXPECT_EQ(first->scanDate().toMSecsSinceEpoch(), withThreats->scanDate().toMSecsSinceEpoch());
    EXPECT_EQ(first->volume(), withThreats->volume());
    EXPECT_EQ(first->dataVersion(), QStringLiteral("2026.12.13.1"));
    EXPECT_EQ(list->last()->reportType(), QStringLiteral("Full System Scan"));
    EXPECT_TRUE(list->last()->dataVersion().isEmpty());

    // Asking for the threat list loads the records, after which hasRecords turns true.
    ASSERT_EQ(first->adwareList().size(), 2);
    EXPECT_TRUE(first->hasRecords());
    EXPECT_EQ(first->adwareList().first()->details().reason, details.reason);
    EXPECT_EQ(first->adwareList().first()->details().profile, details.profile);
    // Equal encodings show that nothing of the report was lost through the database.
    EXPECT_EQ(ReportArchive::encodeReport(*first), ReportArchive::encodeReport(*withThreats));
}

TEST_F(ReportDatabaseTest, AReportMovedToTheFrontOrChangedIsStoredSoAndOthersAreLeftAlone)
{
    UserDefaults defaults(settings());
    ReportListStore store(defaults);
    // Each report has one threat, and they are saved as c, b, a.
    const ReportPtr a = report(1), b = report(1), c = report(1);
    auto list = store.save({c, b, a}, kSaveReport);
    ASSERT_TRUE(list.has_value());
    // b handed again goes to the front; a's threats are changed in memory.
    list->removeOne(b);
    list->prepend(b);
    a->setAdwareList({});
    list = store.save(*list, kSaveReport);
    ASSERT_TRUE(list.has_value());
    // b moved to the front; c and a keep their order behind it.
    EXPECT_EQ(idsOf(*list), idsOf({b, c, a}));

    // A second store on the same settings reads from disk, proving both the new order and a's
    // emptied list were stored.
    UserDefaults otherDefaults(settings());
    ReportListStore other(otherDefaults);
    const QList<ReportPtr> reread = other.load(kSaveReport);
    EXPECT_EQ(idsOf(reread), idsOf({b, c, a}));
    EXPECT_TRUE(reread.last()->adwareList().isEmpty());
    EXPECT_EQ(reread.first()->adwareList().size(), 1);
}

TEST_F(ReportDatabaseTest, ADamagedDatabaseIsKeptAsideUnderANewNameAndANewOneStarted)
{
    // Two distinct damaged contents, written over the database in turn, so the test can tell
    // whether the second aside copy replaced the first.
    const QByteArray first = "not a database at all, first" + QByteArray(5000, '\x01');
    const QByteArray second = "not a database at all, second" + QByteArray(5000, '\x02');
    for (const QByteArray &garbage : {first, second}) {
        ASSERT_TRUE(writeAll(database(), garbage));
        UserDefaults defaults(settings());
        ReportListStore store(defaults);
        EXPECT_TRUE(store.load(kSaveReport).isEmpty());
        EXPECT_TRUE(store.notice().contains(QStringLiteral("is damaged"))) << store.notice().toStdString();
        EXPECT_TRUE(store.notice().contains(QStringLiteral("it was kept as"))) << store.notice().toStdString();
        const ReportPtr added = report(1);
        // After the damaged file is set aside, a new database accepts the write.
        ASSERT_TRUE(store.save({added}, kSaveReport).has_value()) << store.error().toStdString();
        EXPECT_EQ(storedIds(), QStringList{added->reportId()});
    }
    // Each damaged file is kept whole; none replaced another.
    const QStringList aside =
        QDir(dir.path()).entryList({QFileInfo(database()).fileName() + QStringLiteral(".damaged-*")}, QDir::Files);
    // Two files matching the .damaged- pattern means each pass chose a name of its own.
    ASSERT_EQ(aside.size(), 2) << aside.join(' ').toStdString();
    QList<QByteArray> kept;
    for (const QString &name : aside)
        kept.append(readAll(dir.filePath(name)));
    EXPECT_TRUE(kept.contains(first));
    EXPECT_TRUE(kept.contains(second));
}

// A link, FIFO or folder planted at the database's name or at one of its
// side files: nothing is opened through it or replaced, and a write says why.
TEST_F(ReportDatabaseTest, WhatIsNotARegularFileAtTheDatabaseOrItsSideFilesIsRefusedAndLeftAlone)
{
    // One report is stored first, so side files may exist and their contents can be put back after
    // each pass.
    ASSERT_TRUE(store({report(0)}));
    const QString victim = dir.filePath(QStringLiteral("victim"));
    ASSERT_TRUE(writeAll(victim, "precious"));
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString path = database() + suffix;
        // When a side file does not exist this stays empty, and nothing is restored below.
        const QByteArray saved = readAll(path);
        struct Planted
        {
            const char *name;
            std::function<bool()> make;
        };
        const QList<Planted> kinds{
            {"a link", [&] { return QFile::link(victim, path); }},
            {"a FIFO", [&] { return HostileFiles::makeFifo(path); }},
            {"a folder", [&] { return QDir().mkdir(path); }},
        };
        for (const Planted &kind : kinds) {
            SCOPED_TRACE((kind.name + QStringLiteral(" at ") + path).toStdString());
            QFile::remove(path);
            ASSERT_TRUE(kind.make());
            // The planted inode and mode are recorded to prove afterwards that the entry was
            // neither replaced nor recreated.
            const struct stat planted = statOf(path);
            UserDefaults defaults(settings());
            ReportListStore store(defaults);
            EXPECT_TRUE(store.load(kSaveReport).isEmpty());
            EXPECT_FALSE(store.save({report(0)}, kSaveReport).has_value());
            EXPECT_TRUE(store.error().contains(QStringLiteral("not a regular file"))) << store.error().toStdString();
            EXPECT_EQ(statOf(path).st_ino, planted.st_ino);
            EXPECT_EQ(statOf(path).st_mode, planted.st_mode);
            // The victim's content is unchanged, so nothing was written through the link.
            EXPECT_EQ(readAll(victim), QByteArray("precious"));
            // QFileInfo::isDir follows links, so the isSymLink check sends a link to QFile::remove
            // and only a real folder to rmdir.
            QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? QDir().rmdir(path) : QFile::remove(path);
        }
        if (!saved.isEmpty()) {
            ASSERT_TRUE(writeAll(path, saved));
        }
    }
    // With the side files restored, the report stored at the start still reads back.
    EXPECT_EQ(storedIds().size(), 1);
}

TEST_F(ReportDatabaseTest, ADatabaseAboveTheBoundIsNotOpened)
{
    // A sparse file reaches the size without using the disk; it is 4096 bytes over the bound.
    ASSERT_TRUE(HostileFiles::makeSparse(database(), ReportDatabase::kMaxBytes + 4096));
    UserDefaults defaults(settings());
    ReportListStore store(defaults);
    EXPECT_TRUE(store.load(kSaveReport).isEmpty());
    EXPECT_FALSE(store.save({report(0)}, kSaveReport).has_value());
    EXPECT_TRUE(store.error().contains(QStringLiteral("is larger than"))) << store.error().toStdString();
    // The size is unchanged, so the oversized file was neither truncated nor replaced.
    EXPECT_EQ(QFileInfo(database()).size(), ReportDatabase::kMaxBytes + 4096);
}

// Root storing a report for a user whose folder holds the database: the
// database and its side files stay the user's, and the user can go on.
TEST_F(ReportDatabaseTest, RootWritingAUsersDatabaseLeavesItAndItsSideFilesTheUsers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    // The user who receives the folder and who later writes as unprivileged.
    constexpr uid_t kUser = AsUnprivilegedUser::kNobody;
    // The folder belongs to that user, so files root creates there must be handed over too.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), kUser, kUser), 0);
    {
        auto db = std::make_shared<ReportDatabase>(database());
        const ReportPtr added = report(1);
        ASSERT_TRUE(db->open()) << db->error().toStdString();
        ASSERT_TRUE(db->write([&] { return db->put(kSaveReport, *added, 1, ReportDatabase::recordOf(*added)); }));
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            SCOPED_TRACE(suffix.toStdString());
            // The main file and both side files must be regular and owned by the folder's user,
            // not by root.
            const struct stat st = statOf(database() + suffix);
            EXPECT_EQ(st.st_uid, kUser);
            EXPECT_TRUE(S_ISREG(st.st_mode));
        }
        // Only the owner may read or write the main file.
        EXPECT_EQ(statOf(database()).st_mode & 07777, 0600u);
    }
    // Dropping privileges here proves the user can still write the database that root touched.
    AsUnprivilegedUser user;
    ASSERT_TRUE(store({report(0)}));
    EXPECT_EQ(storedIds().size(), 2);
}

TEST_F(ReportDatabaseTest, ADatabaseThisUserCannotWriteIsReadAndEveryWriteFailsWithTheReason)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the folder to another user";
    const ReportPtr kept = report(1);
    ASSERT_TRUE(store({kept}));
    // The folder is world-writable, so any failure below comes from the read-only database file,
    // not from its folder.
    ASSERT_EQ(::chmod(QFile::encodeName(database()).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QByteArray before = readAll(database());
    {
        AsUnprivilegedUser user;
        UserDefaults defaults(settings());
        ReportListStore store(defaults);
        // Reading still works for the other user, records included.
        const QList<ReportPtr> list = store.load(kSaveReport);
        ASSERT_EQ(idsOf(list), QStringList{kept->reportId()});
        EXPECT_EQ(list.first()->adwareList().size(), 1);
        EXPECT_FALSE(store.save(QList<ReportPtr>{report(0)} + list, kSaveReport).has_value());
        EXPECT_TRUE(store.error().contains(QStringLiteral("read-only"))) << store.error().toStdString();
        // Even saving an empty list fails rather than removing anything.
        EXPECT_FALSE(store.save({}, kSaveReport).has_value());
    }
    // Failed writes leave the file byte for byte as it was.
    EXPECT_EQ(readAll(database()), before);
    EXPECT_EQ(storedIds(), QStringList{kept->reportId()});
}

TEST_F(ReportDatabaseTest, ADatabaseOnAFullFileSystemFailsTheWriteAndKeepsEveryStoredReport)
{
    ScratchMount mount(dir.filePath(QStringLiteral("full")), "size=512k");
    if (!mount.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const QString folder = dir.filePath(QStringLiteral("full"));
    UserDefaults defaults(folder + QStringLiteral("/settings.ini"));
    ReportListStore store(defaults);
    QList<ReportPtr> list = store.load(kSaveReport);
    // Room to make later.
    const QString ballast = folder + QStringLiteral("/ballast");
    // Written before filling, so removing it later frees 128 KiB.
    ASSERT_TRUE(writeAll(ballast, QByteArray(128 * 1024, 'b')));
    QStringList committed;
    QString error;
    // Reports of 200 threats each, until the file system is full.
    for (int i = 0; i < 1000 && error.isEmpty(); ++i) {
        const ReportPtr added = report(200);
        const auto written = store.save(QList<ReportPtr>{added} + list, kSaveReport);
        if (!written) {
            error = store.error();
            break;
        }
        // The saved list carries forward, so each save holds every report committed so far.
        list = *written;
        committed.append(added->reportId());
    }
    ASSERT_FALSE(error.isEmpty()) << "the file system never filled";
    EXPECT_TRUE(error.contains(QStringLiteral("full")) || error.contains(QStringLiteral("disk"))) << error.toStdString();
    ASSERT_FALSE(committed.isEmpty());

    UserDefaults otherDefaults(folder + QStringLiteral("/settings.ini"));
    ReportListStore other(otherDefaults);
    QStringList stored = idsOf(other.load(kSaveReport));
    // Sorted because only membership is checked: exactly the reports whose saves succeeded are
    // stored, and none from the failed save.
    stored.sort();
    committed.sort();
    EXPECT_EQ(stored, committed);
    // Room made again, writing goes on with the same store.
    ASSERT_TRUE(QFile::remove(ballast));
    // The store that saw the full disk is reloaded, and writing with it resumes once room is made.
    const QList<ReportPtr> all = other.load(kSaveReport);
    const ReportPtr later = report(0);
    ASSERT_TRUE(other.save(QList<ReportPtr>{later} + all, kSaveReport).has_value()) << other.error().toStdString();
    EXPECT_EQ(other.load(kSaveReport).size(), committed.size() + 1);
}

TEST_F(ReportDatabaseTest, ADatabaseOnAReadOnlyFileSystemIsReadAndWritesFail)
{
    ScratchMount mount(dir.filePath(QStringLiteral("ro")), "size=1m");
    if (!mount.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const QString file = dir.filePath(QStringLiteral("ro/settings.ini"));
    const ReportPtr kept = report(1);
    {
        UserDefaults defaults(file);
        ReportListStore store(defaults);
        // Written while the mount is still writable, so there is something to read afterwards.
        ASSERT_TRUE(store.save({kept}, kSaveReport).has_value()) << store.error().toStdString();
    }
    ASSERT_TRUE(mount.remountReadOnly());
    UserDefaults defaults(file);
    ReportListStore store(defaults);
    const QList<ReportPtr> list = store.load(kSaveReport);
    ASSERT_EQ(idsOf(list), QStringList{kept->reportId()});
    EXPECT_EQ(list.first()->adwareList().size(), 1);
    EXPECT_FALSE(store.save(QList<ReportPtr>{report(0)} + list, kSaveReport).has_value());
    // The error names the read-only cause.
    EXPECT_TRUE(store.error().contains(QStringLiteral("read-only"))) << store.error().toStdString();
}

// Reports kept in the preferences by earlier versions, with a damaged value
// and values set aside before: all move, in order, and the preferences let go
// of them only then.
TEST_F(ReportDatabaseTest, ThePreferencesReportsAndUnreadableValuesMoveIntoTheDatabaseInOrder)
{
    const QList<ReportPtr> old{report(2), report(0), report(1)};
    const QByteArray asideBefore("\xff set aside before", 18);
    {
        UserDefaults defaults(settings());
        // Reports archived in the preferences, raw bytes already under the unreadable key, and an
        // unrelated setting that must survive the move.
        defaults.setObject(ReportArchive::archivedDataWithRootObject(old), kSaveReport);
        defaults.setObject(asideBefore, ReportListStore::unreadableKey(kSaveReport));
        defaults.setObject(QStringLiteral("kept"), QStringLiteral("kOtherSetting"));
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults defaults(settings());
    ReportListStore store(defaults);
    // The first load moves everything in the stored order, then removes both report keys from the
    // preferences.
    const QList<ReportPtr> moved = store.load(kSaveReport);
    EXPECT_EQ(idsOf(moved), idsOf(old));
    EXPECT_EQ(moved.first()->adwareList().size(), 2);
    UserDefaults reread(settings());
    EXPECT_FALSE(reread.contains(kSaveReport));
    EXPECT_FALSE(reread.contains(ReportListStore::unreadableKey(kSaveReport)));
    // Settings that are not reports are left in place.
    EXPECT_EQ(reread.objectForKey(QStringLiteral("kOtherSetting")).toString(), QStringLiteral("kept"));

    // A damaged value written later by an older version: kept aside under
    // a new name, never over the one kept before.
    const QByteArray damaged("\xff\x00 damaged", 10);
    defaults.setObject(damaged, kSaveReport);
    ASSERT_TRUE(defaults.synchronize());
    // The earlier reports are still returned, and the damaged value is cleared from the
    // preferences.
    EXPECT_EQ(idsOf(store.load(kSaveReport)), idsOf(old));
    EXPECT_FALSE(UserDefaults(settings()).contains(kSaveReport));
    auto reader = std::make_shared<ReportDatabase>(database());
    const auto kept = reader->keptAside();
    ASSERT_TRUE(kept.has_value());
    // Two kept-aside values: the earlier one under the unreadable key, and the damaged one found
    // by value under a key of its own.
    EXPECT_EQ(kept->size(), 2);
    EXPECT_EQ(kept->value(ReportListStore::unreadableKey(kSaveReport)), asideBefore);
    EXPECT_FALSE(kept->key(damaged).isEmpty());
}

TEST_F(ReportDatabaseTest, ThePreferencesKeepTheirReportsWhileTheDatabaseCannotTakeThem)
{
    const QList<ReportPtr> old{report(1)};
    const QByteArray archived = ReportArchive::archivedDataWithRootObject(old);
    {
        UserDefaults defaults(settings());
        defaults.setObject(archived, kSaveReport);
        ASSERT_TRUE(defaults.synchronize());
    }
    // A FIFO at the database path leaves the database unable to take the reports.
    ASSERT_TRUE(HostileFiles::makeFifo(database()));
    {
        UserDefaults defaults(settings());
        ReportListStore store(defaults);
        EXPECT_TRUE(store.load(kSaveReport).isEmpty());
    }
    // The archived value stays byte for byte in the preferences while the move cannot happen.
    EXPECT_EQ(UserDefaults(settings()).dataForKey(kSaveReport), archived);
    ASSERT_TRUE(QFile::remove(database()));
    UserDefaults defaults(settings());
    ReportListStore store(defaults);
    // Once the FIFO is gone, the next load moves the reports.
    EXPECT_EQ(idsOf(store.load(kSaveReport)), idsOf(old));
}
