#pragma once

#include "scan/ExtensionRecord.h"
#include "scan/Inventory.h"

#include <QList>
#include <QUrl>

class Volume;

// The inventory of the places where adware installs itself: applications,
// Application Support entries, launch agents and daemons, and the Safari,
// Chrome and Firefox extensions of the volume's user. Stateless; every
// operation answers a new list and never fails (a missing or unreadable file
// or folder contributes nothing). Folder arguments are host paths.
//
// Host rules: folders are listed in the byte order of their entry names, and
// a symbolic link among the entries is never followed. The fixed inventory
// folders themselves ("/Library/LaunchAgents", "~/Library/Application
// Support", ...) are found as the Mac finds them, links on the way and in
// their place resolved inside the volume. A folder
// is a package when its suffix is one of the bundle suffixes macOS shows as
// one item (app, appex, bundle, framework, plugin, kext, pkg, mpkg, xpc,
// safariextension, photoslibrary, ...; case ignored); only "*.app" packages
// are applications. Hidden means a name beginning with "." or the Library
// folder of a home folder ("<...>/Users/<login>/Library"). Chrome profiles
// come in the sorted key order of "profile.info_cache". Firefox add-on paths
// are paths of the volume and are resolved inside its root; only real
// profile folders are read. Every extension path lies where it belongs (a
// Firefox add-on is one entry of an add-on folder, FirefoxAddonPlaces; a
// Chrome or Safari extension lies in its Extensions folder); anything else
// is logged and left out.
class AdwareScan
{
public:
    static QList<QUrl> getUrlListAt(const QString &folder);
    static QList<QUrl> getApplicationList(const QString &folder);
    static QList<QUrl> getAppList(const Volume &volume);
    // The fixed folders of these four are found as the Mac finds them: links
    // on the way and in their place are resolved inside the volume. A folder
    // that is there but cannot be read adds 1 to *unreadable (when given)
    // and a warning, the way the walk counts its unreadable folders.
    static QList<QUrl> getApplicationSupportList(const Volume &volume, qint64 *unreadable = nullptr);
    static QList<QUrl> getLaunchAgentsList(const Volume &volume, qint64 *unreadable = nullptr);
    static QList<QUrl> getLaunchDaemonsList(const Volume &volume, qint64 *unreadable = nullptr);
    static QList<QUrl> getSafariExtantionList(const Volume &volume, qint64 *unreadable = nullptr);
    // Every inventory of the volume, taken in the order a scan takes them.
    // homeApplications, when given, stands for the search of the home folder
    // (getApplicationList() over it), already made by the walk.
    static Inventory takeInventory(const Volume &volume, const QList<QUrl> *homeApplications = nullptr);
    static QList<ExtensionRecord> getChromeExtantionList(const Volume &volume);
    static QList<ExtensionRecord> getFirefoxExtantionList(const Volume &volume);
    // Total allocated size of the files, links and other non-folder items
    // under a folder (0 for a single file); AllocatedSize::ofFilesBelow.
    static qint64 allocatedSizeOfTree(const QString &path);

private:
    static QList<QUrl> fixedFolderList(const Volume &volume, const QString &folder, qint64 *unreadable);
};
