#include "scan/AllowList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AllowListTest : public ::testing::Test
{
protected:
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = volume.filePath(name);
        QDir().mkpath(path.section(u'/', 0, -2));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    QString listFile() const { return state.filePath(QStringLiteral("AllowList.json")); }

    QTemporaryDir volume;
    QTemporaryDir state;
};

} // namespace

TEST_F(AllowListTest, AnItemIsAllowedWhileItStaysAsItWas)
{
    const QString app = file(QStringLiteral("Applications/Tool.app/Contents/MacOS/Tool"), "mine");
    const QString bundle = volume.filePath(QStringLiteral("Applications/Tool.app"));
    AllowList list(listFile());
    ASSERT_TRUE(list.addItem(volume.path(), bundle)) << list.error().toStdString();

    AllowList reread(listFile());
    ASSERT_TRUE(reread.load());
    EXPECT_TRUE(reread.allows(volume.path(), bundle, {}));
    EXPECT_FALSE(reread.allows(volume.path(), app, {}));  // a path inside is not the item
    file(QStringLiteral("Applications/Tool.app/Contents/MacOS/Tool"), "changed");
    EXPECT_FALSE(reread.allows(volume.path(), bundle, {}));
    EXPECT_FALSE(list.addItem(volume.path(), volume.filePath(QStringLiteral("missing"))));
}

TEST_F(AllowListTest, ASettingIsAllowedByFileKeyAndValueOnly)
{
    const QString prefs = file(QStringLiteral("Preferences"), "{}");
    AllowList list(listFile());
    ASSERT_TRUE(list.addSetting(prefs, QStringLiteral("homepage"), QStringLiteral("https://mine.example")));
    ThreatDetails same;
    same.settingKey = QStringLiteral("homepage");
    same.settingValue = QStringLiteral("https://mine.example");
    ThreatDetails other = same;
    other.settingValue = QStringLiteral("https://adware.example");
    EXPECT_TRUE(list.allows(volume.path(), prefs, same));
    EXPECT_FALSE(list.allows(volume.path(), prefs, other));
    EXPECT_FALSE(list.allows(volume.path(), prefs, {}));  // the file itself is not allowed
}

TEST_F(AllowListTest, TwoWritersMergeAndADamagedListIsKeptAside)
{
    const QString one = file(QStringLiteral("one"), "1");
    const QString two = file(QStringLiteral("two"), "2");
    AllowList first(listFile());
    AllowList second(listFile());
    ASSERT_TRUE(first.addItem(volume.path(), one));
    ASSERT_TRUE(second.addItem(volume.path(), two));
    AllowList reread(listFile());
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.entries().size(), 2);
    ASSERT_TRUE(reread.remove(one));
    EXPECT_FALSE(reread.remove(one));

    QFile damaged(listFile());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("[{\"path\": 3");
    damaged.close();
    AllowList afterDamage(listFile());
    ASSERT_TRUE(afterDamage.load());
    EXPECT_TRUE(afterDamage.entries().isEmpty());
    EXPECT_FALSE(afterDamage.notice().isEmpty());
    EXPECT_EQ(QDir(state.path()).entryList({QStringLiteral("AllowList.json.damaged-*")}).size(), 1);
}
