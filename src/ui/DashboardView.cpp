/*
 * Builds the Dashboard page's widgets and layout in the constructor and wires each control to an
 * action. setUp then attaches the application object and the shared DashboardStatus; the actions
 * that reach the application return early until it has run. The status boxes are redrawn by
 * showStatus whenever the status signals changed. The three switches follow the stored preferences
 * through makeAppChanges. The scan kind is kept in step between the menu, the deep-scan box and
 * the application's ScanKindChoice. Every scan request passes through grantAccessAction, which may
 * first ask for the disk's root folder, and ends in scanRequested. At most one DataUpdateCheck
 * runs at a time, and its outcome is shown in an alert.
 */
#include "ui/DashboardView.h"

#include "app/AppDelegate.h"
#include "core/Preferences.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/UserStateFolder.h"
#include "scan/DetectionData.h"
#include "services/DataUpdateCheck.h"
#include "ui/AppStyle.h"
#include "ui/ButtonWithSpinner.h"
#include "ui/HelpLinks.h"
#include "ui/Images.h"
#include "ui/UiTiming.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <QVersionNumber>

namespace {
// The style sheet is scoped by the object name with QFrame#name, so it styles only this frame and
// the labels inside it; the name must therefore be usable as a selector id.
QFrame *statusBox(const QString &name, const QString &accessible, const QString &colour, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(name);
    box->setAccessibleName(accessible);
    box->setMinimumHeight(64);
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 6px; } "
                                      "QFrame#%1 QLabel { color: white; font-weight: bold; }")
                           .arg(name, colour));
    return box;
}

// A check box whose accessible name is its visible title.
QCheckBox *settingSwitch(const QString &name, const QString &title, QWidget *parent)
{
    auto *box = new QCheckBox(title, parent);
    box->setObjectName(name);
    box->setAccessibleName(title);
    return box;
}
} // namespace

