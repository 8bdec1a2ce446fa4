#include "platform/FileName.h"
#include "platform/TreeHash.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A small bundle: a file, a folder, a link.
void bundle(const QString &root)
{
    write(root + QStringLiteral("/Contents/Info.plist"), "plist");
    write(root + QStringLiteral("/Contents/MacOS/tool"), "binary");
    ASSERT_TRUE(QFile::link(QStringLiteral("MacOS/tool"), root + QStringLiteral("/Contents/link")));
}

} // namespace

// The hash tells two trees apart by every part the quarantine restores, and
// not by the item's own name.
TEST(TreeHashTest, EveryNameModeLinkAndByteCountsButNotTheItemsOwnName)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("A.app"));
    const QString b = dir.filePath(QStringLiteral("B.app"));
    bundle(a);
    bundle(b);
    const TreeHash::Result first = TreeHash::ofPath(a);
    ASSERT_EQ(first.hash.size(), 64);
    EXPECT_EQ(first.bytes, 11);
    EXPECT_EQ(first.entries, 6);
    EXPECT_EQ(TreeHash::ofPath(b).hash, first.hash);

    const auto differs = [&](const std::function<void()> &change) {
        bundle(b);
        change();
        const QByteArray changed = TreeHash::ofPath(b).hash;
        QDir(b).removeRecursively();
        return changed != first.hash;
    };
    QDir(b).removeRecursively();
    EXPECT_TRUE(differs([&] { write(b + QStringLiteral("/Contents/MacOS/tool"), "binarz"); }));
    EXPECT_TRUE(differs([&] { ::chmod(FileName::encode(b + QStringLiteral("/Contents/MacOS/tool")).constData(), 0700); }));
    EXPECT_TRUE(differs([&] {
        QFile::remove(b + QStringLiteral("/Contents/link"));
        QFile::link(QStringLiteral("MacOS/other"), b + QStringLiteral("/Contents/link"));
    }));
    EXPECT_TRUE(differs([&] { QFile::rename(b + QStringLiteral("/Contents/Info.plist"), b + QStringLiteral("/Contents/Info.plisT")); }));
    // Contents moved between files ("ab" + "c" against "a" + "bc").
    EXPECT_TRUE(differs([&] {
        write(b + QStringLiteral("/Contents/Info.plist"), "plistb");
        write(b + QStringLiteral("/Contents/MacOS/tool"), "inary");
    }));
    EXPECT_TRUE(differs([&] { QDir().mkpath(b + QStringLiteral("/Contents/Empty")); }));
}

TEST(TreeHashTest, ALinkIsHashedAsALinkAndAnUnreadableItemHasNoHash)
{
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("target")), "secret");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("target")), dir.filePath(QStringLiteral("link"))));
    const TreeHash::Result link = TreeHash::ofPath(dir.filePath(QStringLiteral("link")));
    EXPECT_EQ(link.bytes, 0);
    EXPECT_NE(link.hash, TreeHash::ofPath(dir.filePath(QStringLiteral("target"))).hash);

    const TreeHash::Result missing = TreeHash::ofPath(dir.filePath(QStringLiteral("missing")));
    EXPECT_TRUE(missing.hash.isEmpty());
    EXPECT_FALSE(missing.error.isEmpty());
}
