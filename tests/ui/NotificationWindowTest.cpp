/*
 * Drives the launched application's notification column through its public accessors. Each test
 * makes adware records for files on the test volume and posts them the way a real-time scan would.
 * It then checks the cards the column lays out: their geometry, text, timers and the way they
 * leave. The Cards fixture owns the LaunchedApp and sets UI timing back to instant when destroyed,
 * so a test that turns timing off does not affect the next one. With timing off, a test steps each
 * slide by hand with finishAnimation; otherwise it waits for cards to leave with qWaitFor. Cards
 * are listed top to bottom, newest on top.
 */
#include "core/NotificationNames.h"
#include "core/PreferenceKeys.h"
#include "remedy/DirectRemoval.h"
#include "remedy/FileList.h"
#include "support/MacVolumeBuilder.h"
#include "ui/Compositing.h"
#include "ui/FileListWindow.h"
#include "ui/LaunchedApp.h"
#include "ui/NotificationCellView.h"
#include "ui/NotificationWindow.h"
#include "ui/PersonClicks.h"
#include "ui/ScanView.h"
#include "ui/UiTiming.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Failures name the texts, not their bytes.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << qPrintable(text) << '"';
}

namespace {

// The launched application with its card column, and threats made on its volume.
class Cards
{
public:
    Cards()
    {
        // Written before launch() so the app starts with real-time scanning off, and the column
        // holds only the threats each test posts itself.
        app.test.platform().defaults().setBool(false, PreferenceKeys::RealTimeScanONOFF);
        app.launch();
    }
    ~Cards() { UiTiming::setInstant(true); }

    // Fetched from the delegate on every call rather than kept in a field.
    NotificationWindow *column() const { return app.delegate->notificationWindow(); }

    AdwarePtr threat(const QString &volumePath, const QString &infections = QStringLiteral("Genieo"))
    {
        // The builder creates the file on the test volume and returns its host path. The record's
        // name is the bare file name: "~/Library/a.plist" gives "a.plist", which is what names()
        // and card() match on.
        const QString path = MacVolumeBuilder(app.test.volume()).file(volumePath);
        return Adware::AdwareWithName(QFileInfo(path).fileName(), true, infections, 0, QUrl::fromLocalFile(path),
                                      QStringLiteral("High Risk"));
    }
    // Posts as a real-time scan does and lets the (queued) delivery run.
    void post(const AdwarePtr &threat)
    {
        // The record travels wrapped in a QVariant. Delivery is queued, so without processEvents
        // no card would exist yet when post() returns.
        app.test.platform().notifications().post(NotificationNames::noteCustom, QVariant::fromValue(threat));
        QCoreApplication::processEvents();
    }
    // a.plist, b.plist and c.plist one after another: c on top, a at the bottom.
    QList<AdwarePtr> postThree()
    {
        QList<AdwarePtr> made;
        // Posted in this order, each new card lands on top, so with instant timing the column
        // reads c, b, a at tops 0, 120 and 240.
        for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
            made.append(threat(QStringLiteral("~/Library/%1.plist").arg(name)));
            post(made.last());
        }
        return made;
    }
    QStringList names() const
    {
        QStringList shown;
        // cards() is in column order, so index 0 is the top card.
        for (NotificationCellView *card : column()->cards())
            shown.append(card->adwarea()->name());
        return shown;
    }
    QList<int> tops() const
    {
        QList<int> ys;
        for (NotificationCellView *card : column()->cards())
            ys.append(card->y());
        return ys;
    }
    NotificationCellView *card(const QString &name) const
    {
        // Returns the first card whose record has this name, or nullptr when none does;
        // waitUntilGone polls on that nullptr.
        for (NotificationCellView *card : column()->cards()) {
            if (card->adwarea()->name() == name)
                return card;
        }
        return nullptr;
    }
    bool waitUntilGone(const QString &name) const
    {
        // qWaitFor keeps processing events for up to 10 seconds, so slides and deferred deletions
        // can finish; it returns false on timeout, which the tests assert against.
        return QTest::qWaitFor([&] { return card(name) == nullptr; }, 10000);
    }

    // Destroyed after the destructor body has run, so instant timing is restored while the app
    // still exists.
    LaunchedApp app;
};

} // namespace

