/*
 * Keeps scan reports in one SQLite file per user, shared by threads and processes. open() takes a
 * lock file, checks that the database and its -wal and -shm files are regular and within the
 * bound, creates an absent file, connects, probes, and prepares WAL, full sync, the page cap and
 * the schema. A damaged file is set aside and a second openOnce() starts afresh, while a file that
 * cannot be written falls back to read-only. Writes run through write(), which wraps a caller's
 * lambda of places, topPlace, put, putIfAbsent, move, remove and keepAside in one BEGIN IMMEDIATE
 * transaction. summaries() reads only the summary columns and gives each report a closure that
 * fetches its threats later through records().
 */
#include "reports/ReportDatabase.h"

#include "platform/FileDescriptor.h"
#include "platform/FileLock.h"
#include "platform/FileName.h"
#include "platform/Log.h"
#include "platform/UserStateFile.h"
#include "platform/UserStateFolder.h"
#include "scan/ReportArchive.h"

#include <QAtomicInteger>
#include <QCborValue>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimeZone>
#include <QUrl>
#include <QVariant>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each connection waits up to one minute on a lock held by another connection or process before a
// statement fails as busy.
constexpr int kBusyTimeoutMs = 60000;
// SQLite's primary result codes SQLITE_CORRUPT and SQLITE_NOTADB; these two alone mark a file as
// damaged and send it aside.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

// Run in order inside one transaction by prepare(); IF NOT EXISTS makes them harmless on an
// existing file. The primary key (list, id) lets put() replace a report in place, and the (list,
// place) index serves the front-first listing.
const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS reports(list TEXT NOT NULL, id TEXT NOT NULL, place INTEGER NOT NULL,"
    " scanDate INTEGER, type TEXT NOT NULL, duration TEXT NOT NULL, adwareCount INTEGER NOT NULL,"
    " isRed INTEGER NOT NULL, volume BLOB, dataVersion TEXT, record BLOB NOT NULL, PRIMARY KEY(list, id))",
    "CREATE INDEX IF NOT EXISTS reportsByPlace ON reports(list, place)",
    "CREATE TABLE IF NOT EXISTS keptAside(name TEXT PRIMARY KEY, bytes BLOB NOT NULL)",
};

// POSIX calls get each path in the file-system encoding Qt uses for the same path.
QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// The primary SQLite result code of a failed statement (0 when unknown).
int primaryCode(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // Extended result codes carry the primary code in their low byte, so a code of 11 + 256 = 267
    // masks back to 11; a non-numeric native code gives 0.
    return ok ? (code & 0xff) : 0;
}

bool isDamage(const QSqlError &error)
{
    const int code = primaryCode(error);
    return code == kSqliteCorrupt || code == kSqliteNotADatabase;
}

QString describe(const QSqlError &error)
{
    // SQLite's own message when the driver gave one, otherwise Qt's text.
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.trimmed();
}

QVariant dateColumn(const QDateTime &date)
{
    // Milliseconds since the epoch carry no zone, so summaries() can rebuild the UTC instant; an
    // invalid date is stored as a typed NULL, so the column reads as null rather than 0.
    return date.isValid() ? QVariant(date.toMSecsSinceEpoch()) : QVariant(QMetaType(QMetaType::LongLong));
}

bool renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    // renameat2 with RENAME_NOREPLACE fails with EEXIST instead of overwriting, so setAside()
    // never replaces an earlier damaged copy or a file another process has just put there.
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0;
}

} // namespace

QString ReportDatabase::fileNameForSettings(const QString &settingsFile)
{
    // Reports.sqlite sits in the per-user folder that UserStateFolder derives from the settings
    // file.
    return UserStateFolder::forSettingsFile(settingsFile) + QStringLiteral("/Reports.sqlite");
}

// The path is made absolute once, so a later change of working directory moves neither the
// database nor the lock and side-file names derived from it.
ReportDatabase::ReportDatabase(const QString &fileName)
    : m_fileName(QFileInfo(fileName).absoluteFilePath())
{
    // A process-wide counter gives each object its own connection name; Qt keeps connections by
    // name, and two objects sharing one would close each other's connection.
    static QAtomicInteger<quint64> s_count;
    m_connection = QStringLiteral("sweepling-reports-%1").arg(s_count.fetchAndAddRelaxed(1));
}

