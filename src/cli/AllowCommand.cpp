#include "cli/CliContext.h"
#include "cli/Commands.h"
#include "cli/TerminalText.h"
#include "platform/Platform.h"
#include "scan/AllowList.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kUsage = QStringLiteral("usage: allow list [--json] | allow add PATH | allow remove PATH");

// A path given on the volume ("/Applications/X.app") or as a host path below
// its root names the same item.
QString hostPath(const Volume &volume, const QString &path)
{
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    return volume.contains(absolute) ? absolute : volume.host(QDir::cleanPath(path));
}

int listEntries(CliContext &context, const AllowList &list, bool json)
{
    if (json) {
        QJsonArray array;
        for (const AllowList::Entry &entry : list.entries())
            array.append(AllowList::toJson(entry));
        context.out() << QJsonDocument(array).toJson(QJsonDocument::Indented);
        return 0;
    }
    if (list.entries().isEmpty())
        context.out() << "The allow list is empty.\n";
    for (const AllowList::Entry &entry : list.entries()) {
        context.out() << TerminalText::escaped(entry.path);
        if (entry.isSetting())
            context.out() << "  " << TerminalText::escaped(entry.settingKey) << " = "
                          << TerminalText::escaped(entry.settingValue);
        context.out() << '\n';
    }
    return 0;
}

} // namespace

// The user's allow list: what a scan no longer reports while it stays as it
// is now.
int runAllowCommand(CliContext &context)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print the list as JSON.")});
    if (!context.parse(parser, kUsage))
        return 2;
    const bool json = parser.isSet(QStringLiteral("json"));
    const QStringList args = parser.positionalArguments();
    const QString verb = args.value(0);
    AllowList list(AllowList::fileNameForSettings(context.platform().defaults().fileName()));
    if (!list.load())
        return context.fail(list.error());
    if (verb == QLatin1String("list") && args.size() == 1)
        return listEntries(context, list, json);
    if (json || args.size() != 2)
        return context.fail(kUsage);
    const Volume &volume = context.platform().volume();
    const QString path = hostPath(volume, args[1]);
    if (verb == QLatin1String("add")) {
        if (!list.addItem(volume.root(), path))
            return context.fail(list.error());
        context.out() << "Allowed  " << TerminalText::escaped(path) << Qt::endl;
        return 0;
    }
    if (verb == QLatin1String("remove")) {
        if (!list.remove(path))
            return context.fail(list.error());
        context.out() << "Removed from the allow list  " << TerminalText::escaped(path) << Qt::endl;
        return 0;
    }
    return context.fail(kUsage);
}