TEST(NotificationWindow, TheColumnIsAFramelessStripAtTheRightEdgeAndACardCarriesTheThreat)
{
    Cards f;
    NotificationWindow *column = f.column();
    ASSERT_NE(column, nullptr);
    EXPECT_TRUE(column->windowFlags() & Qt::FramelessWindowHint);
    // See-through only where a compositor runs (never offscreen).
    EXPECT_EQ(column->testAttribute(Qt::WA_TranslucentBackground), Compositing::isRunning());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A 350-pixel strip flush with the right edge, starting 24 pixels below the top. On a
    // 1920×1080 screen at the origin: x = 1919 + 1 − 350 = 1570, y = 24, height 1080 − 24 = 1056.
    EXPECT_EQ(NotificationWindow::columnFrame(QGuiApplication::primaryScreen()),
              QRect(screen.right() + 1 - 350, screen.top() + 24, 350, screen.height() - 24));
    // The column stays hidden until a card is posted.
    EXPECT_FALSE(column->isVisible()); // nothing to show yet

    f.post(f.threat(QStringLiteral("~/Library/LaunchAgents/com.genieo.plist"), QStringLiteral("Adware")));
    ASSERT_EQ(f.column()->cards().size(), 1);
    EXPECT_TRUE(column->isVisible());
    EXPECT_EQ(column->geometry(), NotificationWindow::columnFrame(QGuiApplication::primaryScreen()));
    NotificationCellView *card = column->cards().first();
    // The first card sits at the column's origin and spans its full 350-pixel width, 120 high.
    EXPECT_EQ(card->geometry(), QRect(0, 0, 350, 120));
    EXPECT_EQ(card->threatDetails()->toolTip(), QStringLiteral("Infection: Adware"));
    // The tooltips carry the untruncated text behind each label.
    EXPECT_EQ(card->viewBackText()->toolTip(), QStringLiteral("Threat Name: com.genieo.plist"));
    EXPECT_EQ(card->buttonRemove()->objectName(), QStringLiteral("buttonRemove"));
    EXPECT_EQ(card->buttonRemove()->text(), QStringLiteral("Quarantine"));
    EXPECT_EQ(card->buttonRemove()->geometry(), QRect(58, 92, 100, 22));
    EXPECT_EQ(card->buttonIgnore()->objectName(), QStringLiteral("buttonIgnore"));
    EXPECT_EQ(card->buttonIgnore()->text(), QStringLiteral("Ignore"));
    EXPECT_EQ(card->buttonIgnore()->geometry(), QRect(168, 92, 100, 22));
    EXPECT_EQ(card->threatDetails()->geometry(), QRect(58, 38, 280, 18));
    EXPECT_EQ(card->viewBackText()->geometry(), QRect(58, 58, 280, 18));
    auto *title = card->findChild<QLabel *>(QStringLiteral("cardTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Adware Detected"));
    EXPECT_TRUE(title->font().bold());
    // Only the card takes clicks: the rest of the column lets them through.
    EXPECT_EQ(column->mask().boundingRect(), QRect(0, 0, 350, 120));
}

TEST(NotificationWindow, ALongOrMarkedUpNameIsCutAtTheTailAndShownAsPlainText)
{
    Cards f;
    // The name opens with markup and an entity, and its 120 x's make it longer than the label can
    // show.
    const QString name = QStringLiteral("<b>bold<i> &amp;") + QString(120, QLatin1Char('x')) + QStringLiteral(".plist");
    f.post(f.threat(QStringLiteral("~/Library/LaunchAgents/") + name));
    ASSERT_EQ(f.column()->cards().size(), 1);
    QLabel *line = f.column()->cards().first()->viewBackText();
    // The tooltip keeps the raw name, while the label text is escaped and cut.
    EXPECT_EQ(line->toolTip(), QStringLiteral("Threat Name: ") + name);
    EXPECT_TRUE(line->text().contains(QStringLiteral("&lt;b&gt;bold")));
    // U+2026 is the ellipsis that marks the cut. Because the cut is at the tail, the ".plist"
    // ending is what disappears.
    EXPECT_TRUE(line->text().contains(QChar(0x2026)));
    EXPECT_FALSE(line->text().contains(QStringLiteral(".plist")));
}

