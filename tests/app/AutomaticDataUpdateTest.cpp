#include "app/AutomaticDataUpdate.h"
#include "core/Preferences.h"
#include "platform/UserStateFolder.h"
#include "scan/DetectionData.h"
#include "support/TestHttpServer.h"
#include "support/TestPlatform.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class SetClock : public Clock
{
public:
    QDateTime now() const override { return time; }
    QDateTime time = QDateTime(QDate(2026, 12, 13), QTime(9, 0));
};

} // namespace

// The daily check asks the update server once a day, a minute after the
// start when it is overdue, remembers when it asked, and asks nothing while
// the user has turned it off.
TEST(AutomaticDataUpdate, AsksOnceADayAndNotWhenTurnedOff)
{
    TestPlatform test;
    TestHttpServer server;
    server.answers.insert(QStringLiteral("/manifest.json"),
                          {200, QStringLiteral(R"({"dataVersion": "%1", "bundle": "b", "signature": "s", "size": 10})")
                                    .arg(DetectionData::inUse().dataVersion())
                                    .toUtf8()});
    Preferences preferences(test.platform().defaults());
    preferences.setValue(Preferences::Key::DetectionDataUpdateURL, server.url(QStringLiteral("/manifest.json")).toString());
    SetClock clock;
    AutomaticDataUpdate update(test.platform().defaults(),
                               UserStateFolder::forSettingsFile(test.platform().defaults().fileName()), clock);

    // Never checked: a minute after the start.
    update.start();
    EXPECT_EQ(update.timer().due(), clock.time.addSecs(60));
    QSignalSpy checked(&update, &AutomaticDataUpdate::checked);
    ASSERT_TRUE(update.checkNow());
    ASSERT_TRUE(checked.wait(10000));
    EXPECT_EQ(server.requested, QStringList{QStringLiteral("/manifest.json")});
    EXPECT_EQ(preferences.date(Preferences::Key::DetectionDataLastCheck), clock.time);
    EXPECT_EQ(update.timer().due(), clock.time.addDays(1));

    // A later start waits for the day to pass since that check.
    const QDateTime checkedAt = clock.time;
    clock.time = clock.time.addSecs(3 * 3600);
    update.start();
    EXPECT_EQ(update.timer().due(), checkedAt.addDays(1));

    // Turned off: the day passes without a question.
    preferences.setBool(Preferences::Key::DetectionDataAutomaticUpdate, false);
    EXPECT_FALSE(update.checkNow());
    EXPECT_EQ(server.requested.size(), 1);
    EXPECT_EQ(update.timer().due(), clock.time.addDays(1));
}