ReportDatabase::~ReportDatabase()
{
    disconnect();
}

QByteArray ReportDatabase::recordOf(const AdwareScanReport &report)
{
    // The whole report, threats included, as a CBOR-encoded map from ReportArchive; records()
    // decodes this same form.
    return QCborValue(ReportArchive::encodeReport(report)).toCbor();
}

bool ReportDatabase::fail(const QString &message)
{
    // Records the reason and answers false, so a failing path can return fail(...) in one step.
    m_error = message;
    return false;
}

bool ReportDatabase::open()
{
    // A connection belongs to the thread that opened it, so an object already open on another
    // thread reconnects here instead of reusing it.
    if (m_open && m_thread == QThread::currentThread())
        return true;
    disconnect();
    m_notice.clear();
    // The standard data folder is made on first use; a named settings
    // file's folder is the caller's.
    const QString folder = QFileInfo(m_fileName).absolutePath();
    if (folder == UserStateFolder::standardFolder())
        QDir().mkpath(folder);
    // One opener at a time: two processes finding one damaged file set it
    // aside once, and never set aside the new file the other made.
    // In a folder this user cannot write, there is nothing to set aside or
    // make, and no lock file can be made: the file is only read.
    FileLock lock(m_fileName + QStringLiteral(".lock"));
    // AT_EACCESS tests as the effective user, who is the one that would create files. When the
    // folder cannot be written, the lock is skipped rather than failing, since nothing in that
    // folder can be changed.
    const bool folderWritable = ::faccessat(AT_FDCWD, encoded(folder).constData(), W_OK, AT_EACCESS) == 0;
    if (folderWritable && !lock.lock(UserStateFile::kLockWaitMs))
        return fail(QStringLiteral("the report database %1 cannot be locked: %2").arg(m_fileName, lock.error()));
    // A first openOnce() that set a damaged file aside answers false with m_notice set; only then
    // is one more attempt made, on the fresh file. It cannot loop, because openOnce() sets nothing
    // aside once m_notice is non-empty.
    m_open = openOnce();
    if (!m_open && !m_notice.isEmpty())
        m_open = openOnce(); // a new file in place of the damaged one
    if (m_open)
        m_error.clear();
    return m_open;
}

// Tries one state of the file: check it, create it when absent, connect writable (or read-only
// when the file cannot be written), and probe. Answers false without an error message after
// setting a damaged file aside, so open() retries.
bool ReportDatabase::openOnce()
{
    if (!checkFiles() || !createFile())
        return false;
    QSqlError error;
    // A corrupt file, or one that is not a database, first shows when probe() reads the schema.
    if (connect(false) && probe(&error)) {
        if (prepare())
            return true;
        // Readable but not writable now (a full file system): read only.
        Log::warning(QStringLiteral("The report database %1 is read only for now: %2").arg(m_fileName, m_error));
        m_readOnly = true;
        return true;
    }
    // With no SQL error, checkFiles, createFile or connect failed, and each has already set
    // m_error.
    if (!error.isValid())
        return false;
    // A file is set aside at most once per open(), and never in read-only mode, where neither the
    // file nor its folder can be changed.
    if (isDamage(error) && m_notice.isEmpty() && !m_readOnly && setAside(describe(error)))
        return false; // opened afresh by the caller
    // A database that cannot take its side files (a full or read-only file
    // system) is still read, as it stands, and never written.
    disconnect();
    QSqlError again;
    // A damaged file is not read as it stands either. Other errors, such as side files that cannot
    // be made, get one more try with immutable=1 and read-only.
    if (!isDamage(error) && connect(true) && probe(&again)) {
        Log::warning(QStringLiteral("The report database %1 is read as it stands and cannot be written: %2")
                         .arg(m_fileName, describe(error)));
        return true;
    }
    return fail(QStringLiteral("the report database %1 cannot be read: %2").arg(m_fileName, describe(error)));
}