TEST(NotificationWindow, ThreeThreatsPostedAtOnceSlideInOneAfterAnotherNewestWaitingFirst)
{
    Cards f;
    // With timing off no slide ends by itself, so every step below happens at a finishAnimation
    // call.
    UiTiming::setInstant(false);
    const AdwarePtr a = f.threat(QStringLiteral("~/Library/a.plist"));
    const AdwarePtr b = f.threat(QStringLiteral("~/Library/b.plist"));
    const AdwarePtr c = f.threat(QStringLiteral("~/Library/c.plist"));
    // As the notifications arrive, with no turn of the event loop between them.
    for (const AdwarePtr &threat : {a, b, c})
        f.column()->addNotifications(threat);

    // The first slides in; the other two wait for it.
    NotificationWindow *column = f.column();
    // amiation() is true while a card is sliding in.
    EXPECT_TRUE(column->amiation());
    EXPECT_EQ(f.names(), QStringList{QStringLiteral("a.plist")});
    // All three records are queued, the one already sliding in included.
    EXPECT_EQ(column->arrayNewNotifications().size(), 3);
    // A card's lifetime does not start counting until its slide has ended.
    EXPECT_FALSE(f.card(QStringLiteral("a.plist"))->lifetimeTimer()->isActive());

    // Each next one after the previous slide ended: the newest waiting first,
    // the cards already shown moving down by 120 each time.
    column->finishAnimation();
    // The newest waiting record goes next, so c lands above a, not b.
    EXPECT_EQ(f.names(), (QStringList{QStringLiteral("c.plist"), QStringLiteral("a.plist")}));
    EXPECT_TRUE(column->amiation());
    // Ending a's slide is what started its lifetime timer.
    EXPECT_TRUE(f.card(QStringLiteral("a.plist"))->lifetimeTimer()->isActive());
    column->finishAnimation();
    EXPECT_EQ(f.names(), (QStringList{QStringLiteral("b.plist"), QStringLiteral("c.plist"), QStringLiteral("a.plist")}));
    column->finishAnimation();
    EXPECT_FALSE(column->amiation());
    EXPECT_TRUE(column->arrayNewNotifications().isEmpty());
    // Once everything is placed: b at 0, c at 120, a at 240.
    EXPECT_EQ(f.tops(), (QList<int>{0, 120, 240}));
    for (NotificationCellView *card : column->cards()) {
        EXPECT_EQ(card->x(), 0);
        EXPECT_EQ(card->lifetimeTimer()->interval(), 30000);
        EXPECT_TRUE(card->lifetimeTimer()->isActive());
    }
    // Made in order: the number grows by one per card.
    const auto cards = column->cards();
    // Creation order was a, c, b, so b's number is c's plus one and c's is a's plus one.
    EXPECT_EQ(cards.at(0)->notificationNumber(), cards.at(1)->notificationNumber() + 1);
    EXPECT_EQ(cards.at(1)->notificationNumber(), cards.at(2)->notificationNumber() + 1);
}

TEST(NotificationWindow, APathIsShownOncePerRunAndAPostWithoutARecordIsIgnored)
{
    Cards f;
    const AdwarePtr first = f.threat(QStringLiteral("~/Library/LaunchAgents/twice.plist"));
    f.post(first);
    // Another record for the same path, as a later scan would make.
    f.post(Adware::AdwareWithName(QStringLiteral("again"), true, QStringLiteral("Genieo"), 0, first->url(),
                                  QStringLiteral("High Risk")));
    // A second record with a different name but the same path adds no card; todaysAdware keeps the
    // path once.
    EXPECT_EQ(f.column()->cards().size(), 1);
    EXPECT_EQ(f.column()->todaysAdware(), QStringList{first->path()});

    // Dismissed, it does not come back in this run.
    ASSERT_TRUE(PersonClicks::click(f.column()->cards().first()->buttonIgnore()));
    ASSERT_TRUE(f.waitUntilGone(QStringLiteral("twice.plist")));
    // The path stays in todaysAdware after dismissal, so posting it again shows nothing.
    f.post(first);
    EXPECT_TRUE(f.column()->cards().isEmpty());

    // A post with no payload, and then one carrying a null record, both leave the column empty and
    // hidden.
    f.app.test.platform().notifications().post(NotificationNames::noteCustom);
    f.post(AdwarePtr());
    EXPECT_TRUE(f.column()->cards().isEmpty());
    EXPECT_FALSE(f.column()->isVisible());
}

