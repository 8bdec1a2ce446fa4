#include "reports/Reports.h"

#include "core/PreferenceKeys.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/Platform.h"
#include "platform/MachineFacts.h"
#include "remedy/QuarantineVault.h"
#include "reports/PDFGenerate.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

using PreferenceKeys::kSaveReport;

Reports::Reports(Platform &platform, QObject *parent)
    : QObject(parent)
    , m_platform(platform)
    , m_store(platform.defaults())
    , m_removal(platform)
    , m_guard(platform, [this] { return m_arrAdwarePath; })
{
    m_guard.setDeferredRemoval([this] { reloadReportView(); });
    m_reportList = loadListReportWithKey(kSaveReport);
    m_isReportAvailable = !m_reportList.isEmpty();
    // A damaged store was set aside and a new one started: the user hears it.
    if (!m_store.notice().isEmpty())
        m_platform.alerts().inform(m_store.notice() + QLatin1Char('.'), QStringLiteral("Alert"));
}

QList<ReportPtr> Reports::loadListReportWithKey(const QString &key)
{
    return m_store.load(key);
}

bool Reports::saveListReport(const QList<ReportPtr> &list, const QString &key)
{
    const bool saved = m_store.save(list, key).has_value();
    m_storeError = m_store.error();
    if (!saved)
        Q_EMIT storeFailed(m_storeError);
    return saved;
}

void Reports::writeReportList()
{
    const auto written = m_store.save(m_reportList, kSaveReport);
    m_storeError = m_store.error();
    if (written) {
        m_reportList = *written;
    } else {
        // The store is as it was: show that, not the change that was lost.
        Log::warning(QStringLiteral("The reports were not stored: %1").arg(m_storeError));
        m_reportList = m_store.load(kSaveReport);
        Q_EMIT storeFailed(m_storeError);
    }
    setFlag(m_isReportAvailable, !m_reportList.isEmpty(), &Reports::isReportAvailableChanged);
    Q_EMIT reportListChanged();
}

void Reports::updateReportInDefaults(const ReportPtr &report)
{
    if (!report)
        return;
    if (!MainThread::isCurrent()) {
        QPointer<Reports> self(this);
        MainThread::async([self, report] {
            if (self)
                self->updateReportInDefaults(report);
        });
        return;
    }
    const auto same = std::find_if(m_reportList.begin(), m_reportList.end(), [&](const ReportPtr &entry) {
        return entry->reportId() == report->reportId();
    });
    if (same != m_reportList.end())
        m_reportList.erase(same);
    m_reportList.insert(0, report);
    writeReportList();
}

void Reports::reloadReportDates()
{
    // Each report read is worded against the time it was read.
    m_reportList = loadListReportWithKey(kSaveReport);
    setFlag(m_isReportAvailable, !m_reportList.isEmpty(), &Reports::isReportAvailableChanged);
    Q_EMIT reportListChanged();
}

void Reports::backtoReportList()
{
    setPrintEnabled(false);
    setFlag(m_quarantineBtn, false, &Reports::quarantineBtnChanged);
    setFlag(m_quarantineBtnHide, false, &Reports::quarantineBtnHideChanged);
    setRemoveButton(false, false);
    setFlag(m_isReportDetails, false, &Reports::isReportDetailsChanged);
    setBox(Box::List);
    reloadReportDates();
}

void Reports::trashReport()
{
    if (!m_platform.alerts().askYesNo(deleteQuestion(), QStringLiteral("Alert")))
        return;
    const bool hadReport = m_selectedReport != nullptr;
    const QString reportId = hadReport ? m_selectedReport->reportId() : QString();
    backtoReportList();
    if (hadReport) {
        // By identifier: the open report may be a separate object from the
        // re-read list's copy (a report opened from the Scan page).
        const auto found = std::find_if(m_reportList.begin(), m_reportList.end(),
                                        [&](const ReportPtr &entry) { return entry->reportId() == reportId; });
        if (found != m_reportList.end())
            m_reportList.erase(found);
    }
    writeReportList();
}

void Reports::openThisReport(int row)
{
    if (row < 0 || row >= m_reportList.size()) {
        Log::warning(QStringLiteral("No report at row %1").arg(row));
        return;
    }
    const ReportPtr report = m_reportList.at(row);
    appendThreatPaths(report);
    if (report->adwareCount() == 0) {
        if (!m_platform.alerts().askYesNo(deleteQuestion(), QStringLiteral("Alert")))
            return;
        m_reportList.removeOne(report);
        writeReportList();
        return;
    }
    sayIfOtherVolume(report);
    Q_EMIT detailHeaderChanged(report);
    m_selectedReport = report;
    m_tempReport = report;
    Q_EMIT detailTableChanged();
    ChangeSelection();
    reloadReportDetails();
    setFlag(m_isReportDetails, true, &Reports::isReportDetailsChanged);
    setBox(Box::Detail);
    // Every present threat starts checked, or none when none is present.
    checkAllAction(m_checkAllState);
    setPrintEnabled(true);
}

