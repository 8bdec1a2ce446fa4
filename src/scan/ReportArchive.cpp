#include "scan/ReportArchive.h"

#include "platform/FileName.h"

#include <QCborArray>
#include <QCborStreamReader>
#include <QCborValue>

namespace {
const QString kName = QStringLiteral("name");
const QString kIsChecked = QStringLiteral("isChecked");
const QString kInfections = QStringLiteral("infections");
const QString kSize = QStringLiteral("size");
const QString kUrl = QStringLiteral("url");
const QString kRisk = QStringLiteral("risk");
const QString kAdwareCount = QStringLiteral("adwareCount");
const QString kReportType = QStringLiteral("reportType");
const QString kScanDate = QStringLiteral("scanDate");
const QString kAdwareList = QStringLiteral("adwareList");
const QString kScanDuration = QStringLiteral("scanDuration");
const QString kReportId = QStringLiteral("reportId");
const QString kIsRed = QStringLiteral("isRed");
const QString kDetails = QStringLiteral("details");
const QString kIdentity = QStringLiteral("identity");
const QString kVolume = QStringLiteral("volume");
const QString kDataVersion = QStringLiteral("dataVersion");
const QString kDevice = QStringLiteral("device");
const QString kInode = QStringLiteral("inode");
const QString kType = QStringLiteral("type");
const QString kRealPath = QStringLiteral("realPath");
const QString kVolumeDevice = QStringLiteral("volumeDevice");

// The optional details of a threat, each field under its own key and only
// when it holds something; an archive without them reads as empty details.
const std::pair<QString, QString ThreatDetails::*> kDetailFields[] = {
    {QStringLiteral("reason"), &ThreatDetails::reason},
    {QStringLiteral("browser"), &ThreatDetails::browser},
    {QStringLiteral("profile"), &ThreatDetails::profile},
    {QStringLiteral("startedBy"), &ThreatDetails::startedBy},
    {QStringLiteral("settingKey"), &ThreatDetails::settingKey},
    {QStringLiteral("settingValue"), &ThreatDetails::settingValue},
};

// A path whose name is not valid UTF-8 holds escaped bytes (FileName),
// which CBOR text cannot carry: such a path is stored as a file URL with the
// bytes percent-encoded, and such a name as the bytes themselves.
QCborValue urlEntry(const QUrl &url)
{
    const QString path = url.toLocalFile();
    if (!FileName::hasEscapedBytes(path))
        return QCborValue(url);
    const QByteArray encoded = FileName::encode(path).toPercentEncoding("/");
    return QCborValue(QCborKnownTags::Url, QStringLiteral("file://") + QString::fromLatin1(encoded));
}

QUrl urlValue(const QCborValue &value)
{
    if (value.isUrl()) {
        const QUrl url = value.toUrl();
        if (!url.isLocalFile() || !url.host().isEmpty())
            return url;
        const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        return path.isValidUtf8() ? url : QUrl::fromLocalFile(FileName::decode(path));
    }
    if (value.isString())
        return QUrl(value.toString());
    return {};
}

QCborValue nameEntry(const QString &name);
QString nameValue(const QCborValue &value);

// Numbers are stored as CBOR integers, which hold 64 bits signed: device and
// inode numbers go through as the same bits.
QCborMap identityEntry(const ItemIdentity &identity)
{
    QCborMap map;
    map.insert(kDevice, qint64(identity.device));
    map.insert(kInode, qint64(identity.inode));
    map.insert(kType, ItemIdentity::typeName(identity.type));
    map.insert(kRealPath, nameEntry(identity.realPath));
    map.insert(kVolumeDevice, qint64(identity.volumeDevice));
    return map;
}

// A stored identity missing a field, or holding one of the wrong kind, is
// none: the threat is then removed as an older record would be.
std::optional<ItemIdentity> identityValue(const QCborValue &value)
{
    if (!value.isMap())
        return std::nullopt;
    const QCborMap map = value.toMap();
    const std::optional<ItemIdentity::Type> type = ItemIdentity::typeNamed(map.value(kType).toString());
    const QCborValue real = map.value(kRealPath);
    if (!map.value(kDevice).isInteger() || !map.value(kInode).isInteger() || !map.value(kVolumeDevice).isInteger()
        || !type || !(real.isString() || real.isByteArray()))
        return std::nullopt;
    const QString realPath = nameValue(real);
    if (!realPath.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return ItemIdentity{quint64(map.value(kDevice).toInteger()), quint64(map.value(kInode).toInteger()), *type, realPath,
                        quint64(map.value(kVolumeDevice).toInteger())};
}

QCborValue nameEntry(const QString &name)
{
    return FileName::hasEscapedBytes(name) ? QCborValue(FileName::encode(name)) : QCborValue(name);
}

QString nameValue(const QCborValue &value)
{
    return value.isByteArray() ? FileName::decode(value.toByteArray()) : value.toString();
}
} // namespace

QCborMap ReportArchive::encodeAdware(const Adware &adware)
{
    QCborMap map;
    map.insert(kName, nameEntry(adware.name()));
    map.insert(kIsChecked, adware.isChecked());
    map.insert(kInfections, adware.infections());
    map.insert(kSize, adware.size());
    map.insert(kUrl, urlEntry(adware.url()));
    map.insert(kRisk, adware.risk());
    if (!adware.details().isEmpty()) {
        QCborMap details;
        for (const auto &[key, field] : kDetailFields) {
            if (!(adware.details().*field).isEmpty())
                details.insert(key, nameEntry(adware.details().*field));
        }
        map.insert(kDetails, details);
    }
    if (adware.identity())
        map.insert(kIdentity, identityEntry(*adware.identity()));
    return map;
}

AdwarePtr ReportArchive::decodeAdware(const QCborMap &map)
{
    // The stored check mark is not read: selection follows presence.
    AdwarePtr adware = Adware::AdwareWithName(nameValue(map.value(kName)), true, map.value(kInfections).toString(),
                                              map.value(kSize).toInteger(), urlValue(map.value(kUrl)),
                                              map.value(kRisk).toString());
    const QCborValue stored = map.value(kDetails);
    if (stored.isMap()) {
        ThreatDetails details;
        const QCborMap storedMap = stored.toMap();
        for (const auto &[key, field] : kDetailFields) {
            const QCborValue value = storedMap.value(key);
            if (value.isString() || value.isByteArray())
                details.*field = nameValue(value);
        }
        adware->setDetails(details);
    }
    adware->setIdentity(identityValue(map.value(kIdentity)));
    return adware;
}

QCborMap ReportArchive::encodeReport(const AdwareScanReport &report)
{
    QCborArray list;
    for (const AdwarePtr &adware : report.adwareList())
        list.append(encodeAdware(*adware));
    QCborMap map;
    map.insert(kAdwareCount, qint64(report.adwareCount()));
    map.insert(kReportType, report.reportType());
    // An instant in UTC ("...Z"), so a report reads the same moment in every time zone.
    map.insert(kScanDate, QCborValue(report.scanDate().toUTC()));
    map.insert(kAdwareList, list);
    map.insert(kScanDuration, report.scanDuration());
    map.insert(kReportId, report.reportId());
    map.insert(kIsRed, report.isRed());
    if (!report.volume().isEmpty())
        map.insert(kVolume, nameEntry(report.volume()));
    if (!report.dataVersion().isEmpty())
        map.insert(kDataVersion, report.dataVersion());
    return map;
}

ReportPtr ReportArchive::decodeReport(const QCborMap &map)
{
    auto report = std::make_shared<AdwareScanReport>();
    report->setAdwareCount(quint64(std::max<qint64>(map.value(kAdwareCount).toInteger(), 0)));
    report->setReportType(map.value(kReportType).toString());
    const QCborValue date = map.value(kScanDate);
    // Dates written without an offset (older archives) are local time, as they always were.
    report->setScanDate(date.isDateTime() ? date.toDateTime().toLocalTime() : QDateTime());
    QList<AdwarePtr> list;
    const QCborArray stored = map.value(kAdwareList).toArray();
    list.reserve(stored.size());
    for (const QCborValue &item : stored) {
        if (item.isMap())
            list.append(decodeAdware(item.toMap()));
    }
    report->setAdwareList(list);
    report->setReportId(map.value(kReportId).toString());
    report->setScanDuration(map.value(kScanDuration).toString());
    report->setIsRed(map.value(kIsRed).toBool());
    const QCborValue volume = map.value(kVolume);
    if (volume.isString() || volume.isByteArray())
        report->setVolume(nameValue(volume));
    if (const QCborValue version = map.value(kDataVersion); version.isString())
        report->setDataVersion(version.toString());
    report->recomputeDerived();
    return report;
}

QByteArray ReportArchive::archivedDataWithRootObject(const QList<ReportPtr> &reports)
{
    QCborArray root;
    for (const ReportPtr &report : reports)
        root.append(encodeReport(*report));
    return QCborValue(QCborKnownTags::Signature, root).toCbor();
}

std::optional<QList<ReportPtr>> ReportArchive::unarchive(const QByteArray &data, QString *error)
{
    QCborParserError parseError;
    QCborValue value = QCborValue::fromCbor(data, &parseError);
    if (parseError.error != QCborError::NoError) {
        if (error)
            *error = QStringLiteral("not a report archive (%1 at byte %2)")
                         .arg(parseError.errorString())
                         .arg(parseError.offset);
        return std::nullopt;
    }
    if (value.isTag() && value.tag() == QCborTag(QCborKnownTags::Signature))
        value = value.taggedValue();
    if (!value.isArray()) {
        if (error)
            *error = QStringLiteral("the archive's root is not a list of reports");
        return std::nullopt;
    }
    QList<ReportPtr> reports;
    for (const QCborValue &item : value.toArray()) {
        if (!item.isMap()) {
            if (error)
                *error = QStringLiteral("an entry of the archive is not a report");
            return std::nullopt;
        }
        reports.append(decodeReport(item.toMap()));
    }
    return reports;
}
