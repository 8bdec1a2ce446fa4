#include "WalkFixtures.h"

#include "core/NotificationNames.h"
#include "platform/FileName.h"
#include "scan/AdwareScan.h"
#include "scan/ApplicationHarvest.h"
#include "scan/FileCount.h"
#include "scan/OnePassWalk.h"
#include "scan/scanDirectory.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <algorithm>

namespace {

// A host that hands the walk a harvest for the volume's home folder.
class HarvestingHost : public ObservingScanHost
{
public:
    explicit HarvestingHost(Volume volume)
        : ObservingScanHost(volume)
        , harvest(FileName::encode(QDir::cleanPath(volume.homeFolder())))
    {
    }
    ApplicationHarvest *applicationHarvest() override { return &harvest; }
    ApplicationHarvest harvest;
};

struct Outcome
{
    QList<RecordingScanHost::Offer> offers;
    qint64 counted = 0;
    qint64 unreadable = 0;
};

// Every value of every offer, in order.
QStringList described(const QList<RecordingScanHost::Offer> &offers)
{
    QStringList lines;
    for (const auto &offer : offers)
        lines.append(QStringList{offer.path, offer.name, offer.type, offer.risk, QString::number(offer.size),
                                 QString::number(int(offer.source))}
                         .join(QLatin1Char('|')));
    return lines;
}

class OnePassWalkTest : public WalkTreeTest
{
protected:
    static constexpr const char *kSignatures[] = {"Genieo", "/hit-", "MacKeeper", "Genieo"};

    QStringList signatures() const
    {
        QStringList list;
        for (const char *each : kSignatures)
            list.append(QString::fromLatin1(each));
        return list;
    }

    // The count phase, then the walk over the roots it hands on.
    Outcome twoPasses()
    {
        ObservingScanHost old{Volume(dir.path(), QStringLiteral("tester"))};
        old.keepPosts = false;
        old.setFullSystemScanPaths(signatures());
        FileCount::scannigWithCheckingDirectory(old, dir.path());
        const qint64 counted = old.state().totalCount;
        for (const QStringList &roots : old.deepScanStarts())
            scanDirectory::scannigWithCheckingSubDirectory(old, roots);
        return {old.offers(), counted, old.state().unreadableFolders};
    }

    Outcome onePass(ObservingScanHost &walker)
    {
        walker.setFullSystemScanPaths(signatures());
        OnePassWalk::start(walker, dir.path());
        for (const QStringList &roots : walker.deepScanStarts())
            OnePassWalk::scan(walker, roots);
        return {walker.offers(), walker.state().totalCount, walker.state().unreadableFolders};
    }

    // Steps posted as "P<n>", the end of the count as "E", in order.
    static QString steps(const ObservingScanHost &observed)
    {
        QString trace;
        for (const auto &[name, object] : observed.posts()) {
            if (name == NotificationNames::ScanningProgress)
                trace += object.isValid() ? QLatin1Char('P') + QString::number(object.toInt()) : QStringLiteral("E");
        }
        return trace;
    }

    void wideTree(int folders, int filesPerFolder)
    {
        for (int i = 0; i < folders; ++i) {
            const QByteArray name = (i % 3 ? "d" : "deep/d") + QByteArray::number(i);
            if (i == 0)
                folder("deep");
            folder(name);
            for (int j = 0; j < filesPerFolder; ++j)
                file(name + (j == 3 && i % 17 == 0 ? "/hit-" : "/f") + QByteArray::number(j));
            file(name + "/.hidden");
        }
        folder("Library");
        folder("Library/Genieo");
        file("Library/Genieo/inside");
        file("MacKeeperGenieo.txt");
    }
};

} // namespace