bool ReportDatabase::probe(QSqlError *error)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Counting sqlite_master rows reads the schema, so an unreadable header shows here and not on
    // the first real query.
    if (query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return true;
    *error = query.lastError();
    return false;
}

// WAL, synchronous commits, the bound, and the tables.
bool ReportDatabase::prepare()
{
    // A read-only connection changes neither the journal mode nor the schema; the file is used as
    // found.
    if (m_readOnly)
        return true;
    // WAL lets readers in other processes go on while one process writes, and FULL sync makes each
    // commit durable in WAL mode.
    if (!exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !exec(QStringLiteral("PRAGMA synchronous=FULL")))
        return false;
    QSqlQuery pageSize(QSqlDatabase::database(m_connection, false));
    if (!exec(pageSize, QStringLiteral("PRAGMA page_size")) || !pageSize.next())
        return false;
    // Caps the page count so that the file stays within kMaxBytes, the bound checkFiles() applies
    // on open. With 4096-byte pages that is 1073741824 / 4096 = 262144 pages; the 512 floor keeps
    // a zero page size from dividing by zero.
    const qint64 pages = kMaxBytes / std::max<qint64>(pageSize.value(0).toLongLong(), 512);
    pageSize = QSqlQuery();
    if (!exec(QStringLiteral("PRAGMA max_page_count=%1").arg(pages)))
        return false;
    // The schema goes in within one write transaction, so a process starting at the same moment
    // waits on the write lock.
    return write([this] {
        for (const char *statement : kSchema) {
            if (!exec(QString::fromLatin1(statement)))
                return false;
        }
        return true;
    });
}

