#include "app/StandardScanPhases.h"

#include "scan/BrowserSettingsCheck.h"
#include "scan/ExtensionJudge.h"
#include "scan/FamilyCatalogue.h"
#include "scan/FamilyDetectors.h"
#include "scan/OnePassWalk.h"
#include "scan/PersistenceDetector.h"
#include "scan/ScanHost.h"

ScanPhases StandardScanPhases::standard()
{
    ScanPhases phases;
    phases.detectors = [](ScanHost &host) {
        FamilyDetectors(host).runAll();
        if (!host.state().isScanStop)
            ExtensionJudge(host).run();
        // Hijacked search engines and start pages, after the extensions.
        if (!host.state().isScanStop)
            BrowserSettingsCheck().offerFindings(host, BrowserSettingsCheck::profilesOf(host.volume()));
        // Launch items last.
        PersistenceDetector(host).run();
    };
    // One listing per folder: the walk counts as it goes.
    phases.count = &OnePassWalk::start;
    phases.walk = &OnePassWalk::scan;
    phases.onePass = true;
    return phases;
}

QStringList StandardScanPhases::fullSyatemScanPath(const QString &loginName)
{
    return FamilyCatalogue::builtIn().fullSyatemScanPath(loginName);
}
