#include "app/AutomaticDataUpdate.h"

#include "core/Preferences.h"
#include "platform/Log.h"
#include "services/DataUpdateCheck.h"

#include <QUrl>

AutomaticDataUpdate::AutomaticDataUpdate(UserDefaults &defaults, QString stateFolder, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_stateFolder(std::move(stateFolder))
    , m_clock(clock)
    , m_timer(clock)
{
    connect(&m_timer, &WallClockTimer::fired, this, &AutomaticDataUpdate::checkNow);
}

AutomaticDataUpdate::~AutomaticDataUpdate() = default;

void AutomaticDataUpdate::start()
{
    const QDateTime last = Preferences(m_defaults).date(Preferences::Key::DetectionDataLastCheck);
    const QDateTime soonest = m_clock.now().addSecs(60);
    // A check date in the future (a clock set back) counts as overdue.
    const QDateTime next = last.isValid() && last <= m_clock.now() ? last.addDays(1) : soonest;
    m_timer.arm(std::max(next, soonest));
}

bool AutomaticDataUpdate::checkNow()
{
    m_timer.arm(m_clock.now().addDays(1));
    const Preferences preferences(m_defaults);
    if (m_check || !preferences.boolValue(Preferences::Key::DetectionDataAutomaticUpdate))
        return false;
    m_check = new DataUpdateCheck(m_stateFolder, this);
    const QString url = preferences.string(Preferences::Key::DetectionDataUpdateURL);
    if (!url.isEmpty())
        m_check->setUpdateUrl(QUrl(url));
    connect(m_check, &DataUpdateCheck::finished, this, &AutomaticDataUpdate::finished, Qt::QueuedConnection);
    m_check->start();
    return true;
}

void AutomaticDataUpdate::finished()
{
    if (!m_check)
        return;
    const DataUpdateCheck::Outcome outcome = m_check->outcome();
    m_check->deleteLater();
    m_check = nullptr;
    Preferences(m_defaults).setValue(Preferences::Key::DetectionDataLastCheck, m_clock.now());
    if (outcome.kind == DataUpdateCheck::Kind::Failed)
        Log::warning(QStringLiteral("Daily detection data check: %1").arg(outcome.message));
    else
        Log::line(QStringLiteral("Daily detection data check: %1").arg(outcome.message));
    Q_EMIT checked();
}