void Reports::refreshReport(const ReportPtr &report)
{
    if (!report)
        return;
    m_selectedReport = report;
    showDetail(true);
}

void Reports::viewReport()
{
    if (m_selectedReport)
        showDetail(false);
}

void Reports::showDetail(bool appendPaths)
{
    sayIfOtherVolume(m_selectedReport);
    Q_EMIT detailHeaderChanged(m_selectedReport);
    if (appendPaths)
        appendThreatPaths(m_selectedReport);
    m_tempReport = m_selectedReport;
    Q_EMIT detailTableChanged();
    ChangeSelection();
    reloadReportDetails();
    setFlag(m_isReportDetails, true, &Reports::isReportDetailsChanged);
    setBox(Box::Detail);
    // Presence was just re-checked (every present threat checked): the
    // selection rules turn the check-all box and the remove button on for a
    // report with a present threat, and off for one without.
    ChangeSelection();
    setPrintEnabled(true);
    if (m_reportList.isEmpty()) {
        setFlag(m_isReportDetails, false, &Reports::isReportDetailsChanged);
        setFlag(m_isReportAvailable, false, &Reports::isReportAvailableChanged);
        setBox(Box::List);
    }
}

void Reports::reloadReportDetails()
{
    if (m_selectedReport) {
        for (const AdwarePtr &adware : std::as_const(m_selectedReport->adwareList()))
            adware->recheckPresence(m_platform.volume().root());
    }
    Q_EMIT reportListChanged();
}

void Reports::ChangeSelection()
{
    const qsizetype checked = selectedThreats(true).size();
    qsizetype present = 0;
    qsizetype presentChecked = 0;
    if (m_selectedReport) {
        for (const AdwarePtr &adware : m_selectedReport->adwareList()) {
            present += adware->isAvail() ? 1 : 0;
            presentChecked += adware->isAvail() && adware->isChecked() ? 1 : 0;
        }
    }
    setFlag(m_quarantineBtnHide, present != 0, &Reports::quarantineBtnHideChanged);
    setFlag(m_quarantineBtn, checked != 0, &Reports::quarantineBtnChanged);
    if (present != 0) {
        const Qt::CheckState state = checked == 0         ? Qt::Unchecked
                                     : checked == present ? Qt::Checked
                                                          : Qt::PartiallyChecked;
        setCheckAll(state, true);
    } else {
        setCheckAll(Qt::Unchecked, false);
    }
    // The remove button's one state: shown while a threat is present,
    // enabled while a present threat is checked.
    setRemoveButton(present != 0, presentChecked != 0);
}

void Reports::checkAllAction(Qt::CheckState newState)
{
    const bool on = newState != Qt::Unchecked;
    setCheckAll(on ? Qt::Checked : Qt::Unchecked, m_checkAllEnabled);
    if (m_selectedReport) {
        for (const AdwarePtr &adware : std::as_const(m_selectedReport->adwareList())) {
            adware->recheckPresence(m_platform.volume().root());
            if (!on)
                adware->setIsChecked(false);
        }
    }
    ChangeSelection();
    Q_EMIT detailTableChanged();
}

void Reports::checkClicked(int row, bool on)
{
    if (!m_selectedReport || row < 0 || row >= m_selectedReport->adwareList().size()) {
        Log::warning(QStringLiteral("No threat at row %1 of the open report").arg(row));
        return;
    }
    m_selectedReport->adwareList().at(row)->setIsChecked(on);
    ChangeSelection();
}

// The threats of a report made on another volume are not on this one: the
// page says so rather than calling every one of them gone.
void Reports::sayIfOtherVolume(const ReportPtr &report)
{
    if (!report)
        return;
    if (const std::optional<QString> elsewhere = report->otherVolumeText(m_platform.volume().root()))
        m_platform.alerts().inform(*elsewhere + QStringLiteral("; its threats cannot be checked or removed here."),
                                   QStringLiteral("Alert"));
}

bool Reports::refusesOtherVolume()
{
    const std::optional<QString> elsewhere =
        m_selectedReport ? m_selectedReport->otherVolumeText(m_platform.volume().root()) : std::nullopt;
    if (!elsewhere)
        return false;
    Log::warning(*elsewhere);
    m_platform.alerts().inform(*elsewhere + QStringLiteral("; nothing was removed."), QStringLiteral("Alert"));
    return true;
}

void Reports::removeSelected()
{
    m_removal.emptyLists();
    if (!m_selectedReport || refusesOtherVolume())
        return;
    if (!m_guard.forceQuitBrowsers()) {
        ChangeSelection();
        return;
    }
    applyRemoval(ThreatRemoval::Order::FailedRemovedLeftAlone, OutcomeDisplay::failedFormat());
}

void Reports::reloadReportView()
{
    m_removal.emptyLists();
    if (m_selectedReport && !refusesOtherVolume())
        applyRemoval(ThreatRemoval::Order::RemovedFailedLeftAlone, OutcomeDisplay::spacedFailedFormat());
}

