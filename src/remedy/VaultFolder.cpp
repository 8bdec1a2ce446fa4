/*
 * Opens and manages the quarantine folder through descriptors. open makes and opens the vault
 * folder under its state folder and the items folder inside it. Every later call works relative to
 * the items descriptor, so open must succeed first. makeEntry creates uniquely named entry
 * folders, writeMeta and readMeta store and read each entry's JSON record, and entryIds lists the
 * entries. removeFromEntry deletes an entry, or one part of it, through an ItemRemover anchored at
 * the items folder. Failures leave their message in m_error.
 */
#include "remedy/VaultFolder.h"

#include "platform/FileDescriptor.h"
#include "platform/FileKind.h"
#include "platform/FileName.h"
#include "platform/ItemRemover.h"
#include "platform/Log.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The folder name in parent, made when missing; a link, a file or another
// user's folder there is refused.
int openOwnFolder(int parent, const QByteArray &name, QString *error)
{
    // EEXIST is accepted so an existing folder is reused; the openat and ownership checks below
    // then decide whether it may be used.
    if (::mkdirat(parent, name.constData(), 0700) != 0 && errno != EEXIST) {
        *error = FileKind::systemError(errno);
        return -1;
    }
    // O_NOFOLLOW makes a link at the name fail with ELOOP, and O_DIRECTORY makes a file fail with
    // ENOTDIR; both are reported as refused.
    const int fd = ::openat(parent, name.constData(), kFolderFlags);
    if (fd < 0) {
        *error = errno == ELOOP || errno == ENOTDIR ? QStringLiteral("it is a link or not a folder; refused")
                                                     : FileKind::systemError(errno);
        return -1;
    }
    struct stat info;
    // The owner is checked on the opened descriptor, so the check applies to the very folder that
    // will be used. A failed fstat gets the same refusal.
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
        ::close(fd);
        *error = QStringLiteral("it belongs to another user; refused");
        return -1;
    }
    return fd;
}

} // namespace

VaultFolder::VaultFolder(QString folder)
    : m_folder(QDir::cleanPath(folder))
{
}

VaultFolder::~VaultFolder()
{
    if (m_items >= 0)
        ::close(m_items);
    if (m_vault >= 0)
        ::close(m_vault);
}