// More folders than the read-ahead window holds, with and without threads
// reading ahead: the same offers, in the same order, as the count phase
// followed by the walk, and the count the count phase makes (below the one
// matching folder, which the walk does not list).
TEST_P(OnePassWalkTest, ATreeLargerThanTheReadAheadWindowGivesTheFindingsOfTheTwoPasses)
{
    wideTree(400, 6);
    for (const int threads : {0, 2}) {
        SCOPED_TRACE(threads);
        const ReadAheadThreads readAhead(threads);
        const Outcome before = twoPasses();
        ObservingScanHost walker{Volume(dir.path(), QStringLiteral("tester"))};
        walker.keepPosts = false;
        const Outcome after = onePass(walker);

        ASSERT_GT(before.offers.size(), 20);
        EXPECT_EQ(described(after.offers), described(before.offers));
        // The count phase also counts what lies in the matching folder.
        EXPECT_EQ(after.counted, before.counted - 1);
        EXPECT_EQ(after.unreadable, before.unreadable);
    }
}

TEST_P(OnePassWalkTest, AFirstScanPostsNoStepUntilTheLastListingThenEveryStep)
{
    for (int i = 0; i < 250; ++i)
        file("f" + QByteArray::number(i));
    int stepsDuringTheWalk = 0;
    qint64 scannedDuringTheWalk = 0;
    host.onPost = [&](const QString &name, const QVariant &object) {
        if (name == NotificationNames::ScanningProgress && object.isValid() && !host.state().fileCountCompleted)
            ++stepsDuringTheWalk;
        if (name == NotificationNames::ScanningProgressURL)
            scannedDuringTheWalk = std::max<qint64>(scannedDuringTheWalk, host.state().totalScanCount);
    };

    onePass(host);

    EXPECT_EQ(stepsDuringTheWalk, 0);
    EXPECT_EQ(scannedDuringTheWalk, 0);
    EXPECT_EQ(host.state().fileCountCompleted, 1);
    EXPECT_EQ(host.state().totalCount, 250);
    // The count's end, then the steps of all 250 entries: 250 / 2.
    EXPECT_EQ(steps(host), QStringLiteral("EP125"));
}

TEST_P(OnePassWalkTest, ALaterScanStepsAgainstTheLargerOfTheStoredAndTheRunningCount)
{
    for (int i = 0; i < 250; ++i)
        file("f" + QByteArray::number(i));
    host.state().expectedCount = 250;

    onePass(host);

    // The measure is known at once; one percent is 2 entries: a step after
    // every third entry, as the walk after a count of 250 makes.
    EXPECT_EQ(steps(host), QStringLiteral("E") + QStringLiteral("P1").repeated(83));
    EXPECT_EQ(host.state().fileCountCompleted, 1);

    ObservingScanHost grown{Volume(dir.path(), QStringLiteral("tester"))};
    grown.state().expectedCount = 50;
    onePass(grown);
    // The listing already counts 250 when the walk starts: steps of 2.
    EXPECT_EQ(steps(grown), QStringLiteral("E") + QStringLiteral("P1").repeated(83));
}

TEST_P(OnePassWalkTest, TheCurrentPathIsSampledNotPostedPerEntry)
{
    for (int i = 0; i < 2000; ++i)
        file("f" + QByteArray::number(i));

    onePass(host);

    const QStringList urls = host.progressURLs();
    ASSERT_GE(urls.size(), 1);
    // The clock is read every 64 entries at most.
    EXPECT_LE(urls.size(), 2000 / 64 + 1);
    EXPECT_EQ(urls.first(), FileName::decode(WalkFixtures::recursiveListing(root(), true).first().path));
}

TEST_P(OnePassWalkTest, AStopEndsTheWalkWithoutEndingTheCount)
{
    for (int i = 0; i < 10; ++i) {
        folder("d" + QByteArray::number(i));
        for (int j = 0; j < 100; ++j)
            file("d" + QByteArray::number(i) + "/hit-" + QByteArray::number(j));
    }
    host.setFullSystemScanPaths({QStringLiteral("/hit-")});
    // The first entry is always sampled.
    host.onPost = [&](const QString &name, const QVariant &) {
        if (name == NotificationNames::ScanningProgressURL)
            host.state().isScanStop = true;
    };

    OnePassWalk::scan(host, {dir.path()});

    EXPECT_EQ(host.state().fileCountCompleted, 0);
    EXPECT_LE(host.offers().size(), 1);
    EXPECT_EQ(steps(host), QString());
}

