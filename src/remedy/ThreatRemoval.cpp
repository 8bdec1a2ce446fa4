#include "remedy/ThreatRemoval.h"

#include "platform/AlertPresenter.h"
#include "platform/ItemRemover.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/Volume.h"
#include "remedy/ForcedExtensionRemoval.h"
#include "remedy/LaunchItemRemoval.h"
#include "remedy/PersistenceRemoval.h"
#include "remedy/QuarantineVault.h"
#include "remedy/SettingReset.h"
#include "scan/BrowserSettings.h"
#include "scan/PersistenceSources.h"

#include <algorithm>

ThreatRemoval::ThreatRemoval(const QString &volumeRoot)
    : m_volumeRoot(volumeRoot)
    , m_ownRemover(std::make_unique<ItemRemover>(volumeRoot))
    , m_remover(m_ownRemover.get())
{
}

ThreatRemoval::ThreatRemoval(Platform &platform)
    : ThreatRemoval(platform.volume().root())
{
    m_vault = QuarantineVault::forDefaults(platform.defaults());
}

ThreatRemoval::~ThreatRemoval() = default;

void ThreatRemoval::setRemover(ItemRemover *remover)
{
    m_remover = remover ? remover : m_ownRemover.get();
}

bool ThreatRemoval::deleteThreat(const Adware &adware)
{
    const QString path = adware.path();
    // A crontab line, a hook key, or something of the system's trees.
    QString error;
    std::optional<bool> handled;
    const QString &key = adware.details().settingKey;
    const auto removePersistence = [&] {
        handled = PersistenceRemoval::remove(m_remover->anchor(), adware, &error);
        return handled.value_or(false);
    };
    // A crontab line or a login hook is taken out of its file: the file's
    // previous content is kept.
    if (key == PersistenceSources::kCrontabLine || key == QLatin1String("LoginHook") || key == QLatin1String("LogoutHook"))
        changeFile(adware, removePersistence);
    else
        removePersistence();
    if (handled) {
        if (*handled) {
            m_failureReasons.remove(&adware);
            return true;
        }
        m_failureReasons.insert(&adware, error);
        Log::line(QStringLiteral("Could not remove %1 (%2)").arg(path, error));
        return false;
    }
    // A browser setting finding is never deleted: its one setting is reset
    // inside the file instead.
    if (!adware.details().settingKey.isEmpty() && BrowserSettings::takesFile(path)) {
        const ThreatDetails &details = adware.details();
        SettingReset::Outcome outcome;
        changeFile(adware, [&] {
            outcome = SettingReset(m_remover->anchor()).reset(path, details.settingKey, details.settingValue);
            return outcome.reset;
        });
        if (outcome.reset)
            m_failureReasons.remove(&adware);
        else
            m_failureReasons.insert(&adware, outcome.reason);
        return outcome.reset;
    }
    // Nothing there counts as removed: the remover looks the path up the way
    // the presence check does, so the two never disagree.
    // A launch item takes what it starts when that is its own. What it starts
    // is read before the plist goes, and taken only once the plist itself,
    // still the item the scan found, is gone.
    // An extension a policy forces comes back while the policy stands.
    if (const QString refused = ForcedExtensionRemoval::refusal(m_remover->anchor(), adware); !refused.isEmpty()) {
        m_failureReasons.insert(&adware, refused);
        Log::line(QStringLiteral("Could not remove %1 (%2)").arg(path, refused));
        return false;
    }
    QStringList companions = LaunchItemRemoval::isLaunchItemFinding(adware)
        ? LaunchItemRemoval::companions(Volume(m_remover->anchor(), QString()), path)
        : QStringList();
    // A policy that forced an extension takes the extension along.
    companions += ForcedExtensionRemoval::forcedCopies(m_remover->anchor(), adware);
    const ItemRemover::Outcome outcome = takeItem(adware, path, adware.identity());
    if (outcome.result == ItemRemover::Result::NotRemoved) {
        m_failureReasons.insert(&adware, outcome.reason);
        Log::line(QStringLiteral("Could not remove %1 (%2)").arg(path, outcome.reason));
        return false;
    }
    QStringList left;
    for (const QString &companion : companions) {
        const ItemRemover::Outcome taken = takeItem(adware, companion, std::nullopt);
        if (taken.result == ItemRemover::Result::NotRemoved) {
            Log::line(QStringLiteral("Could not remove %1, started by %2 (%3)").arg(companion, path, taken.reason));
            left.append(companion + QStringLiteral(": ") + taken.reason);
        }
    }
    if (left.isEmpty()) {
        m_failureReasons.remove(&adware);
        return true;
    }
    m_failureReasons.insert(&adware, QStringLiteral("what it starts was left: ") + left.join(QStringLiteral("; ")));
    return false;
}

