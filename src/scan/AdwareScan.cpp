#include "scan/AdwareScan.h"

#include "platform/AllocatedSize.h"
#include "platform/AnchoredPath.h"
#include "platform/BoundedFile.h"
#include "platform/Log.h"
#include "platform/Volume.h"
#include "scan/Adware.h"
#include "scan/BrowserInventory.h"
#include "scan/BrowserProfiles.h"
#include "scan/ExtensionManifest.h"
#include "scan/FirefoxAddonPlaces.h"
#include "scan/FolderReader.h"
#include "scan/PackageRule.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <optional>

namespace {

QString suffixOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

// Names beginning with "." are hidden, and so is the Library folder of every
// home folder ("<...>/Users/<login>/Library"), which the Finder hides.
bool isHidden(const QString &folder, const FolderReader::Entry &entry)
{
    if (entry.name.startsWith(QLatin1Char('.')))
        return true;
    if (entry.name != QLatin1String("Library"))
        return false;
    const QString cleaned = QDir::cleanPath(folder);
    const qsizetype slash = cleaned.lastIndexOf(QLatin1Char('/'));
    return slash > 0 && QDir(cleaned.left(slash)).dirName() == QLatin1String("Users");
}

// Follows a dotted key path ("appName.message") through nested objects.
QJsonValue valueForKeyPath(const QJsonObject &object, const QString &keyPath)
{
    QJsonValue value = object;
    for (const QString &key : keyPath.split(QLatin1Char('.'))) {
        if (!value.isObject())
            return QJsonValue::Undefined;
        value = value.toObject().value(key);
    }
    return value;
}

QString chromeFolder(const Volume &volume)
{
    return volume.home(QStringLiteral("/Library/Application Support/Google/Chrome"));
}

// The record of one version folder, or nothing when it must be skipped.
std::optional<ExtensionRecord> chromeRecord(const QString &versionFolder)
{
    const std::optional<ExtensionManifest> manifest = ExtensionManifest::read(versionFolder);
    if (!manifest || manifest->missingLocales)
        return std::nullopt;
    ExtensionRecord record;
    record.nameExt = manifest->name;
    record.verExt = manifest->version;
    return record;
}

// A profile folder name from "Local State" must name one folder of Chrome's
// own folder; anything else would lead the inventory (and a later removal)
// outside it.
bool isPlainFolderName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// A path taken from a browser's files, or found in one of its folders, is
// kept only where it belongs: strictly inside one of the given folders (host
// paths), also once the links on the way are followed inside the volume.
// Anything else is logged and left out, so it can never become a finding
// or be removed.
bool belongsIn(const Volume &volume, const QStringList &folders, const QString &path, const QString &what)
{
    for (const QString &folder : folders) {
        if (AnchoredPath::isInside(volume.root(), folder, path))
            return true;
    }
    Log::warning(QStringLiteral("Ignored %1 outside its folders: %2").arg(what, path));
    return false;
}

void appendChromeProfile(const Volume &volume, const QString &extensionsFolder, const QString &person,
                         QList<ExtensionRecord> &records)
{
    for (const QUrl &identifier : AdwareScan::getUrlListAt(extensionsFolder)) {
        const QString identifierPath = identifier.toLocalFile();
        if (!belongsIn(volume, {extensionsFolder}, identifierPath, QStringLiteral("Chrome extension")))
            continue;
        std::optional<qint64> size;
        for (const QUrl &version : AdwareScan::getUrlListAt(identifierPath)) {
            const QString versionPath = version.toLocalFile();
            if (AdwareScan::getUrlListAt(versionPath).isEmpty())
                continue;
            std::optional<ExtensionRecord> record = chromeRecord(versionPath);
            if (!record)
                continue;
            if (!size)
                size = AdwareScan::allocatedSizeOfTree(identifierPath);
            record->urlExt = identifier;
            record->sizeExt = *size;
            record->PersonExt = person;
            records.append(*record);
        }
    }
}

// A path read from a browser's files is a path of the volume; anything that
// is not absolute is refused. It is not cleaned: a path holding "." or ".."
// is refused later as it stands.
std::optional<QString> volumePathToHost(const Volume &volume, const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return volume.host(path);
}

std::optional<ExtensionRecord> firefoxRecord(const Volume &volume, const QString &profile, const QJsonObject &addon)
{
    const QJsonValue descriptor = addon.value(QStringLiteral("descriptor"));
    const QJsonValue pathValue = descriptor.isString() && !descriptor.toString().isEmpty()
        ? descriptor
        : addon.value(QStringLiteral("path"));
    const QJsonValue nameValue = valueForKeyPath(addon, QStringLiteral("defaultLocale.name"));
    if (!nameValue.isString() || !pathValue.isString() || pathValue.toString().isEmpty())
        return std::nullopt;
    const QString name = nameValue.toString();
    if (name == QLatin1String("Default"))
        return std::nullopt;
    const std::optional<QString> hostPath = volumePathToHost(volume, pathValue.toString());
    if (!hostPath || !FirefoxAddonPlaces::isFirefoxAddonPath(volume, profile, *hostPath)) {
        Log::warning(QStringLiteral("Ignored Firefox add-on path that is not an add-on: %1").arg(pathValue.toString()));
        return std::nullopt;
    }
    ExtensionRecord record;
    record.urlExt = QUrl::fromLocalFile(*hostPath);
    record.verExt = addon.value(QStringLiteral("version")).toString();
    record.nameExt = name;
    record.sizeExt = AdwareScan::allocatedSizeOfTree(*hostPath);
    record.PersonExt = QStringLiteral("Default");
    return record;
}

} // namespace

