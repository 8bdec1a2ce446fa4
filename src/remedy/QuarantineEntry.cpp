#include "remedy/QuarantineEntry.h"

#include <QJsonArray>

#include <sys/stat.h>

namespace {

const QList<std::pair<QuarantineEntry::State, QString>> &stateNames()
{
    static const QList<std::pair<QuarantineEntry::State, QString>> names = {
        {QuarantineEntry::State::Moving, QStringLiteral("moving")},
        {QuarantineEntry::State::Copying, QStringLiteral("copying")},
        {QuarantineEntry::State::Copied, QStringLiteral("copied")},
        {QuarantineEntry::State::Stored, QStringLiteral("stored")},
        {QuarantineEntry::State::Restoring, QStringLiteral("restoring")},
        {QuarantineEntry::State::Deleted, QStringLiteral("deleted")},
    };
    return names;
}

} // namespace

QString QuarantineEntry::stateName(State state)
{
    for (const auto &[known, name] : stateNames()) {
        if (known == state)
            return name;
    }
    return QString();
}

QString QuarantineEntry::kindOf(quint32 mode, const QString &leaf)
{
    if (S_ISLNK(mode))
        return QStringLiteral("link");
    if (!S_ISDIR(mode))
        return QStringLiteral("file");
    static const QStringList bundles = {".app", ".bundle", ".plugin", ".appex", ".kext", ".framework",
                                        ".safariextension", ".prefPane", ".xpc"};
    for (const QString &suffix : bundles) {
        if (leaf.endsWith(suffix, Qt::CaseInsensitive))
            return QStringLiteral("bundle");
    }
    return QStringLiteral("folder");
}

QJsonObject QuarantineEntry::toJson() const
{
    QJsonObject modes;
    for (auto it = parentModes.cbegin(); it != parentModes.cend(); ++it)
        modes.insert(it.key(), int(it.value()));
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("volume"), volume},
        {QStringLiteral("originalPath"), originalPath},
        {QStringLiteral("date"), date.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("reportId"), reportId},
        {QStringLiteral("name"), name},
        {QStringLiteral("family"), family},
        {QStringLiteral("reason"), reason},
        {QStringLiteral("size"), size},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("hash"), hash},
        {QStringLiteral("afterHash"), afterHash},
        {QStringLiteral("state"), stateName(state)},
        {QStringLiteral("device"), QString::number(device)},
        {QStringLiteral("inode"), QString::number(inode)},
        {QStringLiteral("parentModes"), modes},
    };
}

std::optional<QuarantineEntry> QuarantineEntry::fromJson(const QJsonObject &object)
{
    QuarantineEntry entry;
    entry.id = object.value(QStringLiteral("id")).toString();
    const QString state = object.value(QStringLiteral("state")).toString();
    bool known = false;
    for (const auto &[value, name] : stateNames()) {
        if (name == state) {
            entry.state = value;
            known = true;
        }
    }
    if (entry.id.isEmpty() || !known)
        return std::nullopt;
    entry.volume = object.value(QStringLiteral("volume")).toString();
    entry.originalPath = object.value(QStringLiteral("originalPath")).toString();
    entry.date = QDateTime::fromString(object.value(QStringLiteral("date")).toString(), Qt::ISODateWithMs);
    entry.reportId = object.value(QStringLiteral("reportId")).toString();
    entry.name = object.value(QStringLiteral("name")).toString();
    entry.family = object.value(QStringLiteral("family")).toString();
    entry.reason = object.value(QStringLiteral("reason")).toString();
    entry.size = object.value(QStringLiteral("size")).toInteger();
    entry.kind = object.value(QStringLiteral("kind")).toString();
    entry.hash = object.value(QStringLiteral("hash")).toString();
    entry.afterHash = object.value(QStringLiteral("afterHash")).toString();
    entry.device = object.value(QStringLiteral("device")).toString().toULongLong();
    entry.inode = object.value(QStringLiteral("inode")).toString().toULongLong();
    const QJsonObject modes = object.value(QStringLiteral("parentModes")).toObject();
    for (auto it = modes.begin(); it != modes.end(); ++it)
        entry.parentModes.insert(it.key(), uint(it.value().toInt()) & 07777);
    return entry;
}