// The database and its side files are regular files or absent; the database
// is within the bound.
bool ReportDatabase::checkFiles()
{
    // The empty suffix is the database itself; any of the three files may be missing.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString path = m_fileName + suffix;
        struct stat st{};
        // lstat rather than stat, so a symbolic link is seen as a link and refused instead of
        // followed.
        if (::lstat(encoded(path).constData(), &st) != 0) {
            if (errno == ENOENT)
                continue;
            return fail(QStringLiteral("%1 cannot be examined: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        if (!S_ISREG(st.st_mode))
            return fail(QStringLiteral("%1 is not a regular file; the report database is not opened and %1 is left as "
                                       "it is")
                            .arg(path));
        // Only the main file is measured against kMaxBytes.
        if (suffix.isEmpty() && st.st_size > kMaxBytes)
            return fail(QStringLiteral("the report database %1 is larger than %2 bytes and is not opened")
                            .arg(path)
                            .arg(kMaxBytes));
    }
    return true;
}

// A first database: mode 0600 and, made by root, its folder's owner.
bool ReportDatabase::createFile()
{
    const QByteArray path = encoded(m_fileName);
    // O_EXCL with O_NOFOLLOW makes creation fail rather than open an existing file or a link at
    // the name, and O_NONBLOCK keeps a FIFO put there from blocking. The descriptor is needed only
    // to set the owner; an empty file opens as a new SQLite database.
    const FileDescriptor made(
        ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    const int fd = made.get();
    if (fd < 0) {
        // An existing file is left as it is; checkFiles() has already found it regular.
        if (errno == EEXIST)
            return true;
        return fail(QStringLiteral("the report database %1 cannot be made: %2")
                        .arg(m_fileName, QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat folder{};
    // When run as root in a folder owned by another user, the file gets the folder's owner and
    // group so that user can open it later; a failed chown is only logged.
    if (::geteuid() == 0 && ::stat(encoded(QFileInfo(m_fileName).absolutePath()).constData(), &folder) == 0
        && folder.st_uid != 0 && ::fchown(fd, folder.st_uid, folder.st_gid) != 0)
        Log::warning(QStringLiteral("The report database %1 keeps root as its owner").arg(m_fileName));
    return true;
}

bool ReportDatabase::connect(bool asItStands)
{
    // Read-only when asked, or when the effective user cannot write the file; this flag sets the
    // open options here and decides every later write().
    m_readOnly = asItStands || ::faccessat(AT_FDCWD, encoded(m_fileName).constData(), W_OK, AT_EACCESS) != 0;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs);
    if (m_readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    if (asItStands) {
        // Without its side files: the file is taken as one no one changes.
        QUrl url = QUrl::fromLocalFile(m_fileName);
        // immutable=1 tells SQLite to take no locks and to ignore the -wal and -shm files, so a
        // file whose side files cannot be made can still be read.
        url.setQuery(QStringLiteral("immutable=1"));
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        options += QStringLiteral(";QSQLITE_OPEN_URI");
    } else {
        db.setDatabaseName(m_fileName);
    }
    db.setConnectOptions(options);
    // Recorded even when the open fails, so records() knows which thread the connection name
    // belongs to.
    m_thread = QThread::currentThread();
    if (!db.open())
        return fail(QStringLiteral("the report database %1 cannot be opened: %2").arg(m_fileName, describe(db.lastError())));
    return true;
}

void ReportDatabase::disconnect()
{
    // Does nothing when no connection of this name exists.
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        // The handle lives in its own scope because removeDatabase() needs every QSqlDatabase copy
        // of the connection gone; a live copy keeps the connection in use.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_open = false;
}

// The damaged file goes aside under a name no file has, with its log.
bool ReportDatabase::setAside(const QString &why)
{
    disconnect();
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    for (int n = 1; n < 1000; ++n) {
        const QString aside = QStringLiteral("%1.damaged-%2-%3").arg(m_fileName, stamp).arg(n);
        if (!renameNoReplace(encoded(m_fileName), encoded(aside))) {
            if (errno == EEXIST)
                continue;
            return fail(QStringLiteral("the damaged report database %1 cannot be set aside: %2")
                            .arg(m_fileName, QString::fromLocal8Bit(std::strerror(errno))));
        }
        // The log may hold committed pages of the damaged file, so it moves with it under the
        // matching name; a missing log is normal.
        if (!renameNoReplace(encoded(m_fileName + QStringLiteral("-wal")), encoded(aside + QStringLiteral("-wal")))
            && errno != ENOENT)
            Log::warning(QStringLiteral("The log of the damaged report database stays at %1-wal").arg(m_fileName));
        ::unlink(encoded(m_fileName + QStringLiteral("-shm")).constData());
        m_notice = QStringLiteral("The report database %1 is damaged (%2); it was kept as %3 and a new one was started")
                       .arg(m_fileName, why, aside);
        Log::warning(m_notice);
        return true;
    }
    // Reached only when all 999 names for this second are taken.
    return fail(QStringLiteral("the damaged report database %1 cannot be set aside").arg(m_fileName));
}

bool ReportDatabase::exec(QSqlQuery &query, const QString &what)
{
    // An empty statement runs a query already prepared; otherwise the text is run directly.
    if (what.isEmpty() ? query.exec() : query.exec(what))
        return true;
    const QSqlError error = query.lastError();
    QString message = QStringLiteral("the report database %1 could not be written: %2").arg(m_fileName, describe(error));
    // In read-only mode the driver's message gives way to a plain read-only reason.
    if (m_readOnly)
        message = QStringLiteral("the report database %1 is read-only here").arg(m_fileName);
    return fail(message);
}

bool ReportDatabase::exec(const QString &statement)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    return exec(query, statement);
}

bool ReportDatabase::write(const std::function<bool()> &change)
{
    // A nested call runs inside the outer transaction, so a change may call helpers that write;
    // only the outermost call commits or rolls back.
    if (m_inWrite)
        return change();
    // Reconnecting may find the file writable again; if it still is not, the write is refused
    // before any transaction starts.
    if (m_readOnly) {
        // What kept it read-only may have passed (room made, rights given).
        disconnect();
        if (!open())
            return false;
    }
    if (m_readOnly)
        return fail(QStringLiteral("the report database %1 is read-only here").arg(m_fileName));
    // IMMEDIATE takes the write lock at the start, so values read by places() and topPlace()
    // cannot be changed by another writer before put() uses them; a held lock is waited on for up
    // to kBusyTimeoutMs.
    if (!exec(QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    UserStateFile::reachStep("report-transaction-begun");
    m_inWrite = true;
    bool done = change();
    m_inWrite = false;
    if (done) {
        UserStateFile::reachStep("report-transaction-written");
        done = exec(QStringLiteral("COMMIT"));
    }
    if (!done) {
        // The rollback's own outcome must not replace the reason the change or the commit failed.
        const QString error = m_error;
        exec(QStringLiteral("ROLLBACK"));
        m_error = error;
        return false;
    }
    UserStateFile::reachStep("report-transaction-committed");
    m_error.clear();
    return true;
}

std::optional<QList<ReportPtr>> ReportDatabase::summaries(const QString &list)
{
    if (!open())
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT id, scanDate, type, duration, adwareCount, isRed, volume, dataVersion FROM reports "
                                 "WHERE list = ? ORDER BY place DESC"));
    query.addBindValue(list);
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        // The failed query is released before setAside() disconnects, because a connection cannot
        // be removed while a query on it is alive.
        query = QSqlQuery();
        // A damaged file found while listing is set aside and reopened fresh, and the list then
        // reads as empty rather than failed.
        if (isDamage(error) && !m_readOnly && setAside(describe(error)) && open())
            return QList<ReportPtr>();
        fail(QStringLiteral("the report database %1 cannot be read: %2").arg(m_fileName, describe(error)));
        return std::nullopt;
    }
    QList<ReportPtr> reports;
    // One clock reading serves all rows, so derived fields agree across the list.
    const QDateTime now = QDateTime::currentDateTime();
    // The closure holds only a weak pointer: when the database object is gone, or was never owned
    // by a shared_ptr, the threats are read through a fresh object on the same file.
    const std::weak_ptr<ReportDatabase> source = weak_from_this();
    const QString file = m_fileName;
    while (query.next()) {
        auto report = std::make_shared<AdwareScanReport>();
        const QString id = query.value(0).toString();
        report->setReportId(id);
        const QVariant date = query.value(1);
        report->setScanDate(date.isNull() ? QDateTime()
                                          : QDateTime::fromMSecsSinceEpoch(date.toLongLong(), QTimeZone::utc()).toLocalTime());
        report->setReportType(query.value(2).toString());
        report->setScanDuration(query.value(3).toString());
        // A negative count becomes 0 before the unsigned conversion, so a bad row cannot turn into
        // a huge count.
        report->setAdwareCount(quint64(std::max<qint64>(query.value(4).toLongLong(), 0)));
        report->setIsRed(query.value(5).toBool());
        report->setVolume(FileName::decode(query.value(6).toByteArray()));
        report->setDataVersion(query.value(7).toString());
        report->recomputeDerived(now);
        report->setRecordSource([source, file, list, id] {
            if (const auto database = source.lock())
                return database->records(list, id);
            return ReportDatabase(file).records(list, id);
        });
        reports.append(report);
    }
    m_error.clear();
    return reports;
}

QList<AdwarePtr> ReportDatabase::records(const QString &list, const QString &reportId)
{
    // The record-source closures may call this on any thread; a call off the connection's thread
    // is served by a temporary object with its own connection.
    if (m_thread && m_thread != QThread::currentThread())
        return ReportDatabase(m_fileName).records(list, reportId);
    QByteArray record;
    if (open()) {
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        query.prepare(QStringLiteral("SELECT record FROM reports WHERE list = ? AND id = ?"));
        query.addBindValue(list);
        query.addBindValue(reportId);
        if (query.exec() && query.next())
            record = query.value(0).toByteArray();
        else
            m_error = describe(query.lastError());
    }
    // An empty record, left when the open or the query failed or no row matched, is not a valid
    // map and ends in the logged empty list.
    QCborParserError parseError;
    const QCborValue value = QCborValue::fromCbor(record, &parseError);
    if (parseError.error != QCborError::NoError || !value.isMap()) {
        Log::warning(QStringLiteral("The threats of the report %1 cannot be read from %2%3")
                         .arg(reportId, m_fileName, m_error.isEmpty() ? QString() : QStringLiteral(": ") + m_error));
        return {};
    }
    return ReportArchive::decodeReport(value.toMap())->adwareList();
}

std::optional<QHash<QString, qint64>> ReportDatabase::places(const QString &list)
{
    // No open() here: this, like topPlace, put, move and remove, runs inside write(), which has
    // opened the connection.
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT id, place FROM reports WHERE list = ?"));
    query.addBindValue(list);
    if (!exec(query, QString()))
        return std::nullopt;
    QHash<QString, qint64> places;
    while (query.next())
        places.insert(query.value(0).toString(), query.value(1).toLongLong());
    return places;
}

std::optional<qint64> ReportDatabase::topPlace(const QString &list)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT max(place) FROM reports WHERE list = ?"));
    query.addBindValue(list);
    if (!exec(query, QString()))
        return std::nullopt;
    // max(place) over no rows is NULL, which reads as 0; negative places also clamp to 0.
    return query.next() ? std::max<qint64>(query.value(0).toLongLong(), 0) : 0;
}

bool ReportDatabase::put(const QString &list, const AdwareScanReport &report, qint64 place, const QByteArray &record)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // REPLACE deletes any row with the same (list, id) and inserts this report with all its
    // columns.
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO reports(list, id, place, scanDate, type, duration, adwareCount,"
                                 " isRed, volume, dataVersion, record) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariant &value :
         {QVariant(list), QVariant(report.reportId()), QVariant(place), dateColumn(report.scanDate()),
          QVariant(report.reportType()), QVariant(report.scanDuration()), QVariant(qint64(report.adwareCount())),
          QVariant(report.isRed() ? 1 : 0), QVariant(FileName::encode(report.volume())), QVariant(report.dataVersion()),
          QVariant(record)})
        query.addBindValue(value);
    return exec(query, QString());
}

bool ReportDatabase::putIfAbsent(const QString &list, const AdwareScanReport &report, qint64 place)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT 1 FROM reports WHERE list = ? AND id = ?"));
    query.addBindValue(list);
    query.addBindValue(report.reportId());
    if (!exec(query, QString()))
        return false;
    // Any row counts as present, and the stored row, its place included, stays as it is.
    if (query.next())
        return true;
    return put(list, report, place, recordOf(report));
}

bool ReportDatabase::move(const QString &list, const QString &reportId, qint64 place)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("UPDATE reports SET place = ? WHERE list = ? AND id = ?"));
    query.addBindValue(place);
    query.addBindValue(list);
    query.addBindValue(reportId);
    return exec(query, QString());
}

