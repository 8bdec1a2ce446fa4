/*
 * Builds and describes one scan report. ScanReportWithAdwareList fills a report from a finished
 * scan and fixes its count, colour and image at once. Its date wording is computed lazily against
 * a saved moment, and its threat list is pulled from a record source only on first access.
 * otherVolumeText compares the report's volume with another root.
 */
#include "scan/AdwareScanReport.h"

#include <QDir>

#include "core/DateWording.h"

#include <QUuid>

ReportPtr AdwareScanReport::ScanReportWithAdwareList(const QList<AdwarePtr> &list, const QDateTime &date,
                                                     const QString &durations, const QString &reportType)
{
    auto report = std::make_shared<AdwareScanReport>();
    report->m_adwareCount = quint64(list.size());
    report->m_reportType = reportType;
    report->m_scanDate = date;
    report->m_adwareList = list;
    report->m_scanDuration = durations;
    // A fresh upper-case UUID without braces, so each report made gets its own identifier.
    report->m_reportId = globallyUniqueString();
    report->m_isRed = !list.isEmpty();
    // A report made "now" is already in the past when it is worded; the
    // clock's millisecond resolution must not make it read "Not scan yet".
    const QDateTime current = QDateTime::currentDateTime();
    // With date and current both at 10:00:00.000, the date is worded against 10:00:00.001. An
    // invalid date, or one later than now, is worded against current itself.
    report->recomputeDerived(date.isValid() && date <= current ? std::max(current, date.addMSecs(1)) : current);
    return report;
}

QString AdwareScanReport::globallyUniqueString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString AdwareScanReport::imageNameForCount(quint64 count)
{
    return count != 0 ? QStringLiteral("btn_open.tiff") : QStringLiteral("btn_trash.tiff");
}

const QString &AdwareScanReport::reportDateDisplay() const
{
    // The wording is computed only on the first call after recomputeDerived. Clearing
    // m_wordDateAgainst marks it done, so later calls return the cached text.
    if (m_wordDateAgainst.isValid()) {
        m_reportDateDisplay = DateWording::relativeDateStringForDate(m_scanDate, m_wordDateAgainst);
        m_wordDateAgainst = QDateTime();
    }
    return m_reportDateDisplay;
}

void AdwareScanReport::recomputeDerived(const QDateTime &now)
{
    m_wordDateAgainst = now.isValid() ? now : QDateTime::currentDateTime();
    m_reportDateDisplay.clear();
    m_redGreen = m_isRed ? NamedColour::reportRed() : NamedColour::reportGreen();
    m_openTrash = imageNameForCount(m_adwareCount);
}

void AdwareScanReport::fetchRecords() const
{
    if (!m_recordSource)
        return;
    // The source is moved out and then explicitly cleared, because a moved-from std::function is
    // left unspecified. Clearing it makes hasRecords() true and makes the source run once only.
    const RecordSource source = std::move(m_recordSource);
    m_recordSource = nullptr;
    m_adwareList = source();
}

std::optional<QString> AdwareScanReport::otherVolumeText(const QString &root) const
{
    // An empty path counts as "/", and trailing slashes or "." parts are cleaned away, so
    // "/Volumes/X/" and "/Volumes/X" match. A report with no stored volume never reports a
    // mismatch.
    const auto cleaned = [](const QString &path) { return path.isEmpty() ? QStringLiteral("/") : QDir::cleanPath(path); };
    if (m_volume.isEmpty() || cleaned(m_volume) == cleaned(root))
        return std::nullopt;
    return QStringLiteral("the report was made on the volume %1, not on %2").arg(cleaned(m_volume), cleaned(root));
}
