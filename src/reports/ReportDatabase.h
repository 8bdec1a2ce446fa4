#pragma once

#include "scan/AdwareScanReport.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QSqlError;
class QSqlQuery;
class QThread;

// The database of stored scan reports: one SQLite file (WAL, a busy timeout,
// synchronous writes) shared by the application and every sweepling-cli
// process. Each report is one row of a named list: its identifier, date (UTC),
// type, duration, counts, volume, detection data version, its place in the
// list and its whole record as one keyed-archive blob, so fields other work
// adds to a record round-trip as optional keys. Listing reads the summary
// columns only; a report's threats are fetched when first asked for.
//
// The file and its "-wal" and "-shm" files follow the per-user file rules:
// only regular files are opened (a link, FIFO, device or folder at one of
// those names is refused and left alone), the database is bounded
// (kMaxBytes), a new one gets mode 0600 and, made by root, the owner of its
// folder, and SQLite gives its side files the database's owner. A file that
// is not a database, or is damaged, is renamed aside
// ("<file>.damaged-<UTC time>-<n>", never over another file) and a new one is
// started; notice() says so. A file this user cannot write is opened read-only:
// reads work and every write fails with the reason.
//
// One object per thread (Qt SQL connections belong to the thread that made
// them); several objects and processes may use one file at once.
class ReportDatabase : public std::enable_shared_from_this<ReportDatabase>
{
public:
    static constexpr qint64 kMaxBytes = 1LL << 30;

    // The database beside the preferences file settingsFile (see UserStateFolder).
    static QString fileNameForSettings(const QString &settingsFile);

    explicit ReportDatabase(const QString &fileName);
    ~ReportDatabase();
    ReportDatabase(const ReportDatabase &) = delete;
    ReportDatabase &operator=(const ReportDatabase &) = delete;

    QString fileName() const { return m_fileName; }
    // Opens the file (once; again after a failure). False with error().
    bool open();
    bool isReadOnly() const { return m_readOnly; }
    // Why the last operation failed; empty after a success.
    QString error() const { return m_error; }
    // What the last open() did that the user should hear of (a damaged
    // database set aside); empty otherwise.
    QString notice() const { return m_notice; }

    // The reports of a list, front first, with their threats left in the
    // database until asked for. Nothing, with error(), when it cannot be read.
    std::optional<QList<ReportPtr>> summaries(const QString &list);
    // A stored report's threats; an empty list (logged) when the report is
    // gone or its record cannot be read.
    QList<AdwarePtr> records(const QString &list, const QString &reportId);

    // Runs change in one write transaction, so no other writer comes in
    // between; commits when change answers true. False with error() (and
    // nothing written) otherwise.
    bool write(const std::function<bool()> &change);

    // Within write(): the stored identifiers of a list with their places
    // (higher is nearer the front).
    std::optional<QHash<QString, qint64>> places(const QString &list);
    // Within write(): the highest place in a list (0 when it is empty).
    std::optional<qint64> topPlace(const QString &list);
    // Stores the report at place (replacing a row of the same identifier).
    bool put(const QString &list, const AdwareScanReport &report, qint64 place, const QByteArray &record);
    // Stores the report unless one of that identifier is there.
    bool putIfAbsent(const QString &list, const AdwareScanReport &report, qint64 place);
    bool move(const QString &list, const QString &reportId, qint64 place);
    bool remove(const QString &list, const QString &reportId);
    // Keeps bytes that could not be read as reports under name, or under
    // "<name>-<UTC time>-<n>" when name holds other bytes; bytes kept already
    // are kept once. Answers the name they are kept under.
    std::optional<QString> keepAside(const QString &name, const QByteArray &bytes);
    // Everything kept aside, by name.
    std::optional<QHash<QString, QByteArray>> keptAside();

    // The archived record of one report, as stored.
    static QByteArray recordOf(const AdwareScanReport &report);

private:
    bool openOnce();
    bool checkFiles();
    bool createFile();
    bool connect(bool asItStands);
    bool probe(QSqlError *error);
    bool prepare();
    void disconnect();
    bool setAside(const QString &why);
    bool exec(QSqlQuery &query, const QString &what);
    bool exec(const QString &statement);
    bool fail(const QString &message);

    const QString m_fileName;
    QString m_connection;
    QThread *m_thread = nullptr;
    bool m_open = false;
    bool m_readOnly = false;
    bool m_inWrite = false;
    QString m_error;
    QString m_notice;
};
