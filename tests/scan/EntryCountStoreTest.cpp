#include "scan/EntryCountStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void write(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(EntryCountStoreTest, KeepsOneCountPerRootBesideTheSettings)
{
    QTemporaryDir dir;
    const QString fileName = EntryCountStore::fileNameForSettings(dir.filePath(QStringLiteral("settings.ini")));
    EXPECT_EQ(fileName, dir.filePath(QStringLiteral("entry-counts.json")));
    EntryCountStore store(fileName);
    EXPECT_EQ(store.countFor(QStringLiteral("/v/Users/tester")), 0);
    EXPECT_TRUE(store.store(QStringLiteral("/v/Users/tester"), 1200000));
    EXPECT_TRUE(store.store(QStringLiteral("/v"), 3000000000LL));
    EXPECT_TRUE(store.store(QStringLiteral("/v/Users/tester"), 1200001));
    EXPECT_EQ(EntryCountStore(fileName).countFor(QStringLiteral("/v/Users/tester")), 1200001);
    EXPECT_EQ(EntryCountStore(fileName).countFor(QStringLiteral("/v")), 3000000000LL);
}

// A damaged or hostile file reads as no counts and is replaced whole.
TEST(EntryCountStoreTest, ADamagedFileReadsAsNoCountsAndIsReplaced)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("entry-counts.json"));
    for (const QByteArray &bytes : {QByteArray("{not json"), QByteArray("[1,2]"), QByteArray("{\"/v\": \"many\"}"),
                                    QByteArray("{\"/v\": -5}"), QByteArray(2 << 20, ' ')}) {
        write(fileName, bytes);
        EntryCountStore store(fileName);
        EXPECT_EQ(store.countFor(QStringLiteral("/v")), 0);
        EXPECT_TRUE(store.store(QStringLiteral("/w"), 7));
        EXPECT_EQ(store.countFor(QStringLiteral("/w")), 7);
    }
    // A folder where the file should be: nothing stored, nothing lost.
    QFile::remove(fileName);
    ASSERT_TRUE(QDir().mkpath(fileName));
    EXPECT_FALSE(EntryCountStore(fileName).store(QStringLiteral("/w"), 7));
    EXPECT_EQ(EntryCountStore(fileName).countFor(QStringLiteral("/w")), 0);
}

TEST(EntryCountStoreTest, KeepsAtMostTheBoundOfRoots)
{
    QTemporaryDir dir;
    EntryCountStore store(dir.filePath(QStringLiteral("entry-counts.json")));
    for (int i = 0; i <= EntryCountStore::kMaxRoots; ++i)
        ASSERT_TRUE(store.store(QStringLiteral("/r%1").arg(i), i + 1));
    EXPECT_EQ(store.countFor(QStringLiteral("/r%1").arg(EntryCountStore::kMaxRoots)), EntryCountStore::kMaxRoots + 1);
    EXPECT_EQ(store.countFor(QStringLiteral("/r0")), 0);
}
