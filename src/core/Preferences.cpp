#include "core/Preferences.h"

#include "core/PreferenceKeys.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

namespace {

QList<Preferences::Entry> makeTable()
{
    using K = Preferences::Key;
    using T = Preferences::Type;
    using namespace PreferenceKeys;
    return {
        // Registered as on at launch, never stored.
        {K::NSApplicationCrashOnExceptions, NSApplicationCrashOnExceptions, T::Bool, true},
        {K::NSConstraintBasedLayoutVisualizeMutuallyExclusiveConstraints,
         NSConstraintBasedLayoutVisualizeMutuallyExclusiveConstraints, T::Bool, false},
        {K::SandboxingDone, SandboxingDone, T::Bool, false},
        {K::SandboxingURL, SandboxingURL, T::String, QString()},
        {K::kSaveDirectory, kSaveDirectory, T::Data, QByteArray()},
        {K::kSaveDirectoryForHD8, kSaveDirectoryForHD8, T::Data, QByteArray()},
        {K::LibraryAccess, LibraryAccess, T::Bool, false},
        {K::kLastScanDate, kLastScanDate, T::Date, QDateTime()},
        {K::kSaveReport, kSaveReport, T::Data, QByteArray()},
        // Stored as the text "Yes" or "No"; read as a switch.
        {K::ScheduleOn, ScheduleOn, T::Bool, false},
        {K::ScheduleStartDate, ScheduleStartDate, T::Date, QDateTime()},
        {K::ScheduleEndDate, ScheduleEndDate, T::Date, QDateTime()},
        // Seconds after midnight.
        {K::ScheduleTime, ScheduleTime, T::Real, 0.0},
        {K::ScheduleType, ScheduleType, T::Integer, qint64(0)},
        {K::ScheduleDate, ScheduleDate, T::Date, QDateTime()},
        // The background settings: real-time scanning and the dock icon are
        // on until the user turns them off, start at login off.
        {K::kIsRunOnStart, kIsRunOnStart, T::Bool, false},
        {K::kIsDockIcon, kIsDockIcon, T::Bool, true},
        {K::RealTimeScanONOFF, RealTimeScanONOFF, T::Bool, true},
        {K::kQuarantineItemLimit, kQuarantineItemLimit, T::Integer, qint64(2) << 30},
        {K::kQuarantineMaxAgeDays, kQuarantineMaxAgeDays, T::Integer, qint64(30)},
        {K::kQuarantineMaxTotal, kQuarantineMaxTotal, T::Integer, qint64(5) << 30},
        // The manifest of detection data updates; empty: the product's site.
        {K::DetectionDataUpdateURL, DetectionDataUpdateURL, T::String, QString()},
        // The daily check for newer detection data, on until the user turns
        // it off, and when it last asked.
        {K::DetectionDataAutomaticUpdate, DetectionDataAutomaticUpdate, T::Bool, true},
        {K::DetectionDataLastCheck, DetectionDataLastCheck, T::Date, QDateTime()},
    };
}

bool holdsType(const QVariant &value, Preferences::Type type)
{
    switch (type) {
    case Preferences::Type::Bool:
        return value.canConvert<bool>();
    case Preferences::Type::Data:
        return value.typeId() == QMetaType::QByteArray;
    case Preferences::Type::Date:
        return value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate;
    case Preferences::Type::Integer: {
        bool ok = false;
        value.toLongLong(&ok);
        return ok;
    }
    case Preferences::Type::Real: {
        bool ok = false;
        value.toDouble(&ok);
        return ok;
    }
    case Preferences::Type::String:
        return value.typeId() == QMetaType::QString;
    }
    return false;
}

} // namespace

Preferences::Preferences(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
}

const QList<Preferences::Entry> &Preferences::table()
{
    static const QList<Entry> entries = makeTable();
    return entries;
}

const Preferences::Entry &Preferences::entry(Key key)
{
    const QList<Entry> &entries = table();
    const auto index = qsizetype(key);
    Q_ASSERT(index >= 0 && index < entries.size() && entries.at(index).key == key);
    return entries.at(index);
}

bool Preferences::contains(Key key) const
{
    return m_defaults.contains(name(key));
}

QVariant Preferences::value(Key key) const
{
    const Entry &e = entry(key);
    if (!m_defaults.contains(e.name))
        return e.absent;
    if (e.type == Type::Bool)
        return m_defaults.boolForKey(e.name);
    const QVariant stored = m_defaults.objectForKey(e.name);
    return holdsType(stored, e.type) ? stored : e.absent;
}

std::optional<QVariant> Preferences::storedValue(Key key) const
{
    const Entry &e = entry(key);
    if (!m_defaults.contains(e.name))
        return std::nullopt;
    const QVariant stored = m_defaults.objectForKey(e.name);
    if (e.type == Type::Bool)
        return QVariant(m_defaults.boolForKey(e.name));
    if (!holdsType(stored, e.type))
        return std::nullopt;
    return stored;
}

bool Preferences::boolValue(Key key) const
{
    return value(key).toBool();
}

QByteArray Preferences::data(Key key) const
{
    return value(key).toByteArray();
}

QDateTime Preferences::date(Key key) const
{
    return value(key).toDateTime();
}

qint64 Preferences::integer(Key key) const
{
    return value(key).toLongLong();
}

QString Preferences::string(Key key) const
{
    return value(key).toString();
}

bool Preferences::setValue(Key key, const QVariant &value)
{
    const Entry &e = entry(key);
    // A switch kept as text (ScheduleOn) is written as the text it is given.
    if (e.type == Type::Bool && value.typeId() != QMetaType::QString)
        m_defaults.setBool(value.toBool(), e.name);
    else
        m_defaults.setObject(value, e.name);
    return writeThrough(key);
}

bool Preferences::setValues(const QList<QPair<Key, QVariant>> &values)
{
    for (const auto &[key, value] : values) {
        const Entry &e = entry(key);
        if (e.type == Type::Bool && value.typeId() != QMetaType::QString)
            m_defaults.setBool(value.toBool(), e.name);
        else
            m_defaults.setObject(value, e.name);
    }
    if (!m_defaults.synchronize()) {
        Log::warning(QStringLiteral("The preferences could not be stored: %1").arg(m_defaults.lastError()));
        return false;
    }
    for (const auto &written : values)
        Q_EMIT changed(written.first);
    return true;
}

QString Preferences::lastError() const
{
    return m_defaults.lastError();
}

bool Preferences::remove(Key key)
{
    m_defaults.removeObjectForKey(name(key));
    return writeThrough(key);
}

bool Preferences::writeThrough(Key key)
{
    if (!m_defaults.synchronize()) {
        Log::warning(QStringLiteral("%1 could not be stored: %2").arg(name(key), m_defaults.lastError()));
        return false;
    }
    Q_EMIT changed(key);
    return true;
}

QString Preferences::loadError() const
{
    return m_defaults.loadError();
}