// m_textRedView and m_getAccessAndScan are created inside m_redView, so m_redView must stay
// declared before them in the header: members are initialised in declaration order.
DashboardView::DashboardView(QWidget *parent)
    : PageView(QStringLiteral("dashboardObj"), QStringLiteral("Dashboard"), parent)
    , m_blueView(statusBox(QStringLiteral("blueView"), QStringLiteral("Protected"), QStringLiteral("#3983fb"), this))
    , m_redView(statusBox(QStringLiteral("redView"), QStringLiteral("Attention"), QStringLiteral("#d9453b"), this))
    , m_textRedView(new QLabel(m_redView))
    , m_getAccessAndScan(new QPushButton(m_redView))
    , m_scanBtu(new ButtonWithSpinner(QString(), this))
    , m_btnScanType(new QComboBox(this))
    , m_btnDeepScan(settingSwitch(QStringLiteral("btnDeepScan"), QStringLiteral("Deep scan"), this))
    , m_updateNowSelf(new ButtonWithSpinner(QString(), this))
    , m_scheduleBtn(new QPushButton(this))
    , m_needHelpBtu(new QPushButton(QStringLiteral("Need Help?"), this))
    , m_runOnStartUp(settingSwitch(QStringLiteral("runOnStartUp"), QStringLiteral("Start at login"), this))
    , m_showDockIcon(settingSwitch(QStringLiteral("showDockIcon"), QStringLiteral("Show dock icon"), this))
    , m_btnRealtimeScan(settingSwitch(QStringLiteral("btnRealtimeScan"), QStringLiteral("Real-time protection"), this))
    , m_realTimeProtectionLabelText(new QLabel(this))
    , m_realTimeProtectionIcon(new QLabel(this))
    , m_scanningProgressLabelText(new QLabel(QStringLiteral("Not Running"), this))
    , m_lblScanProgress(new QLabel(this))
    , m_lastScanLabel(new QLabel(this))
    , m_versionLabelText(new QLabel(this))
{
    m_textRedView->setObjectName(QStringLiteral("textRedView"));
    m_textRedView->setAccessibleName(QStringLiteral("Protection status"));
    m_textRedView->setWordWrap(true);
    m_getAccessAndScan->setObjectName(QStringLiteral("getAccessAndScan"));
    m_getAccessAndScan->setAccessibleName(QStringLiteral("Fix now or scan now"));
    m_getAccessAndScan->setMinimumSize(110, 32);
    auto *redRow = new QHBoxLayout(m_redView);
    redRow->setContentsMargins(16, 10, 12, 10);
    redRow->addWidget(m_textRedView, 1);
    redRow->addWidget(m_getAccessAndScan);
    auto *blueText = new QLabel(QStringLiteral("Your Mac is protected. The last scan ran recently."), m_blueView);
    blueText->setObjectName(QStringLiteral("textBlueView"));
    blueText->setWordWrap(true);
    auto *blueRow = new QHBoxLayout(m_blueView);
    blueRow->setContentsMargins(16, 10, 12, 10);
    blueRow->addWidget(blueText, 1);
    // Only one of the two boxes should show; showStatus makes that choice once the status is
    // attached.
    m_blueView->hide();

    m_scanBtu->setObjectName(QStringLiteral("scanBtu"));
    m_scanBtu->setAccessibleName(QStringLiteral("Start scan"));
    m_scanBtu->setMinimumSize(180, 40);
    m_scanBtu->setProperty("primary", true);
    m_btnScanType->setObjectName(QStringLiteral("btnScanType"));
    m_btnScanType->setAccessibleName(QStringLiteral("Scan type"));
    // The item order must match the ScanState::ScanType values, because changeScanType and the
    // kindChanged handler in setUp convert between menu index and kind by a plain cast.
    m_btnScanType->addItems({QStringLiteral("Quick Scan"), QStringLiteral("Deep Scan"), QStringLiteral("Custom Scan")});
    m_btnScanType->setMinimumHeight(32);
    m_updateNowSelf->setObjectName(QStringLiteral("UpdateNowSelf"));
    m_updateNowSelf->setAccessibleName(QStringLiteral("Check for Updates"));
    m_updateNowSelf->setMinimumSize(160, 30);
    m_updateNowSelf->setFlat(true);
    m_scheduleBtn->setObjectName(QStringLiteral("scheduleBtn"));
    m_scheduleBtn->setAccessibleName(QStringLiteral("Scheduler"));
    m_scheduleBtn->setMinimumSize(110, 30);
    m_scheduleBtn->setFlat(true);
    m_needHelpBtu->setObjectName(QStringLiteral("needHelpBtu"));
    m_needHelpBtu->setAccessibleName(QStringLiteral("Need Help?"));
    m_needHelpBtu->setMinimumHeight(30);
    m_needHelpBtu->setFlat(true);
    m_realTimeProtectionLabelText->setObjectName(QStringLiteral("realTimeProtectionLabelText"));
    m_realTimeProtectionLabelText->setAccessibleName(QStringLiteral("Real-time protection state"));
    m_realTimeProtectionIcon->setObjectName(QStringLiteral("realTimeProtectionIcon"));
    m_realTimeProtectionIcon->setFixedSize(16, 16);
    m_scanningProgressLabelText->setObjectName(QStringLiteral("scanningProgressLabelText"));
    m_scanningProgressLabelText->setAccessibleName(QStringLiteral("Scan status"));
    m_scanningProgressLabelText->setMinimumWidth(300);
    m_lblScanProgress->setObjectName(QStringLiteral("lblScanProgress"));
    m_lblScanProgress->setAccessibleName(QStringLiteral("Scan progress"));
    m_lblScanProgress->setMinimumWidth(48);
    m_lastScanLabel->setObjectName(QStringLiteral("lastScanLabel"));
    m_lastScanLabel->setAccessibleName(QStringLiteral("Last scan"));
    m_versionLabelText->setObjectName(QStringLiteral("versionLabelText"));
    m_versionLabelText->setAccessibleName(QStringLiteral("Version"));

    body()->addWidget(m_blueView);
    body()->addWidget(m_redView);
    auto *scanRow = new QHBoxLayout;
    scanRow->addWidget(m_scanBtu);
    scanRow->addSpacing(12);
    scanRow->addWidget(m_btnScanType);
    scanRow->addWidget(m_btnDeepScan);
    scanRow->addStretch(1);
    body()->addLayout(scanRow);

    auto *status = new QGridLayout;
    status->setHorizontalSpacing(12);
    // The caption label has no parent here; it is reparented when the grid is installed under the
    // page's body. The optional extra widget goes in a third column.
    auto addRow = [status](int row, const QString &caption, QWidget *value, QWidget *extra = nullptr) {
        auto *label = new QLabel(caption);
        label->setStyleSheet(QStringLiteral("color: #555;"));
        status->addWidget(label, row, 0);
        status->addWidget(value, row, 1);
        if (extra)
            status->addWidget(extra, row, 2);
    };
    addRow(0, QStringLiteral("Last scan:"), m_lastScanLabel);
    addRow(1, QStringLiteral("Scan status:"), m_scanningProgressLabelText, m_lblScanProgress);
    // The real-time row is built by hand because its value is a layout (icon plus text), which
    // addRow cannot take.
    auto *realTimeState = new QHBoxLayout;
    realTimeState->setSpacing(0);
    realTimeState->addWidget(m_realTimeProtectionIcon);
    realTimeState->addWidget(m_realTimeProtectionLabelText, 1);
    auto *realTimeLabel = new QLabel(QStringLiteral("Real-time protection:"));
    realTimeLabel->setStyleSheet(QStringLiteral("color: #555;"));
    status->addWidget(realTimeLabel, 2, 0);
    status->addLayout(realTimeState, 2, 1);
    // The data version is read once here; after an update check installs new data,
    // showUpdateOutcome overwrites this label.
    m_dataVersionLabel = new QLabel(DetectionData::inUse().dataVersion());
    m_dataVersionLabel->setObjectName(QStringLiteral("dataVersion"));
    m_dataVersionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addRow(3, QStringLiteral("Detection data:"), m_dataVersionLabel);
    // Only the value column stretches, so captions keep their width and values take the spare
    // room.
    status->setColumnStretch(1, 1);
    body()->addLayout(status);

    auto *switches = new QHBoxLayout;
    switches->addWidget(m_runOnStartUp);
    switches->addWidget(m_showDockIcon);
    switches->addWidget(m_btnRealtimeScan);
    switches->addStretch(1);
    body()->addLayout(switches);

    auto *links = new QHBoxLayout;
    links->addWidget(m_scheduleBtn);
    links->addWidget(m_updateNowSelf);
    links->addWidget(m_needHelpBtu);
    links->addStretch(1);
    links->addWidget(m_versionLabelText);
    body()->addLayout(links);

    // Both the scan button and the button in the red box lead to scanStartAction, so either one
    // goes through the access check first.
    connect(m_scanBtu, &QPushButton::clicked, this, &DashboardView::scanStartAction);
    connect(m_scanBtu, &ButtonWithSpinner::busyChanged, this, [this](bool busy) { retitleWhileBusy(m_scanBtu, busy); });
    connect(m_updateNowSelf, &ButtonWithSpinner::busyChanged, this,
            [this](bool busy) { retitleWhileBusy(m_updateNowSelf, busy); });
    connect(m_getAccessAndScan, &QPushButton::clicked, this, &DashboardView::scanStartAction);
    connect(m_btnScanType, &QComboBox::activated, this, &DashboardView::changeScanType);
    connect(m_btnDeepScan, &QCheckBox::clicked, this, &DashboardView::btnDeepScanClicked);
    connect(m_updateNowSelf, &QPushButton::clicked, this, &DashboardView::updateSelfAction);
    connect(m_needHelpBtu, &QPushButton::clicked, this, &DashboardView::helpAction);
    connect(m_scheduleBtn, &QPushButton::clicked, this, &DashboardView::schedulerAction);
    connect(m_runOnStartUp, &QCheckBox::clicked, this, &DashboardView::runStartUpAction);
    connect(m_showDockIcon, &QCheckBox::clicked, this, &DashboardView::showDockAction);
    connect(m_btnRealtimeScan, &QCheckBox::clicked, this, &DashboardView::realTimeScanEnable);
}

