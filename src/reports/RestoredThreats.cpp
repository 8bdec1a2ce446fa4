#include "reports/RestoredThreats.h"

#include "core/PreferenceKeys.h"
#include "reports/ReportListStore.h"

bool RestoredThreats::mark(UserDefaults &defaults, const QString &reportId, const QString &path)
{
    if (reportId.isEmpty())
        return false;
    ReportListStore store(defaults);
    const QList<ReportPtr> reports = store.load(PreferenceKeys::kSaveReport);
    for (const ReportPtr &report : reports) {
        if (report->reportId() != reportId)
            continue;
        for (const AdwarePtr &adware : std::as_const(report->adwareList())) {
            if (adware && adware->path() == path) {
                adware->setIsDeleted(false);
                adware->setIsNoAction(true);
                adware->setIsAvail(true);
                return store.save(reports, PreferenceKeys::kSaveReport).has_value();
            }
        }
    }
    return false;
}