bool VaultFolder::open()
{
    // Once the items folder is open, later calls return true at once.
    if (m_items >= 0)
        return true;
    const int slash = m_folder.lastIndexOf(u'/');
    // The state folder is everything before the last slash. For "/Quarantine" the slash is at
    // index 0, which gives "/" and the leaf "Quarantine".
    const QString stateFolder = slash <= 0 ? QStringLiteral("/") : m_folder.left(slash);
    // mkpath's result is not checked here; a missing state folder shows up as the open failure
    // below.
    QDir().mkpath(stateFolder);
    const FileDescriptor state(::open(FileName::encode(stateFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QString why;
    if (state.get() < 0) {
        m_error = QStringLiteral("the quarantine cannot be opened: %1: %2").arg(stateFolder, FileKind::systemError(errno));
        return false;
    }
    m_vault = openOwnFolder(state.get(), FileName::encode(m_folder.mid(slash + 1)), &why);
    if (m_vault >= 0)
        m_items = openOwnFolder(m_vault, "items", &why);
    if (m_items < 0) {
        m_error = QStringLiteral("the quarantine folder %1 cannot be used: %2").arg(m_folder, why);
        Log::warning(m_error);
        return false;
    }
    return true;
}

bool VaultFolder::isEntryId(const QString &name)
{
    // The pattern accepts exactly what makeEntry produces: eight digits, 'T', six digits, a dash
    // and eight lowercase hex digits. Any other name in items is ignored or refused.
    static const QRegularExpression pattern(QStringLiteral("^\\d{8}T\\d{6}-[0-9a-f]{8}$"));
    return pattern.match(name).hasMatch();
}

std::optional<QString> VaultFolder::makeEntry()
{
    // Each attempt names the folder from the UTC time to the second plus a 32-bit random number in
    // hex. Only EEXIST leads to another try, for at most 16 tries.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString id = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmss"))
            + QStringLiteral("-%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
        if (::mkdirat(m_items, id.toLatin1().constData(), 0700) == 0)
            return id;
        if (errno != EEXIST) {
            m_error = QStringLiteral("no room in the quarantine: ") + FileKind::systemError(errno);
            return std::nullopt;
        }
    }
    m_error = QStringLiteral("no unused name in the quarantine");
    return std::nullopt;
}

int VaultFolder::openEntry(const QString &id) const
{
    // Because ids are checked first, a name holding '/' or '..' never reaches openat; it fails as
    // ENOENT.
    if (!isEntryId(id)) {
        errno = ENOENT;
        return -1;
    }
    return ::openat(m_items, id.toLatin1().constData(), kFolderFlags);
}

bool VaultFolder::writeMeta(int entryFd, const QuarantineEntry &entry)
{
    const QByteArray bytes = QJsonDocument(entry.toJson()).toJson(QJsonDocument::Compact);
    // The record is written to meta.json.new and fsync'ed, renamed over meta.json, and then the
    // entry folder is fsync'ed. A crash therefore leaves either the old record or the new one
    // whole. O_TRUNC discards a leftover from an earlier attempt.
    const FileDescriptor out(
        ::openat(entryFd, "meta.json.new", O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    bool written = out.get() >= 0 && ::write(out.get(), bytes.constData(), bytes.size()) == bytes.size()
                   && ::fsync(out.get()) == 0;
    written = written && ::renameat(entryFd, "meta.json.new", entryFd, "meta.json") == 0 && ::fsync(entryFd) == 0;
    if (!written) {
        m_error = QStringLiteral("the quarantine record of %1 could not be written: %2").arg(entry.id, FileKind::systemError(errno));
        Log::warning(m_error);
    }
    return written;
}

std::optional<QuarantineEntry> VaultFolder::readMeta(const QString &id) const
{
    const FileDescriptor entry(openEntry(id));
    if (entry.get() < 0)
        return std::nullopt;
    const FileDescriptor in(::openat(entry.get(), "meta.json", O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0)
        return std::nullopt;
    QByteArray bytes;
    char buffer[8192];
    ssize_t got;
    // Reading stops at end of file, on an error, or once 1 MiB or more has been gathered; the
    // bytes gathered so far are then parsed.
    while ((got = ::read(in.get(), buffer, sizeof buffer)) > 0 && bytes.size() < (1 << 20))
        bytes.append(buffer, got);
    std::optional<QuarantineEntry> meta = QuarantineEntry::fromJson(QJsonDocument::fromJson(bytes).object());
    if (meta && meta->id != id)
        return std::nullopt;  // a record copied from another entry
    return meta;
}

QStringList VaultFolder::entryIds() const
{
    QStringList ids;
    // The items descriptor is duplicated because closedir closes the descriptor it was given.
    // rewinddir is needed because the duplicate shares its read position with m_items.
    const int copy = ::dup(m_items);
    DIR *dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        return ids;
    }
    ::rewinddir(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QString::fromLatin1(entry->d_name);
        if (isEntryId(name))
            ids.append(name);
    }
    ::closedir(dir);
    // The id starts with the UTC time, so sorting by name orders entries by creation time to the
    // second.
    ids.sort();
    return ids;
}

bool VaultFolder::removeFromEntry(const QString &id, const QString &part)
{
    if (!isEntryId(id))
        return false;
    // The vault's own folders: the items folder is the anchor, nothing is
    // followed and nothing outside it is reached.
    ItemRemover remover(itemsPath());
    // An empty part names the whole entry folder; otherwise the part is a path below it, such as
    // "<id>/item".
    const QString path = entryPath(id) + (part.isEmpty() ? QString() : u'/' + part);
    const ItemRemover::Outcome outcome = remover.removeItem(path);
    // Any result other than NotRemoved counts as success.
    if (outcome.result == ItemRemover::Result::NotRemoved) {
        m_error = outcome.reason;
        return false;
    }
    return true;
}
