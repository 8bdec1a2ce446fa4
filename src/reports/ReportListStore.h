#pragma once

#include "scan/AdwareScanReport.h"

#include <QHash>
#include <QSet>
#include <memory>

class ReportDatabase;
class UserDefaults;

// The stored lists of scan reports, by list name, kept in the report database
// (ReportDatabase) beside the preferences. The desktop application and the
// command line share it, so a write merges with what is stored: reports
// another process stored since this one last read are kept, reports another
// process deleted stay deleted, and those this process deleted on purpose are
// not brought back. The merge and the write are one transaction of the
// database, and a write touches only the reports that changed, so its cost
// does not grow with the number stored. A loaded list holds each report's
// summary; its threats are read when first asked for.
//
// Reports that earlier versions kept in the preferences under the list's
// name move into the database on the first load, in one transaction made
// under the preferences' lock (so two processes starting at once move them
// once); the preferences keep them until the database holds them. A value
// there that cannot be decoded, and those kept under "<key>Unreadable…", move
// into the database's kept-aside values under the same names. Main thread only.
class ReportListStore
{
public:
    explicit ReportListStore(UserDefaults &defaults);
    ~ReportListStore();

    static QString unreadableKey(const QString &key) { return key + QStringLiteral("Unreadable"); }

    QList<ReportPtr> load(const QString &key);
    // Writes the list merged with the stored one and answers the list as
    // written (the given one plus what others added), or nothing when it
    // could not be written (error() says why; the stored list is unchanged).
    std::optional<QList<ReportPtr>> save(const QList<ReportPtr> &list, const QString &key);
    // Puts the report at the front of the stored list (in place of a stored
    // report with its identifier), leaving the others unread and untouched,
    // so its cost does not grow with the number stored. False with error().
    bool prepend(const ReportPtr &report, const QString &key);
    // Why the last save failed; empty after a success.
    QString error() const { return m_error; }
    // What the user should hear of the database (it was damaged and set
    // aside), or empty.
    QString notice() const;
    ReportDatabase &database() { return *m_database; }

private:
    // What this process last read or wrote of a stored report: the object
    // handed out and, when its threats were in memory, the record written.
    struct Handed
    {
        std::weak_ptr<AdwareScanReport> object;
        QByteArray record;
    };
    void migrate(const QString &key);
    bool writeMerged(const QList<ReportPtr> &list, const QString &key, QHash<QString, QByteArray> *written);
    void remember(const QString &key, const QList<ReportPtr> &reports);

    UserDefaults &m_defaults;
    std::shared_ptr<ReportDatabase> m_database;
    // Per list: the reports the store held at this process's last read or write.
    QHash<QString, QHash<QString, Handed>> m_known;
    QString m_error;
};
