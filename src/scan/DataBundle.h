#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVersionNumber>
#include <optional>

// One versioned file of detection data: every list the scan judges by (the
// families and walk signatures, the persistence rules, the browsers and
// unwanted extension ids, the hijacker domains), each a section holding the
// list as its loader reads it, with the source of its entries, under a header
// of format version, data version (a date and a serial, "2026.12.13.1") and
// the oldest program version that can use it.
//
// The copy built into the program (catalogue/bundle.json and the lists beside
// it) is the floor. A bundle from elsewhere goes through parse(): a bundle
// that is too large, malformed, partial, of another format, or whose lists do
// not load without a single error is refused with the reason. A bundle is
// immutable; builtIn() is shared by every thread.
class DataBundle
{
public:
    static constexpr int kFormatVersion = 1;
    // Far above the data of today (a few hundred kilobytes).
    static constexpr qint64 kMaxBytes = 16LL * 1024 * 1024;

    // The section names, in the order a bundle lists them.
    static const QStringList &sectionNames();

    // The bundle compiled into the program. Problems in the shipped lists are
    // left to their loaders, which log them and leave the faulty entries out.
    static const DataBundle &builtIn();

    // A bundle from bytes, checked as above; nothing with *error on refusal.
    static std::optional<DataBundle> parse(const QByteArray &bytes, QString *error);

    // The bundle bytes of header (format, dataVersion, minimumProgramVersion)
    // and the list files by section name (the maintainers' tool; the built-in
    // copy is made the same way). Empty with *error when a list is missing
    // or not a JSON object.
    static QByteArray assemble(const QJsonObject &header, const QHash<QString, QByteArray> &lists, QString *error);

    // "2026.12.13.1" as a comparable number; null when not of that shape.
    static QVersionNumber parseDataVersion(const QString &text);

    int formatVersion() const { return m_format; }
    QString dataVersion() const { return m_dataVersion; }
    QVersionNumber version() const { return parseDataVersion(m_dataVersion); }
    QString minimumProgramVersion() const { return m_minimumProgramVersion; }
    // True when a program of programVersion ("0.1.0") may use the bundle.
    bool runsOn(const QString &programVersion) const;

    // A section's list as JSON bytes for its loader; empty when absent.
    QByteArray section(const QString &name) const;
    // Entries of a section (the length of its main list), for display.
    qsizetype entryCount(const QString &name) const;

private:
    static DataBundle fromObject(const QJsonObject &root);
    static QString checkSections(const DataBundle &bundle);

    int m_format = 0;
    QString m_dataVersion;
    QString m_minimumProgramVersion;
    QJsonObject m_lists;
};
