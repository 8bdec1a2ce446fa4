/*
 * Exercises the Quarantine dialog, the "Always ignore" context menu and the Allow List dialog
 * against a real QuarantineVault and allow list kept with the test platform's preferences. The
 * fixture writes files on the test volume and moves them into the vault through an ItemRemover
 * rooted at that volume, so every dialog opens on genuine entries. Scripted alert answers stand in
 * for the user's replies to each question, and must be set before the click that asks.
 */
#include "platform/ItemRemover.h"
#include "platform/Platform.h"
#include "platform/ScriptedAlerts.h"
#include "remedy/QuarantineVault.h"
#include "scan/AllowList.h"
#include "support/MacVolumeBuilder.h"
#include "support/TestPlatform.h"
#include "ui/AllowListDialog.h"
#include "ui/AlwaysIgnoreMenu.h"
#include "ui/QuarantineDialog.h"
#include "ui/QuarantineModel.h"

#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QListView>
#include <QTemporaryDir>
#include <QUrl>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTableView>
#include <gtest/gtest.h>

// The Quarantine and Allow List windows and "Always ignore", over a real
// vault and allow list beside the test's preferences.
namespace {

class QuarantineViewTest : public ::testing::Test
{
protected:
    // Members are initialised in declaration order; test comes first, so mac, vault and remover
    // can use its volume and defaults.
    QuarantineViewTest()
        : mac(test.volume())
        , vault(QuarantineVault::forDefaults(test.platform().defaults()))
        , remover(test.volume().root())
    {
    }

    QString takeNew(const QString &volumePath)
    {
        // Writes the file with "adware" as its content, then moves it into the vault under a
        // record whose first field is "R". It returns the original host path, which select() and
        // statusOf() look entries up by.
        const QString path = mac.file(volumePath, "adware");
        const QuarantineVault::Taken taken =
            vault->take(remover, path, std::nullopt, {QStringLiteral("R"), QStringLiteral("Genieo"), QStringLiteral("Adware"), {}});
        EXPECT_EQ(taken.outcome.result, ItemRemover::Result::Removed);
        return path;
    }

    void select(QuarantineDialog &dialog, const QString &path)
    {
        // Selects every row whose entry came from this path, and selects nothing when no entry
        // matches.
        for (int row = 0; row < dialog.model()->rowCount(); ++row) {
            if (dialog.model()->entries().at(row).originalPath == path)
                dialog.table()->selectRow(row);
        }
    }

    TestPlatform test;
    MacVolumeBuilder mac;
    std::shared_ptr<QuarantineVault> vault;
    ItemRemover remover;
};

} // namespace

TEST_F(QuarantineViewTest, TheWindowRestoresBesideOnlyWhenTheUserSaysSoAndDeletesAfterAQuestion)
{
    const QString first = takeNew(QStringLiteral("/Library/LaunchAgents/a.plist"));
    const QString second = takeNew(QStringLiteral("/Library/LaunchAgents/b.plist"));
    QuarantineDialog dialog(vault, test.platform().defaults(), test.alerts());
    // In Warning mode the tester reports model inconsistencies as warnings throughout the restores
    // and deletions below, instead of aborting.
    QAbstractItemModelTester tester(dialog.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_EQ(dialog.model()->rowCount(), 2);
    EXPECT_EQ(dialog.model()->index(0, QuarantineModel::Name).data().toString(), QStringLiteral("Genieo"));
    // No row is selected yet, so Restore is disabled.
    EXPECT_FALSE(dialog.restoreButton()->isEnabled());

    // Something stands at the path: "No" restores nothing, "Yes" restores beside.
    mac.file(QStringLiteral("/Library/LaunchAgents/a.plist"), "mine");
    select(dialog, first);
    EXPECT_TRUE(dialog.restoreButton()->isEnabled());
    test.alerts().answer(QStringLiteral("No"));
    dialog.restoreButton()->click();
    EXPECT_EQ(dialog.model()->rowCount(), 2);
    select(dialog, first);
    test.alerts().answer(QStringLiteral("Yes"));
    dialog.restoreButton()->click();
    EXPECT_EQ(dialog.model()->rowCount(), 1);
    // "Yes" restores beside the occupant, with " (restored)" inserted before the extension.
    EXPECT_TRUE(QFileInfo::exists(test.volume().host(QStringLiteral("/Library/LaunchAgents/a (restored).plist"))));

    select(dialog, second);
    test.alerts().answer(QStringLiteral("No"));
    // "No" to the delete question keeps the row.
    dialog.deleteButton()->click();
    EXPECT_EQ(dialog.model()->rowCount(), 1);
    test.alerts().answer(QStringLiteral("Yes"));
    dialog.deleteAllButton()->click();
    EXPECT_EQ(dialog.model()->rowCount(), 0);
    EXPECT_FALSE(dialog.deleteAllButton()->isEnabled());
    // After Delete All the vault still answers for the entry and reports it as deleted.
    EXPECT_EQ(vault->statusOf(QStringLiteral("R"), second), QuarantineVault::deletedText());
}

TEST_F(QuarantineViewTest, AlwaysIgnoreAddsTheRowsThreatAndTheAllowListWindowRemovesIt)
{
    const QString path = mac.file(QStringLiteral("/Applications/Mine.app/Contents/MacOS/Mine"), "mine");
    const QString bundle = test.volume().host(QStringLiteral("/Applications/Mine.app"));
    const AdwarePtr threat = Adware::AdwareWithName(QStringLiteral("Mine"), true, QStringLiteral("Adware"), 0,
                                                    QUrl::fromLocalFile(bundle), QStringLiteral("High Risk"));
    QStandardItemModel rows(1, 1);
    QTableView table;
    table.setModel(&rows);
    // The lambda maps table rows to records; only row 0 has one, so ignoring row 1 fails.
    AlwaysIgnoreMenu menu(&table, test.platform(), [&](int row) { return row == 0 ? threat : AdwarePtr(); });
    EXPECT_EQ(table.contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_FALSE(menu.ignoreRow(1));
    ASSERT_TRUE(menu.ignoreRow(0));

    // The list file is derived from the settings file, so a fresh AllowList reads back what the
    // menu wrote.
    const QString listFile = AllowList::fileNameForSettings(test.settingsFile());
    AllowList list(listFile);
    ASSERT_TRUE(list.load());
    // The whole bundle path is allowed, not just the executable inside it.
    EXPECT_TRUE(list.allows(test.volume().root(), bundle, {}));

    AllowListDialog dialog(listFile, test.alerts());
    ASSERT_EQ(dialog.model()->stringList(), QStringList{bundle});
    QTemporaryDir exported;
    ASSERT_TRUE(dialog.exportTo(exported.filePath(QStringLiteral("list.json"))));
    EXPECT_TRUE(QFileInfo(exported.filePath(QStringLiteral("list.json"))).size() > 0);
    dialog.findChild<QListView *>(QStringLiteral("allowListView"))->setCurrentIndex(dialog.model()->index(0));
    // removeSelected acts on the view's current index, set just above; reloading the list file
    // shows that the removal was saved.
    dialog.removeSelected();
    EXPECT_TRUE(dialog.model()->stringList().isEmpty());
    ASSERT_TRUE(list.load());
    EXPECT_FALSE(list.allows(test.volume().root(), bundle, {}));
    Q_UNUSED(path);
}
