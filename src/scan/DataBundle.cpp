#include "scan/DataBundle.h"

#include "platform/Log.h"
#include "scan/BrowserCatalogue.h"
#include "scan/FamilyCatalogue.h"
#include "scan/HijackerDomains.h"
#include "scan/PersistenceRules.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

static void initBundleResource()
{
    Q_INIT_RESOURCE(catalogue);
}

namespace {

// Section name, the resource the built-in copy takes it from, and the key of
// its main list (for counting entries).
struct SectionFile
{
    const char *name;
    const char *resource;
    const char *listKey;
};

constexpr SectionFile kSections[] = {
    {"families", ":/catalogue/families.json", "detectors"},
    {"signatures", ":/catalogue/signatures.json", "groups"},
    {"persistence", ":/catalogue/persistence.json", "rules"},
    {"browsers", ":/catalogue/browsers.json", "chromium"},
    {"unwantedExtensions", ":/catalogue/unwanted-extensions.json", "extensions"},
    {"hijackerDomains", ":/catalogue/hijacker-domains.json", "domains"},
};

QByteArray readResource(const char *path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString firstError(const QString &section, const QStringList &errors)
{
    return errors.isEmpty() ? QString() : QStringLiteral("the %1 list is faulty: %2").arg(section, errors.first());
}

} // namespace

const QStringList &DataBundle::sectionNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const SectionFile &section : kSections)
            list.append(QString::fromLatin1(section.name));
        return list;
    }();
    return names;
}

QVersionNumber DataBundle::parseDataVersion(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}\\.\\d{1,2}\\.\\d{1,2}\\.\\d{1,4}$"));
    return shape.match(text).hasMatch() ? QVersionNumber::fromString(text) : QVersionNumber();
}

bool DataBundle::runsOn(const QString &programVersion) const
{
    const QVersionNumber needed = QVersionNumber::fromString(m_minimumProgramVersion);
    return !needed.isNull() && QVersionNumber::fromString(programVersion) >= needed;
}

QByteArray DataBundle::section(const QString &name) const
{
    const QJsonValue value = m_lists.value(name);
    return value.isObject() ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact) : QByteArray();
}

qsizetype DataBundle::entryCount(const QString &name) const
{
    for (const SectionFile &section : kSections) {
        if (name == QLatin1String(section.name))
            return m_lists.value(name).toObject().value(QLatin1String(section.listKey)).toArray().size();
    }
    return 0;
}

DataBundle DataBundle::fromObject(const QJsonObject &root)
{
    DataBundle bundle;
    bundle.m_format = root.value(QStringLiteral("format")).toInt();
    bundle.m_dataVersion = root.value(QStringLiteral("dataVersion")).toString();
    bundle.m_minimumProgramVersion = root.value(QStringLiteral("minimumProgramVersion")).toString();
    bundle.m_lists = root.value(QStringLiteral("lists")).toObject();
    return bundle;
}

QString DataBundle::checkSections(const DataBundle &bundle)
{
    for (const QString &name : sectionNames()) {
        if (!bundle.m_lists.value(name).isObject())
            return QStringLiteral("the %1 list is missing").arg(name);
        if (bundle.entryCount(name) == 0)
            return QStringLiteral("the %1 list is empty").arg(name);
    }
    const FamilyCatalogue families =
        FamilyCatalogue::fromJson(bundle.section(QStringLiteral("families")), bundle.section(QStringLiteral("signatures")));
    QString error = firstError(QStringLiteral("families"), families.errors());
    if (error.isEmpty()) {
        const BrowserCatalogue browsers = BrowserCatalogue::fromJson(
            bundle.section(QStringLiteral("browsers")), bundle.section(QStringLiteral("unwantedExtensions")));
        error = firstError(QStringLiteral("browsers"), browsers.errors());
    }
    if (error.isEmpty())
        error = firstError(QStringLiteral("persistence"),
                           PersistenceRules::fromJson(bundle.section(QStringLiteral("persistence"))).errors());
    if (error.isEmpty()
        && HijackerDomains::fromJson(bundle.section(QStringLiteral("hijackerDomains"))).entries().size()
            != bundle.entryCount(QStringLiteral("hijackerDomains")))
        error = QStringLiteral("the hijackerDomains list is faulty: an entry has no domain or no source");
    return error;
}

std::optional<DataBundle> DataBundle::parse(const QByteArray &bytes, QString *error)
{
    const auto refuse = [error](const QString &why) {
        *error = why;
        return std::nullopt;
    };
    if (bytes.size() > kMaxBytes)
        return refuse(QStringLiteral("%1 bytes, more than the %2 allowed").arg(bytes.size()).arg(kMaxBytes));
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return refuse(QStringLiteral("not a JSON object (%1)").arg(parseError.errorString()));
    DataBundle bundle = fromObject(document.object());
    if (bundle.m_format != kFormatVersion)
        return refuse(QStringLiteral("format %1 is not the format %2 this program reads")
                          .arg(bundle.m_format)
                          .arg(kFormatVersion));
    if (parseDataVersion(bundle.m_dataVersion).isNull())
        return refuse(QStringLiteral("the data version \"%1\" is not of the form 2026.12.13.1").arg(bundle.m_dataVersion));
    if (QVersionNumber::fromString(bundle.m_minimumProgramVersion).isNull())
        return refuse(QStringLiteral("the minimum program version \"%1\" is not a version")
                          .arg(bundle.m_minimumProgramVersion));
    if (const QString problem = checkSections(bundle); !problem.isEmpty())
        return refuse(problem);
    return bundle;
}

QByteArray DataBundle::assemble(const QJsonObject &header, const QHash<QString, QByteArray> &lists, QString *error)
{
    QJsonObject root = header;
    QJsonObject sections;
    for (const QString &name : sectionNames()) {
        const QJsonDocument document = QJsonDocument::fromJson(lists.value(name));
        if (!document.isObject()) {
            *error = QStringLiteral("the %1 list is missing or not a JSON object").arg(name);
            return {};
        }
        sections.insert(name, document.object());
    }
    root.insert(QStringLiteral("lists"), sections);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

const DataBundle &DataBundle::builtIn()
{
    static const DataBundle bundle = [] {
        initBundleResource();
        QHash<QString, QByteArray> lists;
        for (const SectionFile &section : kSections)
            lists.insert(QString::fromLatin1(section.name), readResource(section.resource));
        const QJsonObject header = QJsonDocument::fromJson(readResource(":/catalogue/bundle.json")).object();
        QString error;
        const QByteArray bytes = assemble(header, lists, &error);
        if (!error.isEmpty())
            Log::warning(QStringLiteral("Built-in detection data: %1").arg(error));
        return fromObject(QJsonDocument::fromJson(bytes).object());
    }();
    return bundle;
}