// Must be called once before the actions do any work. The order matters: m_status is set and
// changed is connected before makeAccessibleUIChanges refreshes the status, so the boxes are drawn
// from the first refresh on.
void DashboardView::setUp(AppDelegate &app, DashboardStatus &status)
{
    m_app = &app;
    m_status = &status;
    connect(&status, &DashboardStatus::changed, this, &DashboardView::showStatus);
    status.setLaunchDate(status.now());
    makeAccessibleUIChanges();
    makeAppChanges();
    // For example, version "2.3.1" gives the short form "2.3" and the label "v2.3(2.3.1)".
    const QString version = QStringLiteral(SWEEPLING_VERSION);
    const QVersionNumber number = QVersionNumber::fromString(version);
    const QString shortVersion = QStringLiteral("%1.%2").arg(number.majorVersion()).arg(number.minorVersion());
    m_versionLabelText->setText(QStringLiteral("v%1(%2)").arg(shortVersion, version));
    // When real-time scanning reports a new state, the switches are read again from the stored
    // preferences.
    connect(&app.realTime(), &RealTimeScanning::statusChanged, this, &DashboardView::makeAppChanges);
    // Switching the schedule off turns the status label black with "Not Running".
    connect(&app.scheduler(), &Scheduler::labelChanged, this, [this](const QString &text) {
        m_scanningProgressLabelText->setStyleSheet(QStringLiteral("color: black;"));
        m_scanningProgressLabelText->setText(text);
    });
    connect(&app.scanDriver(), &ScanDriver::scanStopping, this, &DashboardView::stopScan);
    // The menu and the deep-scan box are brought in line with a kind chosen anywhere in the
    // application. The blockers keep them silent while they change, and the box is checked only
    // for FullSystemScan.
    connect(&app.scanKindChoice(), &ScanKindChoice::kindChanged, this, [this](ScanState::ScanType kind) {
        titleScanButton(kind);
        const QSignalBlocker menu(m_btnScanType);
        const QSignalBlocker deep(m_btnDeepScan);
        m_btnScanType->setCurrentIndex(int(kind));
        m_btnDeepScan->setChecked(kind == ScanState::FullSystemScan);
    });
}

