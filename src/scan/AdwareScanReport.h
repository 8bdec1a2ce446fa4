#pragma once

#include "scan/Adware.h"

#include <QDateTime>
#include <QList>
#include <functional>
#include <optional>

class AdwareScanReport;
using ReportPtr = std::shared_ptr<AdwareScanReport>;

// One finished scan: its kind, date, duration and the threats it found, in
// the order they were added. adwareCount, isRed and the colour keep the
// values of the moment the report was made, whatever removal does later.
// A stored report may be read without its threats: they are then fetched
// from their source the first time the list is asked for.
class AdwareScanReport
{
public:
    static ReportPtr ScanReportWithAdwareList(const QList<AdwarePtr> &list, const QDateTime &date,
                                              const QString &durations, const QString &reportType);

    // A new identifier, unique across processes and time.
    static QString globallyUniqueString();
    static QString imageNameForCount(quint64 count);

    bool isRed() const { return m_isRed; }
    const QString &reportType() const { return m_reportType; }
    const QDateTime &scanDate() const { return m_scanDate; }
    // How long ago the scan was, worded against the time recomputeDerived()
    // was given, when first asked for (wording takes several local-time
    // conversions, and a list shows only some of its reports).
    const QString &reportDateDisplay() const;
    QList<AdwarePtr> &adwareList()
    {
        fetchRecords();
        return m_adwareList;
    }
    const QList<AdwarePtr> &adwareList() const
    {
        fetchRecords();
        return m_adwareList;
    }
    // The threats come from source when first asked for (a stored report
    // read by its summary); setAdwareList() replaces them and the source.
    using RecordSource = std::function<QList<AdwarePtr>()>;
    void setRecordSource(RecordSource source) { m_recordSource = std::move(source); }
    // Whether the threats are in memory (and so may have been changed).
    bool hasRecords() const { return !m_recordSource; }
    quint64 adwareCount() const { return m_adwareCount; }
    const QString &scanDuration() const { return m_scanDuration; }
    const QString &reportId() const { return m_reportId; }
    const NamedColour &redGreen() const { return m_redGreen; }
    const QString &openTrash() const { return m_openTrash; }
    // The root of the volume the scan looked at (a host path); empty for a
    // report made before reports kept it.
    const QString &volume() const { return m_volume; }
    // The detection data version the scan ran with; empty for reports made
    // before it was kept.
    const QString &dataVersion() const { return m_dataVersion; }

    void setIsRed(bool red) { m_isRed = red; }
    void setReportType(const QString &type) { m_reportType = type; }
    void setScanDate(const QDateTime &date) { m_scanDate = date; }
    void setReportDateDisplay(const QString &text)
    {
        m_wordDateAgainst = QDateTime();
        m_reportDateDisplay = text;
    }
    void setAdwareList(const QList<AdwarePtr> &list)
    {
        m_recordSource = nullptr;
        m_adwareList = list;
    }
    void setAdwareCount(quint64 count) { m_adwareCount = count; }
    void setScanDuration(const QString &duration) { m_scanDuration = duration; }
    void setReportId(const QString &id) { m_reportId = id; }
    void setRedGreen(const NamedColour &colour) { m_redGreen = colour; }
    void setOpenTrash(const QString &imageName) { m_openTrash = imageName; }
    void setVolume(const QString &root) { m_volume = root; }
    void setDataVersion(const QString &version) { m_dataVersion = version; }

    // Why the report's threats cannot be looked up on the volume at root
    // (the report was made on another one), or nothing.
    std::optional<QString> otherVolumeText(const QString &root) const;

    // Recomputes the display date, colour and image from the stored values.
    void recomputeDerived(const QDateTime &now = QDateTime::currentDateTime());

private:
    void fetchRecords() const;

    bool m_isRed = false;
    QString m_reportType;
    QDateTime m_scanDate;
    mutable QString m_reportDateDisplay;
    mutable QDateTime m_wordDateAgainst;
    mutable QList<AdwarePtr> m_adwareList;
    mutable RecordSource m_recordSource;
    quint64 m_adwareCount = 0;
    QString m_scanDuration;
    QString m_reportId;
    NamedColour m_redGreen = NamedColour::reportGreen();
    QString m_openTrash;
    QString m_volume;
    QString m_dataVersion;
};
