#pragma once

#include "services/Clock.h"
#include "services/DataUpdateCheck.h"
#include "services/WallClockTimer.h"

#include <QObject>
#include <QPointer>

class UserDefaults;

// The daily check for newer detection data: while the preference
// "DetectionDataAutomaticUpdate" is on (the default), a day after the last
// check (or a minute after the start when it is overdue) it runs a
// DataUpdateCheck against the update URL of the preferences and logs what
// became of it; a newer signed bundle is installed and used from the next
// start. A wall-clock timer, so a day is a day of the clock however the
// machine slept. Owned by the application object, main thread only.
class AutomaticDataUpdate : public QObject
{
    Q_OBJECT
public:
    AutomaticDataUpdate(UserDefaults &defaults, QString stateFolder, Clock &clock = Clock::system(),
                        QObject *parent = nullptr);
    ~AutomaticDataUpdate() override;

    // Arms the timer for the next check.
    void start();
    // Checks now when the preference allows it (else only re-arms); false
    // when no check was started.
    bool checkNow();
    bool isChecking() const { return m_check != nullptr; }
    const WallClockTimer &timer() const { return m_timer; }

Q_SIGNALS:
    // A check has ended (whatever its outcome).
    void checked();

private:
    void finished();

    UserDefaults &m_defaults;
    QString m_stateFolder;
    Clock &m_clock;
    WallClockTimer m_timer;
    QPointer<DataUpdateCheck> m_check;
};
