#include "reports/ReportListStore.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "reports/ReportDatabase.h"
#include "scan/ReportArchive.h"

#include <limits>

namespace {

// Whether the report differs from what this process last read or wrote of
// it; *record is then its record to write.
bool changedSince(const QByteArray &written, const ReportPtr &report, QByteArray *record)
{
    // Threats never fetched are as stored; so is the rest of a summary read.
    if (!report->hasRecords())
        return false;
    *record = ReportDatabase::recordOf(*report);
    return *record != written;
}

} // namespace

ReportListStore::ReportListStore(UserDefaults &defaults)
    : m_defaults(defaults)
    , m_database(std::make_shared<ReportDatabase>(ReportDatabase::fileNameForSettings(defaults.fileName())))
{
}

ReportListStore::~ReportListStore() = default;

QString ReportListStore::notice() const
{
    return m_database->notice();
}

QList<ReportPtr> ReportListStore::load(const QString &key)
{
    m_defaults.synchronize();
    migrate(key);
    const auto reports = m_database->summaries(key);
    if (!reports) {
        Log::warning(QStringLiteral("The stored reports (%1) cannot be read: %2").arg(key, m_database->error()));
        m_known.insert(key, {});
        return {};
    }
    m_known.insert(key, {});
    remember(key, *reports);
    return *reports;
}

std::optional<QList<ReportPtr>> ReportListStore::save(const QList<ReportPtr> &list, const QString &key)
{
    QHash<QString, QByteArray> written;
    std::optional<QList<ReportPtr>> stored;
    const bool done = m_database->open() && m_database->write([&] {
        if (!writeMerged(list, key, &written))
            return false;
        stored = m_database->summaries(key);
        return stored.has_value();
    });
    if (!done) {
        m_error = m_database->error();
        return std::nullopt;
    }
    m_error.clear();
    // This process's own objects stand for their rows: they may hold state
    // the rows do not (threats in memory, presence, check marks).
    QHash<QString, ReportPtr> mine;
    for (const ReportPtr &report : list) {
        if (report)
            mine.insert(report->reportId(), report);
    }
    for (ReportPtr &report : *stored)
        report = mine.value(report->reportId(), report);
    QHash<QString, Handed> known;
    for (const ReportPtr &report : std::as_const(*stored)) {
        const QString &id = report->reportId();
        known.insert(id, {report, written.contains(id) ? written.value(id) : m_known.value(key).value(id).record});
    }
    m_known.insert(key, known);
    return stored;
}

bool ReportListStore::prepend(const ReportPtr &report, const QString &key)
{
    m_defaults.synchronize();
    migrate(key);
    const QByteArray record = ReportDatabase::recordOf(*report);
    const bool done = m_database->open() && m_database->write([&] {
        const auto top = m_database->topPlace(key);
        return top && m_database->put(key, *report, *top + 1, record);
    });
    m_error = done ? QString() : m_database->error();
    if (done)
        m_known[key].insert(report->reportId(), {report, record});
    return done;
}

// Deletes what this process deleted, adds what is new, rewrites what changed,
// and gives a report moved to the front of the list a place above the others.
bool ReportListStore::writeMerged(const QList<ReportPtr> &list, const QString &key, QHash<QString, QByteArray> *written)
{
    ReportDatabase &db = *m_database;
    auto stored = db.places(key);
    if (!stored)
        return false;
    const QHash<QString, Handed> known = m_known.value(key);
    QSet<QString> listed;
    for (const ReportPtr &report : list) {
        if (report)
            listed.insert(report->reportId());
    }
    for (auto entry = known.cbegin(); entry != known.cend(); ++entry) {
        if (!listed.contains(entry.key()) && stored->contains(entry.key())) {
            if (!db.remove(key, entry.key()))
                return false;
            stored->remove(entry.key());
        }
    }
    qint64 top = 0;
    for (const qint64 place : std::as_const(*stored))
        top = std::max(top, place);
    qint64 floor = std::numeric_limits<qint64>::min();
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const ReportPtr &report = list.at(i);
        if (!report)
            continue;
        const QString &id = report->reportId();
        const auto place = stored->constFind(id);
        if (place == stored->cend()) {
            // Known before but gone from the store: another process deleted it.
            if (known.contains(id))
                continue;
            const QByteArray record = ReportDatabase::recordOf(*report);
            if (!db.put(key, *report, ++top, record))
                return false;
            written->insert(id, record);
            floor = top;
            continue;
        }
        qint64 at = *place;
        const bool moved = at <= floor;
        if (moved)
            at = ++top;
        const Handed handed = known.value(id);
        QByteArray record;
        if (changedSince(handed.record, report, &record)) {
            if (!db.put(key, *report, at, record))
                return false;
            written->insert(id, record);
        } else if (moved && !db.move(key, id, at)) {
            return false;
        }
        floor = at;
    }
    return true;
}

