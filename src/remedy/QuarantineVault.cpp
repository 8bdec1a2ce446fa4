#include "remedy/QuarantineVault.h"

#include "core/Preferences.h"
#include "platform/AnchoredPath.h"
#include "platform/FileDescriptor.h"
#include "platform/FileKind.h"
#include "platform/FileLock.h"
#include "platform/FileName.h"
#include "platform/Log.h"
#include "platform/UserStateFile.h"
#include "platform/UserDefaults.h"
#include "platform/UserStateFolder.h"
#include "platform/Volume.h"
#include "remedy/QuarantineIndex.h"
#include "remedy/QuarantineRestorer.h"
#include "remedy/TreeCopier.h"
#include "platform/TreeHash.h"
#include "remedy/VaultFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> s_crashStep{0};

void crashPoint(QuarantineVault::Step step)
{
    if (s_crashStep.load() == int(step))
        ::kill(::getpid(), SIGKILL);
}

// Oldest first, the way the index keeps them.
void sortByDate(QList<QuarantineEntry> &entries)
{
    std::sort(entries.begin(), entries.end(), [](const QuarantineEntry &a, const QuarantineEntry &b) {
        return std::pair(a.date, a.id) < std::pair(b.date, b.id);
    });
}

ItemRemover::Outcome notTaken(const QString &why)
{
    return {ItemRemover::Result::NotRemoved, why};
}

} // namespace

QString QuarantineVault::folderForSettings(const QString &settingsFile)
{
    return UserStateFolder::forSettingsFile(settingsFile) + QStringLiteral("/Quarantine");
}

std::shared_ptr<QuarantineVault> QuarantineVault::forDefaults(UserDefaults &defaults)
{
    auto vault = std::make_shared<QuarantineVault>(folderForSettings(defaults.fileName()));
    vault->setItemLimit(Preferences(defaults).integer(Preferences::Key::kQuarantineItemLimit));
    // The start-up step: the first use in a process settles what a crash
    // left half done.
    static QSet<QString> s_recovered;
    if (!s_recovered.contains(vault->folder()) && QFileInfo::exists(vault->folder())) {
        s_recovered.insert(vault->folder());
        vault->recover();
    }
    return vault;
}

QuarantineVault::QuarantineVault(const QString &folder)
    : m_vault(std::make_unique<VaultFolder>(folder))
{
}

QuarantineVault::~QuarantineVault() = default;

QString QuarantineVault::folder() const
{
    return m_vault->path();
}

void QuarantineVault::setCrashStepForTests(Step step)
{
    s_crashStep.store(int(step));
}

bool QuarantineVault::fail(const QString &message)
{
    m_error = message;
    Log::warning(message);
    return false;
}

bool QuarantineVault::begin()
{
    m_error.clear();
    return m_vault->open() || fail(m_vault->error());
}

// Every change holds the vault's lock: two processes never write one index.
#define VAULT_LOCKED(failure)                                                                     \
    if (!begin())                                                                                 \
        return failure;                                                                           \
    FileLock lock(m_vault->path() + QStringLiteral("/vault.lock"));                               \
    if (!lock.lock(UserStateFile::kLockWaitMs)) {                                                 \
        fail(QStringLiteral("the quarantine is in use by another process: ") + lock.error());    \
        return failure;                                                                           \
    }

QuarantineVault::Taken QuarantineVault::take(ItemRemover &remover, const QString &path,
                                             const std::optional<ItemIdentity> &identity, const Origin &origin)
{
    VAULT_LOCKED((Taken{notTaken(m_error), {}, false}))
    const ItemRemover::Located item = remover.locate(path, identity);
    if (item.parent < 0)
        return {item.outcome, {}, false};
    const FileDescriptor parent(item.parent);
    QuarantineEntry entry;
    entry.volume = remover.anchor();
    entry.originalPath = QDir::cleanPath(path);
    entry.date = QDateTime::currentDateTimeUtc();
    entry.reportId = origin.reportId;
    entry.name = origin.name;
    entry.family = origin.family;
    entry.reason = origin.reason;
    entry.kind = QuarantineEntry::kindOf(item.mode, FileName::decode(item.leaf));
    entry.device = item.device;
    entry.inode = item.inode;
    return takeLocated(remover, item, path, entry);
}