QList<QUrl> AdwareScan::getUrlListAt(const QString &folder)
{
    QList<QUrl> urls;
    const QList<FolderReader::Entry> entries = FolderReader::entries(folder);
    urls.reserve(entries.size());
    for (const FolderReader::Entry &entry : entries)
        urls.append(QUrl::fromLocalFile(entry.path));
    return urls;
}

QList<QUrl> AdwareScan::fixedFolderList(const Volume &volume, const QString &folder, qint64 *unreadable)
{
    int error = 0;
    const QList<FolderReader::Entry> entries = FolderReader::entriesInVolume(volume.root(), folder, &error);
    if (error != 0 && error != ENOENT && error != ENOTDIR && error != ELOOP) {
        Log::warning(QStringLiteral("Cannot read %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(error))));
        if (unreadable)
            ++*unreadable;
    }
    QList<QUrl> urls;
    urls.reserve(entries.size());
    for (const FolderReader::Entry &entry : entries)
        urls.append(QUrl::fromLocalFile(entry.path));
    return urls;
}

QList<QUrl> AdwareScan::getApplicationList(const QString &folder)
{
    // Depth first, in listing order: a folder's applications and those of its
    // subfolders appear where the folder itself is listed. Folders reached a
    // second time (a bind mount of an ancestor) are not entered again.
    QList<QUrl> applications;
    QSet<FolderReader::FolderId> seen;
    struct Pending
    {
        QString folder;
        FolderReader::Entry entry;
    };
    QList<Pending> stack;
    auto pushEntries = [&](const QString &path) {
        FolderReader::FolderId id;
        const QList<FolderReader::Entry> entries = FolderReader::subfolders(path, &id);
        if (entries.isEmpty() || seen.contains(id))
            return;
        seen.insert(id);
        for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
            if (!isHidden(path, *it))
                stack.append({path, *it});
        }
    };
    pushEntries(folder);
    while (!stack.isEmpty()) {
        const Pending next = stack.takeLast();
        if (PackageRule::isPackage(next.entry.name)) {
            if (suffixOf(next.entry.name) == QLatin1String("app"))
                applications.append(QUrl::fromLocalFile(next.entry.path));
            continue;
        }
        pushEntries(next.entry.path);
    }
    return applications;
}

QList<QUrl> AdwareScan::getAppList(const Volume &volume)
{
    return getApplicationList(volume.host(QStringLiteral("/Applications"))) + getApplicationList(volume.homeFolder());
}

QList<QUrl> AdwareScan::getApplicationSupportList(const Volume &volume, qint64 *unreadable)
{
    const QString rest = QStringLiteral("/Library/Application Support");
    return fixedFolderList(volume, volume.host(rest), unreadable) + fixedFolderList(volume, volume.home(rest), unreadable);
}

QList<QUrl> AdwareScan::getLaunchAgentsList(const Volume &volume, qint64 *unreadable)
{
    const QString rest = QStringLiteral("/Library/LaunchAgents");
    return fixedFolderList(volume, volume.host(rest), unreadable) + fixedFolderList(volume, volume.home(rest), unreadable);
}

QList<QUrl> AdwareScan::getLaunchDaemonsList(const Volume &volume, qint64 *unreadable)
{
    const QString rest = QStringLiteral("/Library/LaunchDaemons");
    return fixedFolderList(volume, volume.host(rest), unreadable) + fixedFolderList(volume, volume.home(rest), unreadable);
}

QList<QUrl> AdwareScan::getSafariExtantionList(const Volume &volume, qint64 *unreadable)
{
    const QString folder = volume.home(QStringLiteral("/Library/Safari/Extensions"));
    QList<QUrl> entries = fixedFolderList(volume, folder, unreadable);
    entries.removeIf([&](const QUrl &url) {
        return !belongsIn(volume, {folder}, url.toLocalFile(), QStringLiteral("Safari extension"));
    });
    return entries;
}

QList<ExtensionRecord> AdwareScan::getChromeExtantionList(const Volume &volume)
{
    // Profiles come in the order of the parsed "profile.info_cache" object,
    // which sorts its keys; each folder keeps its own display name.
    const std::optional<QJsonObject> localState = ExtensionManifest::readJsonObject(chromeFolder(volume) + QStringLiteral("/Local State"),
                                                                 BoundedFile::kBrowserStateBytes);
    if (!localState)
        return {};
    const QJsonValue cache = valueForKeyPath(*localState, QStringLiteral("profile.info_cache"));
    if (!cache.isObject())
        return {};
    QList<ExtensionRecord> records;
    const QJsonObject profiles = cache.toObject();
    // The file is the user's to write: a list of half a million profiles
    // would cost minutes. As many are read as the cleaning catalogue reads.
    constexpr int kMaxProfiles = 128;
    if (profiles.size() > kMaxProfiles)
        Log::warning(QStringLiteral("Chrome Local State lists %1 profiles; only the first %2 are read")
                         .arg(profiles.size())
                         .arg(kMaxProfiles));
    int read = 0;
    for (auto it = profiles.constBegin(); it != profiles.constEnd() && read < kMaxProfiles; ++it, ++read) {
        if (!isPlainFolderName(it.key())) {
            Log::warning(QStringLiteral("Skipped Chrome profile with an unusable folder name: %1").arg(it.key()));
            continue;
        }
        const QString person = it.value().toObject().value(QStringLiteral("name")).toString();
        appendChromeProfile(volume, chromeFolder(volume) + QLatin1Char('/') + it.key() + QStringLiteral("/Extensions"),
                            person, records);
    }
    return records;
}

QList<ExtensionRecord> AdwareScan::getFirefoxExtantionList(const Volume &volume)
{
    // Every profile profiles.ini and installs.ini list, then every other
    // folder of "Profiles".
    QList<ExtensionRecord> records;
    // Only real folders are profiles (BrowserProfiles): a link among them
    // would lead the inventory, and the removal of what it finds, to another
    // folder.
    for (const BrowserProfiles::Profile &profile : BrowserProfiles::firefoxProfiles(volume)) {
        const QString &folder = profile.folder;
        const std::optional<QJsonObject> list = ExtensionManifest::readJsonObject(folder + QStringLiteral("/extensions.json"),
                                                               BoundedFile::kBrowserStateBytes);
        if (!list)
            continue;
        const QJsonArray addons = list->value(QStringLiteral("addons")).toArray();
        for (const QJsonValue &addon : addons) {
            if (std::optional<ExtensionRecord> record = firefoxRecord(volume, folder, addon.toObject()))
                records.append(*record);
        }
    }
    return records;
}

qint64 AdwareScan::allocatedSizeOfTree(const QString &path)
{
    return AllocatedSize::ofFilesBelow(path);
}

Inventory AdwareScan::takeInventory(const Volume &volume, const QList<QUrl> *homeApplications)
{
    Inventory inventory;
    inventory.applicationList = homeApplications
                                    ? getApplicationList(volume.host(QStringLiteral("/Applications"))) + *homeApplications
                                    : getAppList(volume);
    inventory.applicationSupportList = getApplicationSupportList(volume, &inventory.unreadableFolders);
    inventory.launchAgentsList = getLaunchAgentsList(volume, &inventory.unreadableFolders);
    inventory.launchDaemonsList = getLaunchDaemonsList(volume, &inventory.unreadableFolders);
    inventory.chromeExtantionList = getChromeExtantionList(volume);
    inventory.firefoxExtantionList = getFirefoxExtantionList(volume);
    inventory.safariExtantionList = getSafariExtantionList(volume, &inventory.unreadableFolders);
    // Beyond Chrome: every Chromium-family browser's extensions join the
    // Chrome list the name probes read, Safari's app extensions their own.
    inventory.browserExtensions = BrowserInventory::take(volume, inventory.applicationList);
    inventory.chromeExtantionList += BrowserInventory::probeRecords(inventory.browserExtensions,
                                                                    inventory.chromeExtantionList);
    inventory.safariAppExtensions = BrowserInventory::safariAppRecords(inventory.browserExtensions);
    return inventory;
}