// This and the three accessors below forward to the status; before setUp they do nothing, and
// launchDate returns an invalid QDateTime.
void DashboardView::setClock(std::function<QDateTime()> clock)
{
    if (m_status)
        m_status->setClock(std::move(clock));
}

void DashboardView::setAccessProbe(std::function<bool()> probe)
{
    if (m_status)
        m_status->setAccessProbe(std::move(probe));
}

QDateTime DashboardView::launchDate() const
{
    return m_status ? m_status->launchDate() : QDateTime();
}

void DashboardView::setLaunchDate(const QDateTime &date)
{
    if (m_status)
        m_status->setLaunchDate(date);
}

ScanState::ScanType DashboardView::scanKind() const
{
    // Before setUp the answer is QuickScan.
    return m_app ? m_app->scanKindChoice().kind() : ScanState::QuickScan;
}

// Any value not handled by the switch, QuickScan included, falls through to the "Quick Scan >"
// title.
QString DashboardView::scanTitle(ScanState::ScanType kind)
{
    switch (kind) {
    case ScanState::FullSystemScan:
        return QStringLiteral("Deep Scan >");
    case ScanState::CustomScan:
        return QStringLiteral("Custom Scan >");
    case ScanState::QuickScan:
        break;
    }
    return QStringLiteral("Quick Scan >");
}