QuarantineVault::Taken QuarantineVault::takeLocated(ItemRemover &remover, const ItemRemover::Located &item,
                                                    const QString &path, QuarantineEntry &entry)
{
    const TreeHash::Result measured = TreeHash::of(item.parent, item.leaf, false);
    if (!measured.error.isEmpty())
        return {notTaken(QStringLiteral("cannot be read whole: ") + measured.error), {}, false};
    entry.size = measured.bytes;
    const bool tooLarge = measured.bytes > m_itemLimit;
    if (tooLarge && !m_deleteLarge)
        return {notTaken(tooLargeText()), {}, false};
    const std::optional<QString> id = m_vault->makeEntry();
    if (!id)
        return {notTaken(m_vault->error()), {}, false};
    entry.id = *id;
    const FileDescriptor entryFd(m_vault->openEntry(entry.id));
    recordParentModes(remover.anchor(), path, entry);
    if (tooLarge) {
        // The user agreed to lose it: deleted, and recorded as such.
        const ItemRemover::Outcome outcome = remover.removeLocated(item, path);
        entry.state = QuarantineEntry::State::Deleted;
        if (outcome.result == ItemRemover::Result::NotRemoved) {
            m_vault->removeFromEntry(entry.id);
            return {outcome, {}, false};
        }
        store(entryFd.get(), entry);
        Log::line(QStringLiteral("Deleted %1 outright (%2 bytes, above the quarantine's limit)").arg(path).arg(entry.size));
        return {outcome, entry.id, true};
    }
    entry.state = QuarantineEntry::State::Moving;
    if (entryFd.get() < 0 || !m_vault->writeMeta(entryFd.get(), entry)) {
        m_vault->removeFromEntry(entry.id);
        return {notTaken(m_vault->error()), {}, false};
    }
    crashPoint(Step::Journal);
    if (remover.moveLocated(item, entryFd.get(), "item") == 0) {
        crashPoint(Step::Moved);
        struct stat moved;
        if (::fstatat(entryFd.get(), "item", &moved, AT_SYMLINK_NOFOLLOW) != 0 || quint64(moved.st_dev) != item.device
            || quint64(moved.st_ino) != item.inode) {
            // Swapped between the check and the rename: put back what came.
            ::renameat2(entryFd.get(), "item", item.parent, item.leaf.constData(), RENAME_NOREPLACE);
            m_vault->removeFromEntry(entry.id);
            return {notTaken(ItemRemover::changedText() + QStringLiteral(" (replaced while it was taken)")), {}, false};
        }
        entry.hash = QString::fromLatin1(TreeHash::of(entryFd.get(), "item").hash);
    } else if (errno != EXDEV) {
        const QString why = FileKind::systemError(errno);
        m_vault->removeFromEntry(entry.id);
        return {notTaken(why), {}, false};
    } else if (!copyIn(item, entryFd.get(), entry)) {
        m_vault->removeFromEntry(entry.id);
        return {notTaken(m_error), {}, false};
    } else {
        const ItemRemover::Outcome removed = remover.removeLocated(item, path);
        crashPoint(Step::OriginalRemoved);
        if (removed.result == ItemRemover::Result::NotRemoved) {
            // A whole copy is kept; what stayed of the original is reported.
            entry.state = QuarantineEntry::State::Stored;
            store(entryFd.get(), entry);
            return {removed, entry.id, false};
        }
    }
    entry.state = QuarantineEntry::State::Stored;
    if (!store(entryFd.get(), entry))
        return {notTaken(m_error), entry.id, false};
    Log::line(QStringLiteral("Quarantined %1 as %2").arg(path, entry.id));
    return {{ItemRemover::Result::Removed, {}}, entry.id, false};
}

