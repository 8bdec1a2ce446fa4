#include "cli/CliContext.h"
#include "cli/Commands.h"
#include "cli/TerminalText.h"
#include "core/Preferences.h"
#include "platform/BoundedFile.h"
#include "platform/UserStateFolder.h"
#include "scan/DataBundle.h"
#include "scan/DetectionData.h"
#include "scan/DetectionDataStore.h"
#include "services/DataUpdateCheck.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kUsage = QStringLiteral("usage: data show [--json] | data update [--url URL] [--allow-downgrade] | "
                                      "data import FILE [--signature SIG] [--allow-downgrade] | data rollback");

QString stateFolder(CliContext &context)
{
    return UserStateFolder::forSettingsFile(context.platform().defaults().fileName());
}

// Run as root, a change is written only into a folder root owns and that
// was named on purpose (--settings), never into a user's folder.
std::optional<QString> privilegeProblem(CliContext &context)
{
    if (::geteuid() != 0)
        return std::nullopt;
    const QString settings = context.platform().defaults().fileName();
    const QString folder = stateFolder(context);
    struct stat st{};
    if (settings == UserStateFolder::standardSettingsFile()
        || ::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0)
        return QStringLiteral("run as root, the detection data is changed only in a folder root owns, named with "
                              "--settings");
    return std::nullopt;
}

QJsonObject bundleObject(const DataBundle &bundle)
{
    QJsonObject lists;
    for (const QString &name : DataBundle::sectionNames())
        lists.insert(name, qint64(bundle.entryCount(name)));
    return QJsonObject{{"dataVersion", bundle.dataVersion()},
                       {"format", bundle.formatVersion()},
                       {"minimumProgramVersion", bundle.minimumProgramVersion()},
                       {"entries", lists}};
}

int showData(CliContext &context, bool json)
{
    DetectionDataStore store(stateFolder(context));
    QString why;
    std::optional<DetectionDataStore::Stored> holder;
    const DataBundle *inUse = store.usable(&holder, &why);
    const bool installed = inUse != &DataBundle::builtIn();
    QString previousError;
    const std::optional<DetectionDataStore::Stored> previous = store.previous(&previousError);
    if (json) {
        QJsonObject object = bundleObject(*inUse);
        object.insert(QStringLiteral("origin"), installed ? store.bundleFile() : QStringLiteral("built in"));
        object.insert(QStringLiteral("builtInVersion"), DataBundle::builtIn().dataVersion());
        if (previous)
            object.insert(QStringLiteral("previousVersion"), previous->bundle.dataVersion());
        if (!why.isEmpty())
            object.insert(QStringLiteral("problem"), why);
        context.out() << QJsonDocument(object).toJson(QJsonDocument::Indented);
        return 0;
    }
    context.out() << "Detection data " << inUse->dataVersion() << " ("
                  << (installed ? TerminalText::escaped(store.bundleFile()) : QStringLiteral("built in")) << ")\n"
                  << "Format " << inUse->formatVersion() << ", for Sweepling " << inUse->minimumProgramVersion()
                  << " or later\n";
    for (const QString &name : DataBundle::sectionNames())
        context.out() << "  " << name << ": " << inUse->entryCount(name) << '\n';
    if (previous)
        context.out() << "Kept for rollback: " << previous->bundle.dataVersion() << '\n';
    if (!why.isEmpty())
        context.out() << "Not used: " << TerminalText::escaped(why) << '\n';
    return 0;
}

int report(CliContext &context, const DetectionDataStore::Outcome &outcome)
{
    if (!outcome.ok())
        return context.fail(outcome.message);
    context.out() << outcome.message << '\n';
    return 0;
}

int importData(CliContext &context, const QString &file, QString signatureFile, bool allowDowngrade)
{
    if (signatureFile.isEmpty())
        signatureFile = file + QStringLiteral(".sig");
    QString refusal;
    const std::optional<QByteArray> bundle = BoundedFile::read(file, DataBundle::kMaxBytes, &refusal);
    if (!bundle)
        return context.fail(QStringLiteral("'%1' cannot be read%2")
                                .arg(file, refusal.isEmpty() ? QString() : QStringLiteral(": ") + refusal));
    const std::optional<QByteArray> signature = BoundedFile::read(signatureFile, 1024, &refusal);
    if (!signature)
        return context.fail(QStringLiteral("'%1' is not a signed detection data bundle: its signature '%2' cannot "
                                           "be read")
                                .arg(file, signatureFile));
    DetectionDataStore store(stateFolder(context));
    return report(context, store.install(*bundle, *signature, allowDowngrade));
}

int updateData(CliContext &context, const QString &url, bool allowDowngrade)
{
    DataUpdateCheck check(stateFolder(context));
    const QString setting = Preferences(context.platform().defaults()).string(Preferences::Key::DetectionDataUpdateURL);
    if (!url.isEmpty() || !setting.isEmpty())
        check.setUpdateUrl(QUrl(url.isEmpty() ? setting : url));
    check.setAllowDowngrade(allowDowngrade);
    QEventLoop loop;
    QObject::connect(&check, &DataUpdateCheck::finished, &loop, &QEventLoop::quit);
    check.start();
    // A check refused at once (a URL that is not a web address) has finished already.
    if (check.isRunning())
        loop.exec();
    const DataUpdateCheck::Outcome &outcome = check.outcome();
    if (outcome.kind == DataUpdateCheck::Kind::Failed)
        return context.fail(outcome.message);
    if (outcome.kind == DataUpdateCheck::Kind::NoUpdate)
        context.out() << "No Update is Available\n";
    context.out() << outcome.message << '\n';
    return 0;
}

} // namespace

int runDataCommand(CliContext &context)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print JSON.")});
    parser.addOption({QStringLiteral("url"), QStringLiteral("The update URL."), QStringLiteral("URL")});
    parser.addOption({QStringLiteral("signature"), QStringLiteral("The signature file."), QStringLiteral("SIG")});
    parser.addOption({QStringLiteral("allow-downgrade"), QStringLiteral("Install older data.")});
    if (!context.parse(parser, kUsage))
        return 2;
    const QStringList args = parser.positionalArguments();
    const QString action = args.value(0);
    const bool json = parser.isSet(QStringLiteral("json"));
    const bool downgrade = parser.isSet(QStringLiteral("allow-downgrade"));
    const qsizetype expected = action == QLatin1String("import") ? 2 : 1;
    if (args.size() != expected || (json && action != QLatin1String("show"))
        || (parser.isSet(QStringLiteral("url")) && action != QLatin1String("update"))
        || (parser.isSet(QStringLiteral("signature")) && action != QLatin1String("import"))
        || (downgrade && action != QLatin1String("update") && action != QLatin1String("import")))
        return context.fail(kUsage);
    if (action == QLatin1String("show"))
        return showData(context, json);
    if (action != QLatin1String("update") && action != QLatin1String("import") && action != QLatin1String("rollback"))
        return context.fail(kUsage);
    if (const std::optional<QString> problem = privilegeProblem(context))
        return context.fail(*problem);
    if (action == QLatin1String("import"))
        return importData(context, args.at(1), parser.value(QStringLiteral("signature")), downgrade);
    if (action == QLatin1String("update"))
        return updateData(context, parser.value(QStringLiteral("url")), downgrade);
    DetectionDataStore store(stateFolder(context));
    return report(context, store.rollback());
}
