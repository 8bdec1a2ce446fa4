#pragma once

#include "services/Clock.h"
#include "services/WallClockTimer.h"

#include <QObject>

class UserDefaults;

// Applies the quarantine's age rule once a day: items kept longer than the
// preferences' number of days (default 30) are deleted for good, and then
// the oldest ones while the vault holds more than its total limit (default
// 5 GiB). A wall-clock timer, so a day is a day of the clock however the
// machine slept; it runs once at start() too. Owned by the application
// object, main thread only.
class QuarantinePurger : public QObject
{
    Q_OBJECT
public:
    explicit QuarantinePurger(UserDefaults &defaults, Clock &clock = Clock::system(), QObject *parent = nullptr);

    void start();
    // Purges now and arms the timer for a day later; answers how many went.
    int purgeNow();
    const WallClockTimer &timer() const { return m_timer; }

private:
    UserDefaults &m_defaults;
    Clock &m_clock;
    WallClockTimer m_timer;
};