// The copy path: the copy is made beside, checked against the original, and
// named "item" only once it is whole.
bool QuarantineVault::copyIn(const ItemRemover::Located &item, int entryFd, QuarantineEntry &entry)
{
    entry.state = QuarantineEntry::State::Copying;
    if (!m_vault->writeMeta(entryFd, entry))
        return fail(m_vault->error());
    const TreeHash::Result original = TreeHash::of(item.parent, item.leaf);
    if (original.hash.isEmpty())
        return fail(QStringLiteral("cannot be read whole: ") + original.error);
    const QString copied = TreeCopier::copy(item.parent, item.leaf, entryFd, "item.partial");
    crashPoint(Step::Copied);
    if (!copied.isEmpty())
        return fail(QStringLiteral("the quarantine copy failed (%1); the item was left in place").arg(copied));
    const TreeHash::Result copy = TreeHash::of(entryFd, "item.partial");
    if (copy.hash != original.hash)
        return fail(QStringLiteral("the quarantine copy differs from the item (it changed meanwhile?); "
                                   "the item was left in place"));
    if (::renameat(entryFd, "item.partial", entryFd, "item") != 0 || ::fsync(entryFd) != 0)
        return fail(FileKind::systemError(errno));
    entry.hash = QString::fromLatin1(original.hash);
    entry.state = QuarantineEntry::State::Copied;
    if (!m_vault->writeMeta(entryFd, entry))
        return fail(m_vault->error());
    crashPoint(Step::Verified);
    return true;
}

void QuarantineVault::recordParentModes(const QString &volumeRoot, const QString &path, QuarantineEntry &entry) const
{
    const Volume volume(volumeRoot, QStringLiteral("-"));
    QString folder = volume.volumePath(QDir::cleanPath(path));
    for (int slash = folder.lastIndexOf(u'/'); slash > 0; slash = folder.lastIndexOf(u'/')) {
        folder.truncate(slash);
        struct stat info;
        if (::lstat(FileName::encode(volume.host(folder)).constData(), &info) == 0 && S_ISDIR(info.st_mode))
            entry.parentModes.insert(folder, info.st_mode & 07777);
    }
}

bool QuarantineVault::store(int entryFd, const QuarantineEntry &entry)
{
    if (!m_vault->writeMeta(entryFd, entry))
        return fail(m_vault->error());
    return storeIndex(entry);
}

QList<QuarantineEntry> QuarantineVault::loadIndex()
{
    QuarantineIndex index(m_vault->path());
    if (std::optional<QList<QuarantineEntry>> entries = index.load())
        return *entries;
    if (!index.notice().isEmpty())
        m_notice = index.notice();
    // Missing or damaged: built again from the entries' own records.
    QList<QuarantineEntry> rebuilt;
    for (const QString &id : m_vault->entryIds()) {
        if (const std::optional<QuarantineEntry> meta = m_vault->readMeta(id))
            rebuilt.append(*meta);
    }
    sortByDate(rebuilt);
    index.save(rebuilt);
    return rebuilt;
}

bool QuarantineVault::storeIndex(const QuarantineEntry &entry, bool drop)
{
    QList<QuarantineEntry> entries = loadIndex();
    entries.removeIf([&](const QuarantineEntry &known) { return known.id == entry.id; });
    if (!drop)
        entries.append(entry);
    sortByDate(entries);
    QuarantineIndex index(m_vault->path());
    return index.save(entries) || fail(index.error());
}