TEST(NotificationWindow, IgnoringTheMiddleCardMovesOnlyTheOlderCardUpAndLeavesTheFile)
{
    Cards f;
    const AdwarePtr middle = f.postThree().at(1);
    ASSERT_EQ(f.tops(), (QList<int>{0, 120, 240}));

    // Ignore only dismisses the card; the file it names stays on disk.
    ASSERT_TRUE(PersonClicks::click(f.card(QStringLiteral("b.plist"))->buttonIgnore()));
    ASSERT_TRUE(f.waitUntilGone(QStringLiteral("b.plist")));
    EXPECT_EQ(f.names(), (QStringList{QStringLiteral("c.plist"), QStringLiteral("a.plist")}));
    // c stays at 0 and only a, which was below b, moves up from 240 to 120.
    EXPECT_EQ(f.tops(), (QList<int>{0, 120}));
    EXPECT_TRUE(QFile::exists(middle->path()));
    // tabtype keeps the value it had before any card button was used; only Quarantine changes it.
    EXPECT_EQ(f.app.core->tabtype, 10);
}

TEST(NotificationWindow, ASecondClickWhileTheCardLeavesMovesTheOlderCardsOnce)
{
    Cards f;
    f.postThree();
    // The cards were already placed instantly; only the leaving slide that follows now waits for
    // finishAnimation.
    UiTiming::setInstant(false);
    NotificationCellView *top = f.card(QStringLiteral("c.plist"));
    ASSERT_TRUE(PersonClicks::click(top->buttonIgnore()));
    ASSERT_TRUE(f.column()->amiation());
    // The second click lands while the first removal is still sliding.
    top->buttonIgnore()->click(); // at once, before the slide can end
    // Its 30 seconds running out meanwhile asks for it again, harmlessly.
    f.column()->removeSelf({top, true});
    EXPECT_EQ(f.column()->waitingRemovals(), 1);
    f.column()->finishAnimation();
    ASSERT_TRUE(f.waitUntilGone(QStringLiteral("c.plist")));
    // b and a move up by one card, not two: 0 and 120.
    EXPECT_EQ(f.tops(), (QList<int>{0, 120}));
    EXPECT_EQ(f.column()->waitingRemovals(), 0);
    EXPECT_FALSE(f.column()->amiation());
}

TEST(NotificationWindow, QuarantineRemovesTheFileAndShowsTheScanPage)
{
    Cards f;
    const AdwarePtr kept = f.threat(QStringLiteral("~/Library/LaunchAgents/kept.plist"));
    // A path outside the home folder, next to one inside it, so only the clicked card's file
    // should go.
    const AdwarePtr removed = f.threat(QStringLiteral("/Library/Application Support/VSearch/agent.plist"));
    f.post(kept);
    f.post(removed);
    // Hidden first so the test can see Quarantine bring the window back.
    f.app.window()->hide();
    ASSERT_EQ(f.app.core->tabtype, 10);

    ASSERT_TRUE(PersonClicks::click(f.card(QStringLiteral("agent.plist"))->buttonRemove()));
    EXPECT_FALSE(QFile::exists(removed->path()));
    EXPECT_TRUE(removed->isDeleted());
    EXPECT_TRUE(QFile::exists(kept->path()));
    // Quarantine switches tabtype from 10 to 20 and shows the main window.
    EXPECT_EQ(f.app.core->tabtype, 20);
    EXPECT_TRUE(f.app.window()->isVisible());
    ASSERT_TRUE(f.waitUntilGone(QStringLiteral("agent.plist")));
    EXPECT_EQ(f.names(), QStringList{QStringLiteral("kept.plist")});
    // The remaining card moves up to the top slot.
    EXPECT_EQ(f.tops(), QList<int>{0});
}

TEST(NotificationWindow, AThreatQuarantineCannotRemoveIsListedOverTheMainWindow)
{
    Cards f;
    // A system folder the remover always refuses.
    const QString folder = MacVolumeBuilder(f.app.test.volume()).dir(QStringLiteral("/Library/LaunchAgents"));
    f.post(Adware::AdwareWithName(QStringLiteral("LaunchAgents"), true, QStringLiteral("Genieo"), 0,
                                  QUrl::fromLocalFile(folder), QStringLiteral("High Risk")));
    ASSERT_TRUE(PersonClicks::click(f.card(QStringLiteral("LaunchAgents"))->buttonRemove()));
    // The folder survives the removal attempt; instead a FileListWindow becomes a visible child of
    // the main window.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    auto *sheet = f.app.window()->findChild<FileListWindow *>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // The list behind that window holds exactly the folder that could not be removed.
    EXPECT_EQ(f.app.core->directRemoval().fileList().urls(), QList<QUrl>{QUrl::fromLocalFile(folder)});
    EXPECT_EQ(f.app.core->tabtype, 20);
}