// The home folder's applications as the walk lists them: the bundles the
// inventory's own search of the home folder finds, in its order, whatever
// the walk's listing order, with hidden folders, the home's Library, other
// packages and a matching folder the walk does not enter.
TEST_P(OnePassWalkTest, TheHomeFolderApplicationsAreThoseTheInventorySearchFinds)
{
    const QByteArray home = "Users/tester";
    for (const QByteArray &each : {QByteArray("Users"), home, home + "/Applications", home + "/a", home + "/a b",
                                   home + "/a/Nested", home + "/.hidden", home + "/Library", home + "/Tools.bundle",
                                   home + "/Genieo", home + "/Genieo/sub"})
        folder(each);
    for (const QByteArray &each :
         {home + "/Applications/Zed.app", home + "/Applications/alpha.app", home + "/a/Nested/Deep.app",
          home + "/a b/Space.app", home + "/a/Upper.APP", home + "/.hidden/Hidden.app", home + "/Library/Lib.app",
          home + "/Tools.bundle/Inner.app", home + "/Genieo/sub/Matched.app", home + "/Genieo/Own.app",
          home + "/a/Nested/Deep.app/Contents/Inside.app", home + "/odd\xff.app"})
        WalkFixtures::makeFolder(root() + '/' + each);
    file(home + "/Plain.app");
    ASSERT_EQ(::symlink("Applications", (root() + '/' + home + "/Linked").constData()), 0);

    for (const QString &each : {dir.path(), path(QStringLiteral("Users")), path(QString::fromLatin1(home))}) {
        SCOPED_TRACE(each.toStdString());
        HarvestingHost scanner{Volume(dir.path(), QStringLiteral("tester"))};
        scanner.setFullSystemScanPaths({QStringLiteral("Genieo")});
        OnePassWalk::scan(scanner, {each});
        const auto found = scanner.harvest.wait();
        ASSERT_TRUE(found.has_value());
        const QList<QUrl> expected = AdwareScan::getApplicationList(path(QString::fromLatin1(home)));
        EXPECT_EQ(*found, expected);
        EXPECT_EQ(expected.size(), 7);
    }
}

TEST_P(OnePassWalkTest, AHarvestTheWalkDidNotCompleteAnswersNothing)
{
    folder("Users");
    folder("Users/tester");
    folder("Users/tester/x");
    HarvestingHost outside{Volume(dir.path(), QStringLiteral("tester"))};
    OnePassWalk::scan(outside, {path(QStringLiteral("Users/tester/x"))});
    outside.harvest.finish();
    EXPECT_FALSE(outside.harvest.wait().has_value());

    HarvestingHost stopped{Volume(dir.path(), QStringLiteral("tester"))};
    stopped.state().isScanStop = true;
    OnePassWalk::scan(stopped, {dir.path()});
    stopped.harvest.finish();
    EXPECT_FALSE(stopped.harvest.wait().has_value());
}

TEST(ApplicationHarvestOrder, SortsAsTheDepthFirstSearchOfByteSortedNames)
{
    std::vector<QByteArray> paths{"/h/a b/X.app", "/h/a/Y.app", "/h/a/b/Z.app", "/h/a-c/W.app", "/h/\xff/V.app"};
    std::sort(paths.begin(), paths.end(), &ApplicationHarvest::searchOrder);
    const std::vector<QByteArray> expected{"/h/a/Y.app", "/h/a/b/Z.app", "/h/a b/X.app", "/h/a-c/W.app",
                                           "/h/\xff/V.app"};
    EXPECT_EQ(paths, expected);
}

INSTANTIATE_TEST_SUITE_P(VolumePlaces, OnePassWalkTest, everyVolumePlace(), volumePlaceName);