void DashboardView::titleScanButton(ScanState::ScanType kind)
{
    AppStyle::setTextTo(m_scanBtu, scanTitle(kind), Qt::white, QApplication::font().pointSizeF(), Qt::AlignCenter);
}

// Any button other than m_scanBtu is treated as the update button; the constructor connects only
// these two.
void DashboardView::retitleWhileBusy(ButtonWithSpinner *button, bool busy)
{
    // The titles the user has always seen: a turning button is blank; the
    // scan button reads "Scan Now >" until the end of the scan titles it
    // with its kind again.
    const qreal size = QApplication::font().pointSizeF();
    if (button == m_scanBtu)
        AppStyle::setTextTo(m_scanBtu, busy ? QString() : QStringLiteral("Scan Now >"), Qt::white, size,
                            Qt::AlignCenter);
    else
        AppStyle::setTextTo(m_updateNowSelf, busy ? QString() : QStringLiteral("Check for Updates"),
                            AppStyle::titleBlue(), size, Qt::AlignCenter);
}

void DashboardView::makeAccessibleUIChanges()
{
    if (m_status)
        m_status->refresh();
}

// Runs only through the changed connection made in setUp, so m_status is set. The red box is
// always the inverse of the blue one. An empty attention text keeps the previous message.
void DashboardView::showStatus()
{
    const DashboardStatus &status = *m_status;
    m_getAccessAndScan->setText(status.accessButtonTitle());
    m_blueView->setVisible(status.isProtectedShown());
    m_redView->setVisible(!status.isProtectedShown());
    const QString attention = status.attentionText();
    if (!attention.isEmpty())
        m_textRedView->setText(attention);
}

// setChecked does not emit clicked, so mirroring the settings here never calls runStartUpAction,
// showDockAction or realTimeScanEnable back.
void DashboardView::makeAppChanges()
{
    if (!m_app)
        return;
    const Preferences &settings = m_app->preferences();
    m_runOnStartUp->setChecked(settings.runOnStart());
    m_showDockIcon->setChecked(settings.dockIcon());
    const bool realTime = settings.isRealTimeProtectionON();
    m_btnRealtimeScan->setChecked(realTime);
    showRealTimeState(realTime);
}