void ReportListStore::remember(const QString &key, const QList<ReportPtr> &reports)
{
    QHash<QString, Handed> &known = m_known[key];
    for (const ReportPtr &report : reports)
        known.insert(report->reportId(), {report, {}});
}

// Moves what earlier versions kept in the preferences into the database.
void ReportListStore::migrate(const QString &key)
{
    const QString aside = unreadableKey(key);
    const auto kept = [&] {
        QStringList keys;
        for (const QString &name : m_defaults.allKeys()) {
            if (name == key || name == aside || name.startsWith(aside + QLatin1Char('-')))
                keys.append(name);
        }
        return keys;
    };
    if (kept().isEmpty())
        return;
    if (!m_database->open()) {
        Log::warning(QStringLiteral("The stored reports stay in the preferences: %1").arg(m_database->error()));
        return;
    }
    QString failure;
    const bool done = m_defaults.transaction([&] {
        const QStringList keys = kept(); // as the preferences hold them now, under their lock
        QSet<QString> ids;
        QList<QByteArray> values;
        const bool moved = m_database->write([&] {
            auto stored = m_database->places(key);
            if (!stored)
                return false;
            qint64 top = 0;
            for (const qint64 place : std::as_const(*stored))
                top = std::max(top, place);
            for (const QString &name : keys) {
                const QByteArray raw = m_defaults.dataForKey(name);
                QString error;
                const auto reports = name == key ? ReportArchive::unarchive(raw, &error) : std::nullopt;
                if (reports) {
                    for (qsizetype i = reports->size() - 1; i >= 0; --i) {
                        if (!m_database->putIfAbsent(key, *reports->at(i), ++top))
                            return false;
                        ids.insert(reports->at(i)->reportId());
                    }
                    continue;
                }
                if (name == key)
                    Log::warning(QStringLiteral("The stored reports (%1) cannot be read: %2").arg(key, error));
                const auto keptAs = m_database->keepAside(name == key ? aside : name, raw);
                if (!keptAs)
                    return false;
                if (name == key)
                    Log::warning(QStringLiteral("The unreadable reports were kept under %1").arg(*keptAs));
                values.append(raw);
            }
            return true;
        });
        if (!moved) {
            failure = m_database->error();
            return;
        }
        // The preferences let go of the reports only once the database is
        // read back holding every one of them.
        const auto places = m_database->places(key);
        const auto keptAside = m_database->keptAside();
        bool verified = places && keptAside;
        for (const QString &id : std::as_const(ids))
            verified = verified && places->contains(id);
        for (const QByteArray &value : std::as_const(values))
            verified = verified && !keptAside->key(value).isEmpty();
        if (!verified) {
            failure = QStringLiteral("the report database does not read back what was moved into it");
            return;
        }
        for (const QString &name : keys)
            m_defaults.removeObjectForKey(name);
    });
    if (!failure.isEmpty() || !done)
        Log::warning(QStringLiteral("The stored reports stay in the preferences: %1")
                         .arg(failure.isEmpty() ? m_defaults.lastError() : failure));
}
