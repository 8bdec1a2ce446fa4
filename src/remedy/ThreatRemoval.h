#pragma once

#include "platform/ItemRemover.h"
#include "scan/Adware.h"

#include <QHash>
#include <QList>
#include <functional>
#include <memory>

class ItemRemover;
class Platform;
class QuarantineVault;

// The bookkeeping of one page's removals: the Scan page and the Reports page
// each keep one. It deletes the selected threats for good and sorts every
// threat of the list into removed (or already gone), failed and left alone,
// setting the threats' isDeleted and isNoAction flags on the way. The lists
// hold the outcome of the last removal until the next one empties them.
// Main thread only. A remover given is not owned.
class AlertPresenter;

class ThreatRemoval
{
public:
    // The orders in which a report's threat list is rebuilt from the outcome.
    enum class Order { FailedRemovedLeftAlone, FailedLeftAloneRemoved, RemovedFailedLeftAlone };

    // Deletes through an ItemRemover anchored at the volume root.
    explicit ThreatRemoval(const QString &volumeRoot);
    // The same on the platform's volume, taking items into the quarantine
    // vault beside the platform's preferences.
    explicit ThreatRemoval(Platform &platform);
    ~ThreatRemoval();

    // Deletes through remover instead (nullptr: the own one again).
    void setRemover(ItemRemover *remover);
    ItemRemover &remover() const { return *m_remover; }

    // From now on removal takes items into the vault instead of deleting
    // them, and keeps the previous content of files it changes (nullptr:
    // delete for good again). The report id is recorded with each entry.
    void setVault(std::shared_ptr<QuarantineVault> vault) { m_vault = std::move(vault); }
    const std::shared_ptr<QuarantineVault> &vault() const { return m_vault; }
    void setReportId(const QString &reportId) { m_reportId = reportId; }

    const QList<AdwarePtr> &deletedAdware() const { return m_deletedAdware; }
    const QList<AdwarePtr> &unDeletedAdware() const { return m_unDeletedAdware; }
    const QList<AdwarePtr> &notActionAdware() const { return m_notActionAdware; }
    // The failed threats the vault refused as too large: the user is asked
    // once whether to delete them for good (they cannot come back), and on
    // Yes they are removed again without the vault.
    void offerToDeleteTooLarge(AlertPresenter &alerts);
    // The threats left alone that are still on the volume: the ones that
    // remain (one already gone, say removed earlier, does not).
    qsizetype leftAloneOnDisk() const;
    qint32 deletedCount() const { return m_deletedCount; }

    // Deletes one threat's item, and only the item the scan found there
    // (its identity, when the record has one); true when it counts as
    // removed (nothing was there, or the deletion left nothing behind). A
    // setting finding (one with a settingKey) is not deleted: its one setting
    // is reset inside the file (SettingReset), and it counts as removed when
    // that succeeds.
    bool deleteThreat(const Adware &adware);
    // Why the threat's last removal failed ("changed since the scan", a
    // protected folder, ...); empty when it did not fail.
    QString failureReason(const Adware &adware) const { return m_failureReasons.value(&adware); }
    QString failureReason(const AdwarePtr &adware) const { return m_failureReasons.value(adware.get()); }

    // removeThisAdware: each threat in order is deleted and appended once to
    // the removed or the failed list. clearNoActionFirst: the Scan page's
    // variant, which first clears isNoAction on every threat of the array.
    void removeThisAdware(const QList<AdwarePtr> &threats, bool clearNoActionFirst = false);

    // Marks a threat as left alone and appends it to the No Action list once.
    void markNoAction(const AdwarePtr &adware);

    void emptyLists();
    void emptyRemovedAndFailed();

    // A new list made of the three outcome lists in the given order.
    QList<AdwarePtr> outcomeList(Order order) const;

private:
    // The item at path goes: into the vault when there is one, else for good.
    ItemRemover::Outcome takeItem(const Adware &adware, const QString &path,
                                  const std::optional<ItemIdentity> &identity);
    // A change inside a file, with its previous content kept in the vault.
    bool changeFile(const Adware &adware, const std::function<bool()> &change);
    static void appendOnce(QList<AdwarePtr> &list, const AdwarePtr &adware, bool *appended = nullptr);

    QString m_volumeRoot;
    std::unique_ptr<ItemRemover> m_ownRemover;
    std::shared_ptr<QuarantineVault> m_vault;
    QString m_reportId;
    ItemRemover *m_remover;
    QList<AdwarePtr> m_deletedAdware;
    QList<AdwarePtr> m_unDeletedAdware;
    QList<AdwarePtr> m_notActionAdware;
    QHash<const Adware *, QString> m_failureReasons;
    qint32 m_deletedCount = 0;
};