void DashboardView::showRealTimeState(bool on)
{
    // The blanks keep the text clear of the state's image.
    m_realTimeProtectionLabelText->setText(on ? QStringLiteral("    Enabled") : QStringLiteral("    Disabled"));
    // The pixmap is requested at 16×16 times the device pixel ratio so the icon stays sharp on
    // high-density screens. The accessible name gives the state without the leading blanks.
    m_realTimeProtectionIcon->setPixmap(Images::named(on ? QStringLiteral("icn_green_check")
                                                         : QStringLiteral("icn_red_cross"))
                                            .pixmap(QSize(16, 16), devicePixelRatioF()));
    m_realTimeProtectionIcon->setAccessibleName(on ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
}

// While a scan runs, the label is only cleared. Otherwise it shows the scheduler's text, built
// from the schedule switch, the next date in local time (an invalid date passes through unchanged)
// and the status's clock, so a clock set in tests applies here as well.
void DashboardView::ScanningStatusChange()
{
    if (!m_app)
        return;
    if (m_app->scanDriver().isScanning()) {
        m_scanningProgressLabelText->clear();
        return;
    }
    m_scanningProgressLabelText->setStyleSheet(QStringLiteral("color: black;"));
    const Preferences &settings = m_app->preferences();
    const QDateTime next = settings.date(Preferences::Key::ScheduleDate);
    const QDateTime now = m_status ? m_status->now() : QDateTime::currentDateTimeUtc();
    m_scanningProgressLabelText->setText(Scheduler::labelText(settings.boolValue(Preferences::Key::ScheduleOn),
                                                              next.isValid() ? next.toLocalTime() : next, now));
}

// Every scan start goes through the access path; a scan is never requested directly.
void DashboardView::scanStartAction()
{
    grantAccessAction();
}

// Reached only from grantAccessAction after its m_app check. An already running scan makes a
// second click do nothing. If the scan has started by the time the emit returns, the boxes are
// refreshed after UiTiming::delay(1000).
void DashboardView::startScan()
{
    if (m_app->scanDriver().isScanning())
        return;
    Q_EMIT scanRequested({scanKind(), QStringLiteral("Full System Scan"), {}});
    if (m_app->scanDriver().isScanning())
        QTimer::singleShot(UiTiming::delay(1000), this, [this] { makeAccessibleUIChanges(); });
}

// With access, the scan starts at once. Without it, the user is asked for the disk's root folder.
// The chooser's validator and the check after it compare paths through cleanPath, so "/a/b/" and
// "/a/b" count as equal. A cancelled chooser returns nullopt and nothing happens.
void DashboardView::grantAccessAction()
{
    if (!m_app)
        return;
    if (isUserDirAccessible()) {
        startScan();
        return;
    }
    Platform &platform = m_app->platform();
    const QString root = platform.volume().root();
    AlertPresenter::FolderRequest request{QStringLiteral("Confirm Access"),
                                          QStringLiteral("Give access for scanning in your HardDisk"), root,
                                          [root](const QString &chosen) {
                                              return QDir::cleanPath(chosen) == QDir::cleanPath(root);
                                          }};
    const std::optional<QString> chosen = platform.alerts().chooseFolder(request);
    if (!chosen)
        return;
    if (QDir::cleanPath(*chosen) != QDir::cleanPath(root)) {
        Log::warning(QStringLiteral("Only the disk's root folder can be granted, not %1").arg(*chosen));
        return;
    }
    // On failure the controller logs "Error bookmarking selected URL" and
    // shows "Error" / "Access Denied"; nothing is stored.
    if (!m_app->access().saveBookmark(*chosen, {Preferences::Key::kSaveDirectory}))
        return;
    // The timer is tied to this page, so it is dropped if the page is destroyed first.
    // accessGranted is emitted before the refresh and the scan request.
    QTimer::singleShot(UiTiming::delay(300), this, [this] {
        Q_EMIT accessGranted();
        makeAccessibleUIChanges();
        startScan();
    });
}

// An index of -1 (no selection) or one past CustomScan is ignored.
void DashboardView::changeScanType(int index)
{
    if (!m_app || index < ScanState::QuickScan || index > ScanState::CustomScan)
        return;
    m_app->scanKindChoice().setKind(ScanState::ScanType(index));
    // Choosing the kind shown already still titles the button.
    titleScanButton(ScanState::ScanType(index));
}

// Unticking always goes to QuickScan, even when Custom Scan had been chosen before the box was
// ticked.
void DashboardView::btnDeepScanClicked(bool on)
{
    if (!m_app)
        return;
    const ScanState::ScanType kind = on ? ScanState::FullSystemScan : ScanState::QuickScan;
    m_app->scanKindChoice().setKind(kind);
    titleScanButton(kind);
}

// The menu is enabled again, and the button shows the current kind's title in place of the
// spinner.
void DashboardView::stopScan()
{
    // The scan driver ends the scan and completes it as "Stopped"; the page
    // only returns to its idle state.
    m_btnScanType->setEnabled(true);
    m_scanBtu->hideSpinner();
    titleScanButton(scanKind());
}

void DashboardView::updateSelfAction()
{
    // A disabled button or a check still pending stops this, so at most one DataUpdateCheck exists
    // at a time.
    if (!m_updateNowSelf->isEnabled() || m_updateCheck)
        return;
    m_updateNowSelf->showSpinner();
    if (!m_app) {
        m_updateNowSelf->hideSpinner();
        return;
    }
    // The check runs on the event loop's network access: the window keeps
    // answering while the button turns.
    Platform &platform = m_app->platform();
    // The check is parented to this page and keeps its state in the folder that belongs to the
    // settings file.
    m_updateCheck = new DataUpdateCheck(UserStateFolder::forSettingsFile(platform.defaults().fileName()), this);
    const QString url = Preferences(platform.defaults()).string(Preferences::Key::DetectionDataUpdateURL);
    // A URL stored in the preferences replaces the check's own address only when it is not empty.
    if (!url.isEmpty())
        m_updateCheck->setUpdateUrl(QUrl(url));
    // The queued connection runs showUpdateOutcome from the event loop rather than inside the
    // check's own emit, so the deleteLater there never happens during that call.
    connect(m_updateCheck, &DataUpdateCheck::finished, this, &DashboardView::showUpdateOutcome, Qt::QueuedConnection);
    m_updateCheck->start();
}

// The outcome is copied before the check is released. m_updateCheck is cleared so a new check can
// start, and a second finished finds it null and returns. updateCheckAnswered is emitted after the
// alert for every outcome.
void DashboardView::showUpdateOutcome()
{
    if (!m_updateCheck)
        return;
    const DataUpdateCheck::Outcome outcome = m_updateCheck->outcome();
    m_updateCheck->deleteLater();
    m_updateCheck = nullptr;
    m_updateNowSelf->hideSpinner();
    AlertPresenter &alerts = m_app->platform().alerts();
    const QString running = QStringLiteral("%1 %2.").arg(QStringLiteral("You are currently running Sweepling version"),
                                                          QStringLiteral(SWEEPLING_VERSION));
    switch (outcome.kind) {
    case DataUpdateCheck::Kind::NoUpdate:
        alerts.inform(running + QLatin1Char(' ') +
                          QStringLiteral("Detection data %1.").arg(DetectionData::inUse().dataVersion()),
                      QStringLiteral("No Update is Available"));
        break;
    case DataUpdateCheck::Kind::Installed:
        // Only the label changes: DetectionData::inUse() keeps the old data until the next start.
        m_dataVersionLabel->setText(QStringLiteral("%1 (installed; in use from the next start)").arg(outcome.dataVersion));
        alerts.inform(QStringLiteral("Detection data %1 is installed. Sweepling scans with it from its next start.")
                          .arg(outcome.dataVersion),
                      QStringLiteral("Detection Data Updated"));
        break;
    case DataUpdateCheck::Kind::Failed:
        alerts.inform(outcome.message, QStringLiteral("Cannot Check for Updates"));
        break;
    }
    Q_EMIT updateCheckAnswered();
}

void DashboardView::helpAction()
{
    if (m_app)
        m_app->platform().workspace().openURL(HelpLinks::helpPageUrl());
}

void DashboardView::schedulerAction()
{
    // The scheduler button is passed as the sender for the schedule editor that answers the
    // signal.
    Q_EMIT schudlerAction(m_scheduleBtn);
}

void DashboardView::runStartUpAction(bool on)
{
    // A registration that fails shows its alert; the setting is stored all
    // the same, so the box keeps what the user asked for.
    if (m_app)
        m_app->loginItem().setStartAtLoginEnabled(on);
}

void DashboardView::showDockAction(bool on)
{
    // The switch is not stored here; whoever handles dockIconRequested acts on it.
    Q_EMIT dockIconRequested(on);
}

void DashboardView::realTimeScanEnable(bool on)
{
    Q_UNUSED(on);
    // Turns the setting over like the status menu's first item; the change
    // comes back through statusChanged to both.
    if (m_app)
        m_app->realTime().realTimeScanningOnOFMenuBarAction();
}
