#include "cli/CliContext.h"
#include "cli/Commands.h"
#include "cli/TerminalText.h"
#include "core/PreferenceKeys.h"
#include "platform/Platform.h"
#include "remedy/OutcomeDisplay.h"
#include "remedy/QuarantineVault.h"
#include "reports/ReportListStore.h"
#include "reports/ReportRemoval.h"

namespace {

const QString kUsage = QStringLiteral("usage: remove ID (--all | PATH...) [--delete-large]");

ReportPtr storedReport(Platform &platform, const QString &reportId)
{
    ReportListStore store(platform.defaults());
    for (const ReportPtr &report : store.load(PreferenceKeys::kSaveReport)) {
        if (report->reportId().compare(reportId, Qt::CaseInsensitive) == 0)
            return report;
    }
    return nullptr;
}

QString browserNames(const QList<BrowserEntry> &entries)
{
    QStringList names;
    for (const BrowserEntry &entry : entries)
        names.append(entry.NameBrowser);
    return names.join(QStringLiteral(", "));
}

} // namespace

// Removes threats of a stored report the way the Reports page does: the
// present threats are re-checked, the chosen ones removed, the others left
// alone, and each threat's outcome printed. The command line is its own
// confirmation; a running browser that holds threats stops the removal.
int runRemoveCommand(CliContext &context)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("all"), QStringLiteral("Remove every threat of the report.")});
    // An item too large for the quarantine is deleted for good only when asked.
    parser.addOption({QStringLiteral("delete-large"),
                      QStringLiteral("Delete for good an item too large for the quarantine.")});
    if (!context.parse(parser, kUsage))
        return 2;
    const bool all = parser.isSet(QStringLiteral("all"));
    const bool deleteLarge = parser.isSet(QStringLiteral("delete-large"));
    const QStringList args = parser.positionalArguments();
    const QStringList paths = args.mid(1);
    if (args.isEmpty() || all == !paths.isEmpty())
        return context.fail(kUsage);

    const ReportPtr report = storedReport(context.platform(), args.first());
    if (!report)
        return context.fail(
            QStringLiteral("no stored report has the id '%1' (see 'sweepling-cli reports list')").arg(args.first()));
    ReportRemoval removal(context.platform());
    if (removal.removal().vault())
        removal.removal().vault()->setDeleteLarge(deleteLarge);
    if (const std::optional<QString> elsewhere = removal.otherVolumeText(*report))
        return context.fail(*elsewhere + QStringLiteral(": nothing was removed (see --root)"));
    removal.recheck(report);
    if (!all) {
        if (const std::optional<QString> unknown = removal.checkOnly(report, paths))
            return context.fail(QStringLiteral("the report has no threat at '%1'").arg(*unknown));
    }

    if (removal.removeChecked(report) == ReportRemoval::Outcome::BrowsersRunning) {
        context.err() << "sweepling-cli: quit " << TerminalText::escaped(browserNames(removal.runningBrowsers()))
                      << " first; nothing was removed" << Qt::endl;
        return 1;
    }
    // One row per threat on the output. A setting that could not be reset
    // says why on its row ("changed since the scan"); why any other threat
    // failed goes to the error stream, so those rows keep their shape.
    for (const AdwarePtr &adware : std::as_const(report->adwareList())) {
        context.out() << OutcomeDisplay::row(*adware).status.leftJustified(9) << "  "
                      << TerminalText::escaped(adware->path());
        const QString reason = removal.removal().failureReason(*adware);
        const bool failed = !reason.isEmpty() && !adware->isNoAction() && !adware->isDeleted();
        const bool isSetting = !adware->details().settingKey.isEmpty();
        if (failed && isSetting)
            context.out() << " (" << TerminalText::escaped(reason) << ')';
        context.out() << '\n';
        if (failed && !isSetting)
            context.err() << "sweepling-cli: not removed: " << TerminalText::escaped(reason) << '\n';
    }
    context.out().flush();
    context.err().flush();
    return removal.removal().unDeletedAdware().isEmpty() ? 0 : 1;
}