ItemRemover::Outcome ThreatRemoval::takeItem(const Adware &adware, const QString &path,
                                             const std::optional<ItemIdentity> &identity)
{
    if (!m_vault)
        return m_remover->removeItem(path, identity);
    const QuarantineVault::Origin origin{m_reportId, adware.name(), adware.infections(), adware.details().reason};
    return m_vault->take(*m_remover, path, identity, origin).outcome;
}

bool ThreatRemoval::changeFile(const Adware &adware, const std::function<bool()> &change)
{
    if (!m_vault || adware.details().settingKey.isEmpty())
        return change();
    const QuarantineVault::Origin origin{m_reportId, adware.name(), adware.infections(), adware.details().reason};
    // A file that is not there (or not a plain file) has nothing to keep;
    // the change itself then says what became of the finding.
    const std::optional<QString> kept = m_vault->keepPrevious(m_remover->anchor(), adware.path(), origin);
    const bool changed = change();
    if (kept)
        m_vault->sealChange(*kept, changed);
    return changed;
}

void ThreatRemoval::removeThisAdware(const QList<AdwarePtr> &threats, bool clearNoActionFirst)
{
    m_deletedCount = 0;
    if (clearNoActionFirst) {
        for (const AdwarePtr &adware : threats) {
            if (adware)
                adware->setIsNoAction(false);
        }
    }
    // Policies first: an extension one of them forces can only go once the
    // policy has gone.
    QList<AdwarePtr> ordered;
    for (const AdwarePtr &adware : threats) {
        if (adware && ForcedExtensionRemoval::isPolicyFinding(*adware))
            ordered.append(adware);
    }
    for (const AdwarePtr &adware : threats) {
        if (adware && !ForcedExtensionRemoval::isPolicyFinding(*adware))
            ordered.append(adware);
    }
    for (const AdwarePtr &adware : std::as_const(ordered)) {
        const bool removed = deleteThreat(*adware);
        adware->setIsDeleted(removed);
        adware->setIsNoAction(false);
        if (removed) {
            bool appended = false;
            appendOnce(m_deletedAdware, adware, &appended);
            if (appended)
                ++m_deletedCount;
        } else {
            appendOnce(m_unDeletedAdware, adware);
        }
    }
}

void ThreatRemoval::markNoAction(const AdwarePtr &adware)
{
    if (!adware)
        return;
    adware->setIsNoAction(true);
    appendOnce(m_notActionAdware, adware);
}

void ThreatRemoval::offerToDeleteTooLarge(AlertPresenter &alerts)
{
    if (!m_vault)
        return;
    QList<AdwarePtr> large;
    QStringList names;
    for (const AdwarePtr &adware : std::as_const(m_unDeletedAdware)) {
        if (failureReason(adware).contains(QuarantineVault::tooLargeText())) {
            large.append(adware);
            names.append(adware->name());
        }
    }
    if (large.isEmpty())
        return;
    const QString question =
        large.size() == 1
            ? QStringLiteral("%1 is too large for the quarantine. Delete it for good? It cannot be restored.")
                  .arg(names.first())
            : QStringLiteral("%1 items are too large for the quarantine: %2. Delete them for good? They cannot be "
                             "restored.")
                  .arg(large.size())
                  .arg(names.join(QStringLiteral(", ")));
    if (!alerts.askYesNo(question, QStringLiteral("Too Large for the Quarantine")))
        return;
    for (const AdwarePtr &adware : std::as_const(large))
        m_unDeletedAdware.removeAll(adware);
    const qint32 before = m_deletedCount;
    m_vault->setDeleteLarge(true);
    removeThisAdware(large);
    m_vault->setDeleteLarge(false);
    m_deletedCount += before;
}

qsizetype ThreatRemoval::leftAloneOnDisk() const
{
    return std::count_if(m_notActionAdware.cbegin(), m_notActionAdware.cend(),
                         [this](const AdwarePtr &adware) { return adware->isPresent(m_volumeRoot); });
}

void ThreatRemoval::emptyLists()
{
    emptyRemovedAndFailed();
    m_notActionAdware.clear();
}

void ThreatRemoval::emptyRemovedAndFailed()
{
    m_failureReasons.clear();
    m_deletedAdware.clear();
    m_unDeletedAdware.clear();
}

QList<AdwarePtr> ThreatRemoval::outcomeList(Order order) const
{
    QList<AdwarePtr> list;
    switch (order) {
    case Order::FailedRemovedLeftAlone:
        list << m_unDeletedAdware << m_deletedAdware << m_notActionAdware;
        break;
    case Order::FailedLeftAloneRemoved:
        list << m_unDeletedAdware << m_notActionAdware << m_deletedAdware;
        break;
    case Order::RemovedFailedLeftAlone:
        list << m_deletedAdware << m_unDeletedAdware << m_notActionAdware;
        break;
    }
    return list;
}

void ThreatRemoval::appendOnce(QList<AdwarePtr> &list, const AdwarePtr &adware, bool *appended)
{
    const bool add = adware && !list.contains(adware);
    if (add)
        list.append(adware);
    if (appended)
        *appended = add;
}