std::optional<QString> QuarantineVault::keepPrevious(const QString &volumeRoot, const QString &path,
                                                     const Origin &origin)
{
    VAULT_LOCKED(std::nullopt)
    QByteArray leaf;
    const FileDescriptor parent(AnchoredPath::openParent(volumeRoot, path, &leaf));
    struct stat info;
    if (parent.get() < 0 || ::fstatat(parent.get(), leaf.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(info.st_mode)) {
        fail(QStringLiteral("the file %1 cannot be kept: not a plain file").arg(path));
        return std::nullopt;
    }
    const std::optional<QString> id = m_vault->makeEntry();
    if (!id) {
        fail(m_vault->error());
        return std::nullopt;
    }
    const FileDescriptor entryFd(m_vault->openEntry(*id));
    QuarantineEntry entry;
    entry.id = *id;
    entry.volume = QDir::cleanPath(volumeRoot);
    entry.originalPath = QDir::cleanPath(path);
    entry.date = QDateTime::currentDateTimeUtc();
    entry.reportId = origin.reportId;
    entry.name = origin.name;
    entry.family = origin.family;
    entry.reason = origin.reason;
    entry.kind = QStringLiteral("setting");
    entry.size = info.st_size;
    entry.device = info.st_dev;
    entry.inode = info.st_ino;
    const QString copied = TreeCopier::copy(parent.get(), leaf, entryFd.get(), "item");
    entry.hash = QString::fromLatin1(TreeHash::of(entryFd.get(), "item").hash);
    if (!copied.isEmpty() || !store(entryFd.get(), entry)) {
        fail(QStringLiteral("the previous content of %1 cannot be kept: %2").arg(path, copied.isEmpty() ? m_error : copied));
        m_vault->removeFromEntry(*id);
        return std::nullopt;
    }
    return id;
}

void QuarantineVault::sealChange(const QString &id, bool changed)
{
    VAULT_LOCKED()
    std::optional<QuarantineEntry> entry = m_vault->readMeta(id);
    if (!entry)
        return;
    if (!changed) {
        m_vault->removeFromEntry(id);
        storeIndex(*entry, true);
        return;
    }
    QByteArray leaf;
    const FileDescriptor parent(AnchoredPath::openParent(entry->volume, entry->originalPath, &leaf));
    if (parent.get() >= 0)
        entry->afterHash = QString::fromLatin1(TreeHash::of(parent.get(), leaf).hash);
    const FileDescriptor entryFd(m_vault->openEntry(id));
    store(entryFd.get(), *entry);
}

QList<QuarantineEntry> QuarantineVault::entries()
{
    VAULT_LOCKED({})
    return loadIndex();
}

std::optional<QuarantineEntry> QuarantineVault::entry(const QString &id)
{
    if (!begin())
        return std::nullopt;
    return m_vault->readMeta(id);
}

QString QuarantineVault::statusOf(const QString &reportId, const QString &path)
{
    return statusesOf(reportId).value(QDir::cleanPath(path));
}

QHash<QString, QString> QuarantineVault::statusesOf(const QString &reportId)
{
    // Entries are in the order they were made: the last word for a path holds.
    QHash<QString, QString> statuses;
    if (reportId.isEmpty())
        return statuses;
    for (const QuarantineEntry &known : entries()) {
        if (known.reportId != reportId || known.kind == QStringLiteral("setting"))
            continue;
        if (known.isStored())
            statuses.insert(known.originalPath, quarantinedText());
        else if (known.state == QuarantineEntry::State::Deleted)
            statuses.insert(known.originalPath, deletedText());
    }
    return statuses;
}

QuarantineVault::Restored QuarantineVault::restore(const QString &id, bool beside)
{
    VAULT_LOCKED((Restored{Restore::Failed, {}, m_error}))
    std::optional<QuarantineEntry> entry = m_vault->readMeta(id);
    if (!entry || !entry->isStored())
        return {Restore::Unknown, {}, QStringLiteral("the quarantine holds no item '%1'").arg(id)};
    return restoreLocked(*entry, beside);
}

QuarantineVault::Restored QuarantineVault::restoreLocked(QuarantineEntry entry, bool beside)
{
    const FileDescriptor entryFd(m_vault->openEntry(entry.id));
    entry.state = QuarantineEntry::State::Restoring;
    if (entryFd.get() < 0 || !m_vault->writeMeta(entryFd.get(), entry))
        return {Restore::Failed, {}, m_vault->error()};
    QuarantineRestorer restorer(entry, entryFd.get());
    const QuarantineRestorer::Outcome outcome = restorer.run(beside);
    if (outcome.result != Restore::Restored) {
        entry.state = QuarantineEntry::State::Stored;
        m_vault->writeMeta(entryFd.get(), entry);
        return {outcome.result, {}, outcome.message};
    }
    m_vault->removeFromEntry(entry.id);
    storeIndex(entry, true);
    Log::line(QStringLiteral("Restored %1 to %2").arg(entry.id, outcome.path));
    return {Restore::Restored, outcome.path, outcome.message};
}

bool QuarantineVault::remove(const QString &id)
{
    VAULT_LOCKED(false)
    const std::optional<QuarantineEntry> entry = m_vault->readMeta(id);
    if (!entry || !entry->isStored())
        return fail(QStringLiteral("the quarantine holds no item '%1'").arg(id));
    return removeLocked(*entry);
}

bool QuarantineVault::removeLocked(QuarantineEntry entry)
{
    const FileDescriptor entryFd(m_vault->openEntry(entry.id));
    if (!m_vault->removeFromEntry(entry.id, QStringLiteral("item")))
        return fail(QStringLiteral("%1 could not be deleted: %2").arg(entry.id, m_vault->error()));
    entry.state = QuarantineEntry::State::Deleted;
    return store(entryFd.get(), entry);
}

int QuarantineVault::purge(std::optional<int> maxAgeDays, qint64 maxTotal)
{
    VAULT_LOCKED(0)
    QList<QuarantineEntry> stored = loadIndex();
    stored.removeIf([](const QuarantineEntry &entry) { return !entry.isStored(); });
    std::sort(stored.begin(), stored.end(),
              [](const QuarantineEntry &a, const QuarantineEntry &b) { return a.date < b.date; });
    qint64 total = 0;
    for (const QuarantineEntry &entry : std::as_const(stored))
        total += entry.size;
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addDays(-maxAgeDays.value_or(0));
    int purged = 0;
    for (const QuarantineEntry &entry : std::as_const(stored)) {
        const bool old = maxAgeDays && entry.date < cutoff;
        if (!old && total <= maxTotal)
            break;
        if (removeLocked(entry)) {
            total -= entry.size;
            ++purged;
        }
    }
    if (purged > 0)
        Log::line(QStringLiteral("Purged %1 item(s) from the quarantine").arg(purged));
    return purged;
}

QStringList QuarantineVault::recover()
{
    QStringList done;
    VAULT_LOCKED(done)
    bool changed = false;
    for (const QString &id : m_vault->entryIds()) {
        const std::optional<QuarantineEntry> meta = m_vault->readMeta(id);
        if (!meta) {
            // Made, but its record never written: nothing was moved yet.
            m_vault->removeFromEntry(id);
            done.append(QStringLiteral("%1: an unfinished entry with no record was removed").arg(id));
            changed = true;
        } else if (!meta->isStored() && meta->state != QuarantineEntry::State::Deleted) {
            recoverEntry(*meta, done);
            changed = true;
        }
    }
    if (changed) {
        // Built again from the records just settled.
        QFile::remove(QuarantineIndex(m_vault->path()).fileName());
        loadIndex();
    }
    for (const QString &line : std::as_const(done))
        Log::line(QStringLiteral("Quarantine recovery: ") + line);
    return done;
}

void QuarantineVault::recoverEntry(QuarantineEntry entry, QStringList &done)
{
    const FileDescriptor entryFd(m_vault->openEntry(entry.id));
    struct stat info;
    const bool whole = ::fstatat(entryFd.get(), "item", &info, AT_SYMLINK_NOFOLLOW) == 0;
    using State = QuarantineEntry::State;
    if (entry.state == State::Restoring) {
        if (whole) {
            entry.state = State::Stored;
            m_vault->writeMeta(entryFd.get(), entry);
            done.append(QStringLiteral("%1: an interrupted restore was undone; the item stays in the quarantine").arg(entry.id));
        } else {
            m_vault->removeFromEntry(entry.id);
            done.append(QStringLiteral("%1: an interrupted restore was finished").arg(entry.id));
        }
        return;
    }
    if (!whole) {
        // Not yet in the vault: the original is untouched.
        m_vault->removeFromEntry(entry.id);
        done.append(QStringLiteral("%1: an interrupted move of %2 was rolled back").arg(entry.id, entry.originalPath));
        return;
    }
    if (entry.state == State::Copied || entry.state == State::Copying) {
        // The copy is whole; what may remain of the original goes now.
        ItemRemover remover(entry.volume);
        struct stat root;
        ItemIdentity identity;
        identity.device = entry.device;
        identity.inode = entry.inode;
        identity.type = entry.kind == QStringLiteral("link") ? ItemIdentity::Type::Link
                        : entry.kind == QStringLiteral("file") ? ItemIdentity::Type::File
                                                               : ItemIdentity::Type::Folder;
        identity.volumeDevice = ::stat(FileName::encode(entry.volume).constData(), &root) == 0 ? root.st_dev : 0;
        const ItemRemover::Outcome outcome = remover.removeItem(entry.originalPath, identity);
        if (outcome.result == ItemRemover::Result::NotRemoved)
            done.append(QStringLiteral("%1: the original at %2 stays (%3)").arg(entry.id, entry.originalPath, outcome.reason));
    }
    if (entry.hash.isEmpty())
        entry.hash = QString::fromLatin1(TreeHash::of(entryFd.get(), "item").hash);
    entry.state = State::Stored;
    m_vault->writeMeta(entryFd.get(), entry);
    done.append(QStringLiteral("%1: an interrupted move of %2 was finished").arg(entry.id, entry.originalPath));
}
