#include "cli/CliContext.h"
#include "cli/Commands.h"
#include "cli/TerminalText.h"
#include "core/Preferences.h"
#include "platform/Platform.h"
#include "remedy/QuarantineVault.h"
#include "reports/ReportJson.h"
#include "reports/RestoredThreats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

const QString kUsage = QStringLiteral(
    "usage: quarantine list [--json] | quarantine restore ID [--beside] | quarantine delete ID | "
    "quarantine purge [--older-than DAYS]");

QList<QuarantineEntry> storedEntries(QuarantineVault &vault)
{
    QList<QuarantineEntry> entries = vault.entries();
    entries.removeIf([](const QuarantineEntry &entry) { return !entry.isStored(); });
    return entries;
}

QJsonObject entryJson(const QuarantineEntry &entry)
{
    return QJsonObject{
        {QStringLiteral("id"), entry.id},
        {QStringLiteral("originalPath"), entry.originalPath},
        {QStringLiteral("volume"), entry.volume},
        {QStringLiteral("date"), ReportJson::isoDate(entry.date)},
        {QStringLiteral("reportId"), entry.reportId},
        {QStringLiteral("name"), entry.name},
        {QStringLiteral("family"), entry.family},
        {QStringLiteral("reason"), entry.reason},
        {QStringLiteral("size"), entry.size},
        {QStringLiteral("kind"), entry.kind},
        {QStringLiteral("hash"), entry.hash},
    };
}

int listEntries(CliContext &context, QuarantineVault &vault, bool json)
{
    const QList<QuarantineEntry> entries = storedEntries(vault);
    if (json) {
        QJsonArray array;
        for (const QuarantineEntry &entry : entries)
            array.append(entryJson(entry));
        context.out() << QJsonDocument(array).toJson(QJsonDocument::Indented);
        return 0;
    }
    if (entries.isEmpty())
        context.out() << "The quarantine is empty.\n";
    for (const QuarantineEntry &entry : entries) {
        context.out() << entry.id << "  " << ReportJson::isoDate(entry.date) << "  "
                      << QLocale::c().formattedDataSize(entry.size).rightJustified(9) << "  "
                      << entry.kind.leftJustified(7) << "  " << TerminalText::escaped(entry.originalPath) << '\n';
    }
    return 0;
}

int restoreEntry(CliContext &context, QuarantineVault &vault, const QString &id, bool beside)
{
    const std::optional<QuarantineEntry> entry = vault.entry(id);
    const QuarantineVault::Restored restored = vault.restore(id, beside);
    switch (restored.result) {
    case QuarantineVault::Restore::Restored:
        if (!restored.message.isEmpty())
            context.err() << "sweepling-cli: " << TerminalText::escaped(restored.message) << Qt::endl;
        context.out() << "Restored  " << TerminalText::escaped(restored.path) << Qt::endl;
        if (entry && restored.path == entry->originalPath)
            RestoredThreats::mark(context.platform().defaults(), entry->reportId, entry->originalPath);
        return 0;
    case QuarantineVault::Restore::Exists:
    case QuarantineVault::Restore::Unknown:
        return context.fail(restored.message);
    case QuarantineVault::Restore::Failed:
        break;
    }
    context.err() << "sweepling-cli: " << TerminalText::escaped(restored.message) << Qt::endl;
    return 1;
}

} // namespace

// The quarantine vault beside the preferences: list it, put an item back,
// delete one for good, or purge by age and total size.
int runQuarantineCommand(CliContext &context)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print the list as JSON.")});
    parser.addOption({QStringLiteral("beside"), QStringLiteral("Restore beside the original path.")});
    parser.addOption({QStringLiteral("older-than"), QStringLiteral("Purge items older than this many days."),
                      QStringLiteral("days")});
    if (!context.parse(parser, kUsage))
        return 2;
    const bool json = parser.isSet(QStringLiteral("json"));
    const bool beside = parser.isSet(QStringLiteral("beside"));
    const std::optional<QString> olderThan = parser.isSet(QStringLiteral("older-than"))
                                                 ? std::optional<QString>(parser.value(QStringLiteral("older-than")))
                                                 : std::nullopt;
    const QStringList args = parser.positionalArguments();
    const QString verb = args.value(0);
    const std::shared_ptr<QuarantineVault> vault = QuarantineVault::forDefaults(context.platform().defaults());
    if (verb == QLatin1String("list") && args.size() == 1 && !beside && !olderThan)
        return listEntries(context, *vault, json);
    if (verb == QLatin1String("restore") && args.size() == 2 && !json && !olderThan)
        return restoreEntry(context, *vault, args[1], beside);
    if (verb == QLatin1String("delete") && args.size() == 2 && !json && !beside && !olderThan) {
        if (!vault->remove(args[1]))
            return context.fail(vault->error());
        context.out() << "Deleted  " << args[1] << Qt::endl;
        return 0;
    }
    if (verb == QLatin1String("purge") && args.size() == 1 && !json && !beside) {
        const Preferences preferences(context.platform().defaults());
        bool ok = true;
        const int days = olderThan ? olderThan->toInt(&ok)
                                   : int(preferences.integer(Preferences::Key::kQuarantineMaxAgeDays));
        if (!ok || days < 0)
            return context.fail(QStringLiteral("--older-than takes a number of days"));
        const int purged = vault->purge(days, preferences.integer(Preferences::Key::kQuarantineMaxTotal));
        context.out() << "Purged " << purged << " item" << (purged == 1 ? "" : "s") << Qt::endl;
        return vault->error().isEmpty() ? 0 : 1;
    }
    return context.fail(kUsage);
}
