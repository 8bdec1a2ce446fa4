#pragma once

#include "scan/DataBundle.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class UserStateFile;

// The detection data kept in the per-user state folder: the installed bundle
// ("DetectionData.bundle") and the one it replaced ("DetectionData.previous.
// bundle", kept for one rollback). Each file holds the bundle's signature
// line, a newline, then the bundle's exact bytes, and is checked again (size
// first, then signature, then schema) every time it is read, so a file
// changed on disk is refused like a download would be.
//
// Every change takes the lock of the installed file and writes through
// UserStateFile (write, fsync, rename), so two processes installing at once
// take turns, and a process killed part way leaves either the old bundle or
// the new one in place, never a part. The built-in bundle is the floor:
// nothing older than it is ever installed.
class DetectionDataStore
{
public:
    enum class Result {
        Installed,  // the bundle is now the installed one
        NotNewer,   // refused: not newer than the data in use (a downgrade)
        Refused,    // refused: bad signature, schema, size, program version
        Failed,     // the files could not be written or locked
    };

    struct Outcome
    {
        Result result = Result::Failed;
        QString message;     // one plain sentence for the user
        QString dataVersion; // the version concerned, when known
        bool ok() const { return result == Result::Installed; }
    };

    struct Stored
    {
        DataBundle bundle;
        QByteArray bytes;
        QByteArray signature;
    };

    explicit DetectionDataStore(const QString &folder);

    QString bundleFile() const { return m_folder + QStringLiteral("/DetectionData.bundle"); }
    QString previousFile() const { return m_folder + QStringLiteral("/DetectionData.previous.bundle"); }

    // The installed (or the kept previous) bundle, checked; nothing when
    // there is none (*error empty) or it is refused (*error says why).
    std::optional<Stored> installed(QString *error) const;
    std::optional<Stored> previous(QString *error) const;

    // Installs bundle bytes signed by signature (the base64 line). Refuses a
    // bundle not newer than the data in use (the installed one or the
    // built-in one) unless allowDowngrade, and never one older than the
    // built-in bundle.
    Outcome install(const QByteArray &bundle, const QByteArray &signature, bool allowDowngrade);
    // Puts the kept previous bundle back and forgets it.
    Outcome rollback();

    // The version the store would use: the installed bundle's when it is
    // valid, newer than the built-in one and runs on this program, else the
    // built-in one.
    const DataBundle *usable(std::optional<Stored> *holder, QString *why) const;

    // Checks a signed bundle: size, signature, schema, program version.
    static std::optional<DataBundle> check(const QByteArray &bundle, const QByteArray &signature, QString *error);

private:
    std::optional<Stored> readFile(const QString &fileName, QString *error) const;
    // Runs change with both files' locks held (the installed file's first).
    Outcome changeLocked(const std::function<Outcome(UserStateFile &, UserStateFile &)> &change);

    QString m_folder;
};
