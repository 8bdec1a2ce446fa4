#pragma once

#include "core/DashboardStatus.h"
#include "scan/ScanRequest.h"
#include "ui/PageView.h"

#include <QDateTime>
#include <QPointer>
#include <QPushButton>
#include <functional>

class AppDelegate;
class DataUpdateCheck;
class ButtonWithSpinner;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;

// The Dashboard page (the application object's `dashboardObj`): whether the
// home folder may be read and when the last scan ran (the blue and red
// boxes), the scan type and the scan button, the scheduler, update and help
// buttons, the switches for start at login, dock icon and real-time
// protection, and the mirror of a running scan. The boxes draw the headless
// DashboardStatus (shared with the Scan page); a scan is asked for with
// scanRequested() and the main window starts it. Main thread only.
class DashboardView : public PageView
{
    Q_OBJECT
public:
    // Seconds in which a scan still counts as recent.
    static constexpr qint64 kRecentScanSeconds = DashboardStatus::kRecentScanSeconds;

    explicit DashboardView(QWidget *parent = nullptr);

    // Connects the page to the application object and to the status it
    // draws, and runs its set-up (launchDate, access and boxes, switches,
    // version label).
    void setUp(AppDelegate &app, DashboardStatus &status);
    DashboardStatus *status() const { return m_status; }
    // The status's clock, access probe and launch date (tests and screenshots).
    void setClock(std::function<QDateTime()> clock);
    void setAccessProbe(std::function<bool()> probe);
    QDateTime launchDate() const;
    void setLaunchDate(const QDateTime &date);

    ButtonWithSpinner *scanBtu() const { return m_scanBtu; }
    ButtonWithSpinner *UpdateNowSelf() const { return m_updateNowSelf; }
    QPushButton *scheduleBtn() const { return m_scheduleBtn; }
    QPushButton *getAccessAndScan() const { return m_getAccessAndScan; }
    QPushButton *needHelpBtu() const { return m_needHelpBtu; }
    QComboBox *btnScanType() const { return m_btnScanType; }
    QCheckBox *btnDeepScan() const { return m_btnDeepScan; }
    QCheckBox *runOnStartUp() const { return m_runOnStartUp; }
    QCheckBox *showDockIcon() const { return m_showDockIcon; }
    QCheckBox *btnRealtimeScan() const { return m_btnRealtimeScan; }
    QFrame *blueView() const { return m_blueView; }
    QFrame *redView() const { return m_redView; }
    QLabel *textRedView() const { return m_textRedView; }
    QLabel *lastScanLabel() const { return m_lastScanLabel; }
    QLabel *scanningProgressLabelText() const { return m_scanningProgressLabelText; }
    QLabel *lblScanProgress() const { return m_lblScanProgress; }
    QLabel *versionLabelText() const { return m_versionLabelText; }
    QLabel *realTimeProtectionLabelText() const { return m_realTimeProtectionLabelText; }
    QLabel *realTimeProtectionIcon() const { return m_realTimeProtectionIcon; }

    bool isUserDirAccessible() const { return m_status && m_status->isUserDirAccessible(); }
    bool isScanLast3Days() const { return m_status && m_status->isScanLast3Days(); }
    bool isTodayScan() const { return m_status && m_status->isTodayScan(); }

    // Recomputes access and the status boxes (here and on the Scan page).
    void makeAccessibleUIChanges();
    // The kind chosen in the scan-type menu.
    ScanState::ScanType scanKind() const;
    // Shows the stored settings of the three switches.
    void makeAppChanges();
    // The status label when no scan runs: "Not Running" or the next
    // scheduled scan.
    void ScanningStatusChange();
    // The scan button's title for a scan kind (white, centred).
    void titleScanButton(ScanState::ScanType kind);
    static QString scanTitle(ScanState::ScanType kind);

    // Actions.
    void scanStartAction();
    void grantAccessAction();
    void changeScanType(int index);
    void btnDeepScanClicked(bool on);
    void updateSelfAction();
    void helpAction();
    void schedulerAction();
    void runStartUpAction(bool on);
    void showDockAction(bool on);
    void realTimeScanEnable(bool on);
    // Reset after a stop was asked for.
    void stopScan();

Q_SIGNALS:
    // The user asked for a scan (the main window starts it).
    void scanRequested(const ScanRequest &request);
    // The user granted access to the disk: the main interface is rebuilt.
    void accessGranted();
    // The dock-icon switch was clicked.
    void dockIconRequested(bool shown);
    // The scheduler button was pressed; the schedule editor answers it.
    void schudlerAction(QWidget *sender);
    // The update check has shown its answer.
    void updateCheckAnswered();

private:
    void startScan();
    void showStatus();
    void showRealTimeState(bool on);
    void retitleWhileBusy(ButtonWithSpinner *button, bool busy);
    void showUpdateOutcome();

    AppDelegate *m_app = nullptr;
    QPointer<DashboardStatus> m_status;

    QFrame *m_blueView;
    QFrame *m_redView;
    QLabel *m_textRedView;
    QPushButton *m_getAccessAndScan;
    ButtonWithSpinner *m_scanBtu;
    QComboBox *m_btnScanType;
    QCheckBox *m_btnDeepScan;
    ButtonWithSpinner *m_updateNowSelf;
    QLabel *m_dataVersionLabel = nullptr;
    DataUpdateCheck *m_updateCheck = nullptr;
    QPushButton *m_scheduleBtn;
    QPushButton *m_needHelpBtu;
    QCheckBox *m_runOnStartUp;
    QCheckBox *m_showDockIcon;
    QCheckBox *m_btnRealtimeScan;
    QLabel *m_realTimeProtectionLabelText;
    QLabel *m_realTimeProtectionIcon;
    QLabel *m_scanningProgressLabelText;
    QLabel *m_lblScanProgress;
    QLabel *m_lastScanLabel;
    QLabel *m_versionLabelText;
};
