#include "app/QuarantinePurger.h"

#include "core/Preferences.h"
#include "remedy/QuarantineVault.h"

QuarantinePurger::QuarantinePurger(UserDefaults &defaults, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_timer(clock)
{
    connect(&m_timer, &WallClockTimer::fired, this, &QuarantinePurger::purgeNow);
}

void QuarantinePurger::start()
{
    purgeNow();
}

int QuarantinePurger::purgeNow()
{
    const Preferences preferences(m_defaults);
    const std::shared_ptr<QuarantineVault> vault = QuarantineVault::forDefaults(m_defaults);
    const int purged = vault->purge(int(preferences.integer(Preferences::Key::kQuarantineMaxAgeDays)),
                                    preferences.integer(Preferences::Key::kQuarantineMaxTotal));
    m_timer.arm(m_clock.now().addDays(1));
    return purged;
}