bool ReportDatabase::remove(const QString &list, const QString &reportId)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("DELETE FROM reports WHERE list = ? AND id = ?"));
    query.addBindValue(list);
    query.addBindValue(reportId);
    // Removing an absent report changes no row and still answers true.
    return exec(query, QString());
}

std::optional<QString> ReportDatabase::keepAside(const QString &name, const QByteArray &bytes)
{
    // keptAside() opens the database as well.
    const auto kept = keptAside();
    if (!kept)
        return std::nullopt;
    // Bytes already kept under any name answer that name, so the same unreadable data is stored
    // only once.
    for (auto entry = kept->cbegin(); entry != kept->cend(); ++entry) {
        if (entry.value() == bytes)
            return entry.key();
    }
    QString aside = name;
    if (kept->contains(aside)) {
        // On a name clash the first free "<name>-<UTC time>-<n>" is taken, counting n up from 1.
        const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        int n = 1;
        do
            aside = QStringLiteral("%1-%2-%3").arg(name, stamp).arg(n++);
        while (kept->contains(aside));
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("INSERT INTO keptAside(name, bytes) VALUES(?, ?)"));
    query.addBindValue(aside);
    query.addBindValue(bytes);
    // A name taken since the read makes the insert fail on the primary key, and the call answers
    // nothing.
    if (!exec(query, QString()))
        return std::nullopt;
    return aside;
}

std::optional<QHash<QString, QByteArray>> ReportDatabase::keptAside()
{
    if (!open())
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!exec(query, QStringLiteral("SELECT name, bytes FROM keptAside")))
        return std::nullopt;
    QHash<QString, QByteArray> kept;
    while (query.next())
        kept.insert(query.value(0).toString(), query.value(1).toByteArray());
    return kept;
}