TEST(NotificationWindow, ACardLeavesByItselfWhenItsThirtySecondsAreUpWithoutMovingTheOthers)
{
    Cards f;
    f.postThree();
    QTimer *lifetime = f.card(QStringLiteral("b.plist"))->lifetimeTimer();
    // A single-shot timer: expiring once is enough to remove the card.
    EXPECT_EQ(lifetime->interval(), NotificationWindow::kLifetimeMilliseconds);
    EXPECT_TRUE(lifetime->isSingleShot());
    // start(0) fires on the next turn of the event loop instead of after 30 seconds.
    lifetime->start(0); // the 30 seconds, shortened
    ASSERT_TRUE(f.waitUntilGone(QStringLiteral("b.plist")));
    // Expiry leaves a gap: a stays at 240 instead of moving up, unlike with Ignore.
    EXPECT_EQ(f.tops(), (QList<int>{0, 240}));

    for (NotificationCellView *card : f.column()->cards())
        card->lifetimeTimer()->start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.column()->cards().isEmpty(); }, 10000));
    // Once the last card has gone, the column hides itself again.
    EXPECT_FALSE(f.column()->isVisible());
}

TEST(NotificationWindow, CardsPushedPastTheBottomAreHiddenAndShowAgainWhenTheyMoveBackUp)
{
    Cards f;
    // Whole cards that fit, by integer division. With a column 1056 high, fit = 1056 / 120 = 8, so
    // nine threats are posted.
    const int fit = f.column()->height() / NotificationCellView::kHeight;
    for (int i = 0; i <= fit; ++i)
        f.post(f.threat(QStringLiteral("~/Library/t%1.plist").arg(i)));
    const auto cards = f.column()->cards();
    ASSERT_EQ(cards.size(), fit + 1);
    for (int i = 0; i < fit; ++i)
        EXPECT_TRUE(cards.at(i)->isVisible()) << i;
    NotificationCellView *oldest = cards.last();
    // The oldest card sits at 8 × 120 = 960, and its bottom edge at 1080 passes the 1056-pixel
    // column, so it is hidden.
    EXPECT_FALSE(oldest->isVisible());
    EXPECT_GT(oldest->y() + oldest->height(), f.column()->height());

    // Ignoring the top card moves every older card up one slot. In the example the oldest reaches
    // (8 − 1) × 120 = 840 and shows again.
    ASSERT_TRUE(PersonClicks::click(cards.first()->buttonIgnore()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return oldest->isVisible(); }, 10000));
    EXPECT_EQ(oldest->y(), (fit - 1) * NotificationCellView::kHeight);
}

TEST(NotificationWindow, AClickOnTheCardDismissesItAndBringsTheMainWindowForward)
{
    Cards f;
    const AdwarePtr threat = f.threat(QStringLiteral("~/Library/a.plist"));
    f.post(threat);
    f.app.window()->hide();
    NotificationCellView *card = f.column()->cards().first();
    // A point on the card above its labels and buttons, so the click hits the card itself.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(300, 20));
    ASSERT_TRUE(f.waitUntilGone(QStringLiteral("a.plist")));
    EXPECT_TRUE(f.app.window()->isVisible());
    // A click on the card neither removes the file nor changes tabtype.
    EXPECT_TRUE(QFile::exists(threat->path()));
    EXPECT_EQ(f.app.core->tabtype, 10);
}

