#pragma once

#include "scan/DataBundle.h"

#include <QString>

// The detection data this process scans with, chosen once at its first use:
// the bundle installed in the per-user state folder when it is valid, newer
// than the built-in one and made for this program version, else the built-in
// bundle. The list loaders (FamilyCatalogue, BrowserCatalogue,
// PersistenceRules, HijackerDomains) read their lists from it, so a bundle
// installed while the program runs is used from its next start.
class DetectionData
{
public:
    // The per-user state folder to look in; set before the first scan (the
    // CLI and the application do it as they start). Unset: built-in only.
    static void useStateFolder(const QString &folder);

    static const DataBundle &inUse();
    // "built in" or the installed file's path.
    static QString origin();
};