void Reports::applyRemoval(ThreatRemoval::Order order, const QString &failedFormat)
{
    removeThisAdware(selectedThreats(true));
    m_removal.offerToDeleteTooLarge(m_platform.alerts());
    for (const AdwarePtr &adware : selectedThreats(false))
        m_removal.markNoAction(adware);
    if (m_tempReport)
        m_tempReport->setAdwareList(m_removal.outcomeList(order));
    m_summary = OutcomeDisplay::summary(m_removal.unDeletedAdware().size(), m_removal.leftAloneOnDisk(),
                                        failedFormat, OutcomeDisplay::successText());
    Q_EMIT summaryChanged(m_summary);
    reloadThreatDetails();
    ChangeSelection();
}

void Reports::removeAdwareFromReport()
{
    if (refusesOtherVolume())
        return;
    removeThisAdware(selectedThreats(true));
    reloadReportDetails();
    ChangeSelection();
    Q_EMIT detailTableChanged();
}

void Reports::removeThisAdware(const QList<AdwarePtr> &threats)
{
    m_removal.setReportId(m_selectedReport ? m_selectedReport->reportId() : QString());
    m_removal.removeThisAdware(threats);
}

void Reports::reloadThreatDetails()
{
    setBox(Box::Outcome);
    Q_EMIT outcomeTableChanged();
}

void Reports::showAdwareInFileDelegate(int row)
{
    if (!m_tempReport || row < 0 || row >= m_tempReport->adwareList().size())
        return;
    m_platform.workspace().revealInFileManager(m_tempReport->adwareList().at(row)->path());
}

bool Reports::exportPDF()
{
    if (!m_selectedReport)
        return false;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString name = QStringLiteral("Sweepling Report %1.pdf")
                             .arg(m_selectedReport->scanDate().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH.mm")));
    const auto chosen = m_platform.alerts().chooseSaveFile(
        {QStringLiteral("Export PDF"), QDir(folder).filePath(name), QStringLiteral("PDF documents (*.pdf)"),
         QStringLiteral("pdf")});
    if (!chosen)
        return false;
    QString error;
    if (!PDFGenerate::createPDF(*chosen, *m_selectedReport, MachineFacts::read(m_platform.volume().loginName()), &error,
                                m_platform.volume().root())) {
        m_platform.alerts().inform(QStringLiteral("The report could not be exported: %1").arg(error),
                                   QStringLiteral("Alert"));
        return false;
    }
    Log::line(QStringLiteral("The report %1 was exported to %2").arg(m_selectedReport->reportId(), *chosen));
    return true;
}

void Reports::makeAndPrintPDF()
{
    if (!m_selectedReport)
        return;
    const QString path = PDFGenerate::createPDFFileFor(
        m_selectedReport, m_platform.volume(),
        m_removal.vault() ? m_removal.vault()->statusesOf(m_selectedReport->reportId()) : QHash<QString, QString>());
    if (!path.isEmpty())
        Q_EMIT printRequested(path);
}

ReportPtr Reports::reportWithId(const QString &reportId) const
{
    for (const ReportPtr &report : m_reportList) {
        if (report->reportId().compare(reportId, Qt::CaseInsensitive) == 0)
            return report;
    }
    return nullptr;
}

void Reports::appendThreatPaths(const ReportPtr &report)
{
    for (const AdwarePtr &adware : std::as_const(report->adwareList()))
        m_arrAdwarePath.append(adware->path());
}

QList<AdwarePtr> Reports::selectedThreats(bool checked) const
{
    QList<AdwarePtr> threats;
    if (m_selectedReport) {
        for (const AdwarePtr &adware : m_selectedReport->adwareList()) {
            if (adware->isChecked() == checked)
                threats.append(adware);
        }
    }
    return threats;
}

void Reports::setFlag(bool &field, bool value, void (Reports::*changed)(bool))
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*changed)(value);
}

void Reports::setCheckAll(Qt::CheckState state, bool enabled)
{
    if (m_checkAllState == state && m_checkAllEnabled == enabled)
        return;
    m_checkAllState = state;
    m_checkAllEnabled = enabled;
    Q_EMIT checkAllChanged(state, enabled);
}

void Reports::setRemoveButton(bool shown, bool enabled)
{
    if (m_removeButtonShown == shown && m_removeButtonEnabled == enabled)
        return;
    m_removeButtonShown = shown;
    m_removeButtonEnabled = enabled;
    Q_EMIT removeButtonChanged(shown, enabled);
}

void Reports::setPrintEnabled(bool enabled)
{
    if (m_printEnabled == enabled)
        return;
    m_printEnabled = enabled;
    Q_EMIT printItemChanged(enabled);
}

void Reports::setBox(Box box)
{
    if (m_box == box)
        return;
    m_box = box;
    Q_EMIT boxChanged(box);
}