TEST(NotificationWindow, ARealTimeScanWithThreatsEndsInCardsAndThenTheAlert)
{
    LaunchedApp app;
    const QStringList footprints{QStringLiteral("/Library/LaunchAgents/net.culater.SIMBL.Agent.plist"),
                                 QStringLiteral("/Library/LaunchAgents/com.genieo.completer.update.plist")};
    MacVolumeBuilder mac(app.test.volume());
    // The footprint files exist before launch, so the real-time scan finds both.
    for (const QString &path : footprints)
        mac.file(path);
    app.launch();
    ScanDriver &driver = app.core->scanDriver();
    driver.setWholeDiskAccess(false);
    app.window()->hide();
    // The scripted alert answers "Remove" when it is shown.
    app.test.alerts().answer(QStringLiteral("Remove"));

    // Every other observer of the scan's end runs before the alert is shown.
    qsizetype alertsAtTheEnd = -1;
    // This receiver, with the main window as its context, records how many alerts had been
    // requested when scanFinished is emitted.
    QObject::connect(&driver, &ScanDriver::scanFinished, app.window(),
                     [&] { alertsAtTheEnd = app.test.alerts().requests().size(); });
    QSignalSpy finished(&driver, &ScanDriver::scanFinished);
    app.core->realTime().scanAdwareRealTime();
    ASSERT_TRUE(finished.wait(30000));
    // Zero means the alert is requested only after scanFinished has been delivered to its
    // receivers.
    EXPECT_EQ(alertsAtTheEnd, 0);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.test.alerts().requests().isEmpty(); }, 10000));
    const auto request = app.test.alerts().requests().first();
    EXPECT_EQ(request.messageText, QStringLiteral("Alert"));
    // The Part's text, then what was found.
    EXPECT_TRUE(request.informativeText.startsWith(QStringLiteral("Potential threat detected\nAdware Found: ")));
    EXPECT_EQ(request.buttons, (QStringList{QStringLiteral("Ignore"), QStringLiteral("Remove"),
                                            QStringLiteral("Remind Me Later")}));
    // The "Remove" answer is what brought the hidden main window forward.
    EXPECT_TRUE(app.window()->isVisible()); // "Remove"

    NotificationWindow *column = app.delegate->notificationWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return column->cards().size() == footprints.size(); }, 10000));
    QStringList shown = column->todaysAdware();
    QStringList expected;
    for (const QString &path : footprints)
        expected.append(app.host(path));
    shown.sort();
    expected.sort();
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(column->isVisible());

    // Quarantine from a card: the file goes, and so does its row of the Scan list.
    const QAbstractItemModel *list = app.window()->scanObj()->tblAdwareList()->model();
    ASSERT_EQ(list->rowCount(), footprints.size());
    NotificationCellView *card = column->cards().first();
    const QString removed = card->adwarea()->path();
    ASSERT_TRUE(PersonClicks::click(card->buttonRemove()));
    EXPECT_FALSE(QFile::exists(removed));
    EXPECT_EQ(app.core->tabtype, 20);
    // Quarantining from a card also drops that file's row from the Scan page's list.
    EXPECT_EQ(list->rowCount(), footprints.size() - 1);
}

// Without a compositor (offscreen counts as none) the column was a black
// strip: its see-through parts are drawn black. There it is opaque and every
// pixel of a card is painted.
TEST(NotificationWindow, WithoutACompositorTheCardsAreOpaqueToTheirCorners)
{
    // isRunningOn takes a platform name and a flag: offscreen and minimal report none even with
    // the flag set, xcb follows the flag, and wayland reports one even without it.
    EXPECT_FALSE(Compositing::isRunningOn(QStringLiteral("offscreen"), true));
    EXPECT_FALSE(Compositing::isRunningOn(QStringLiteral("minimal"), true));
    EXPECT_FALSE(Compositing::isRunningOn(QStringLiteral("xcb"), false));
    EXPECT_TRUE(Compositing::isRunningOn(QStringLiteral("xcb"), true));
    EXPECT_TRUE(Compositing::isRunningOn(QStringLiteral("wayland"), false));

    Cards f;
    ASSERT_FALSE(Compositing::isRunning()) << "the tests run offscreen";
    NotificationWindow *column = f.column();
    EXPECT_FALSE(column->isTranslucent());
    EXPECT_FALSE(column->testAttribute(Qt::WA_TranslucentBackground));
    f.post(f.threat(QStringLiteral("~/Library/LaunchAgents/a.plist")));
    ASSERT_EQ(column->cards().size(), 1);
    NotificationCellView *card = column->cards().first();
    EXPECT_TRUE(card->isOpaque());
    // The image starts fully transparent, so any pixel the card leaves unpainted keeps alpha 0.
    // The four corners and a point near the left edge at mid-height are sampled.
    QImage drawn(card->size(), QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    card->render(&drawn);
    for (const QPoint corner : {QPoint(0, 0), QPoint(drawn.width() - 1, 0), QPoint(0, drawn.height() - 1),
                                QPoint(drawn.width() - 1, drawn.height() - 1), QPoint(3, drawn.height() / 2)})
        EXPECT_EQ(qAlpha(drawn.pixel(corner)), 255) << corner.x() << "," << corner.y();

    // With a compositor the edges are see-through again.
    column->setTranslucent(true);
    EXPECT_FALSE(card->isOpaque());
    drawn.fill(Qt::transparent);
    card->render(&drawn);
    EXPECT_LT(qAlpha(drawn.pixel(0, 0)), 255);
}
