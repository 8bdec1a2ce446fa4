#pragma once

#include <QDateTime>
#include <QObject>
#include <QPair>
#include <QVariant>
#include <optional>

class UserDefaults;

// The user's preferences in one table: every key the application keeps, with
// its stored name, its type and the value an absent key reads as. Callers
// name a key by its enum and read and write it through the typed getters and
// setters, which write through at once and announce each change with
// changed(key). The three background settings read as on, off and on while
// unset, and so does NSApplicationCrashOnExceptions as on; every other key
// reads as absent, false, zero or empty. The object
// does not own the preferences file (UserDefaults, safe from any thread);
// changed() is emitted on the thread that made the change.
class Preferences : public QObject
{
    Q_OBJECT
public:
    enum class Key {
        NSApplicationCrashOnExceptions,
        NSConstraintBasedLayoutVisualizeMutuallyExclusiveConstraints,
        SandboxingDone,
        SandboxingURL,
        kSaveDirectory,
        kSaveDirectoryForHD8,
        LibraryAccess,
        kLastScanDate,
        kSaveReport,
        ScheduleOn,
        ScheduleStartDate,
        ScheduleEndDate,
        ScheduleTime,
        ScheduleType,
        ScheduleDate,
        kIsRunOnStart,
        kIsDockIcon,
        RealTimeScanONOFF,
        kQuarantineItemLimit,
        kQuarantineMaxAgeDays,
        kQuarantineMaxTotal,
        DetectionDataUpdateURL,
        DetectionDataAutomaticUpdate,
        DetectionDataLastCheck,
    };
    Q_ENUM(Key)
    enum class Type { Bool, Data, Date, Integer, Real, String };

    struct Entry
    {
        Key key;
        QString name;
        Type type;
        QVariant absent;
    };

    explicit Preferences(UserDefaults &defaults, QObject *parent = nullptr);

    // The table, in the order of Key.
    static const QList<Entry> &table();
    static const Entry &entry(Key key);
    static QString name(Key key) { return entry(key).name; }

    UserDefaults &defaults() const { return m_defaults; }
    // Why the preferences file cannot be used (it does not parse or cannot
    // be read), or empty; nothing is written to such a file.
    QString loadError() const;

    bool contains(Key key) const;
    // The stored value, or the key's absent value; a stored value of another
    // type reads as the absent one.
    QVariant value(Key key) const;
    // The stored value when there is one of the key's type, else nothing.
    std::optional<QVariant> storedValue(Key key) const;
    bool boolValue(Key key) const;
    QByteArray data(Key key) const;
    QDateTime date(Key key) const;
    qint64 integer(Key key) const;
    QString string(Key key) const;

    // Each setter writes the key through and answers whether it was stored
    // (a failure is logged); changed(key) follows a stored change.
    bool setValue(Key key, const QVariant &value);
    bool setBool(Key key, bool value) { return setValue(key, value); }
    // Several keys written through at once: all are stored or the error says why.
    bool setValues(const QList<QPair<Key, QVariant>> &values);
    bool remove(Key key);
    // Why the last write through failed.
    QString lastError() const;

    // The remote flag: "SandboxingDone" is present and true.
    bool sandboxingDone() const { return boolValue(Key::SandboxingDone); }
    // The background settings (real-time scanning, start at login, dock icon).
    bool isRealTimeProtectionON() const { return boolValue(Key::RealTimeScanONOFF); }
    void setRealTimeProtectionON(bool on) { setBool(Key::RealTimeScanONOFF, on); }
    bool runOnStart() const { return boolValue(Key::kIsRunOnStart); }
    void setRunOnStart(bool on) { setBool(Key::kIsRunOnStart, on); }
    bool dockIcon() const { return boolValue(Key::kIsDockIcon); }
    void setDockIcon(bool shown) { setBool(Key::kIsDockIcon, shown); }
    // The schedule switch, stored as the text "Yes" or "No".
    bool scheduleOn() const { return boolValue(Key::ScheduleOn); }
    static QVariant scheduleOnValue(bool on) { return on ? QStringLiteral("Yes") : QStringLiteral("No"); }

Q_SIGNALS:
    void changed(Preferences::Key key);

private:
    bool writeThrough(Key key);

    UserDefaults &m_defaults;
};
