#pragma once

#include "scan/AdwareScanReport.h"
#include "core/Preferences.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

class Platform;
class ScanDriver;
class ScanKindChoice;

// Real-time scanning: while "RealTimeScanONOFF" is on, a scan of the kind
// chosen on the Dashboard every 30 minutes (the first one 30 minutes after
// it was switched on), doing nothing while another scan runs.
//
// What a real-time scan finds reaches the user two ways, both on the main
// thread: every new threat the scan adds is posted as one "noteCustom"
// notification whose object is its Adware record (the card column shows
// each path once per run), and a finished real-time scan that found new
// threats shows the alert of alertIfThreatDetected() once.
//
// A threat is new unless a scan of this run (of any kind) already listed the
// same item at the same place: a threat reported before and still there is
// not news, every 30 minutes, until it changes (the item at the path was
// replaced) or goes away and comes back. isNews() is what the scan driver's
// desktop notification asks too.
//
// The driver writes the scan kind ("Quick Scan", ...) into the report at
// completion, so a real-time report is known by the scan it came from.
class RealTimeScanning : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalSeconds = 1800;

    RealTimeScanning(Platform &platform, ScanDriver &driver, QObject *parent = nullptr);

    // Where the Dashboard's kind is read from when a tick starts a scan (a
    // Quick Scan when none is set).
    void setKindChoice(const ScanKindChoice *choice) { m_kindChoice = choice; }

    Preferences &settings() { return m_settings; }
    bool isRealTimeProtectionON() const { return m_settings.isRealTimeProtectionON(); }

    // Starts (replacing a running one) or stops the repeating timer; starting
    // does nothing while the setting is off.
    void realTimeScanning(bool on);
    // One real-time scan.
    void scanAdwareRealTime();
    // The status menu's first item and the Dashboard's control: inverts and
    // stores the setting, then starts or stops the timer.
    void realTimeScanningOnOFMenuBarAction();
    // "Real-time Scan Enabled" or "Real-time Scan Disabled".
    QString statusMenuTitle() const;

    // The alert for a finished real-time scan with threats; answers whether
    // it was shown. "Remove" asks for the main window (showMainWindow()).
    bool alertIfThreatDetected(const ReportPtr &report);

    QTimer &realTimeScanningTimer() { return m_realTimeScanningTimer; }

    // Whether a threat is worth telling the user about: always for a scan
    // the user started, and for a real-time scan only when no scan before
    // listed it as it is now.
    bool announces(const Adware &adware) const;
    // Threats the user allows to stay are never news (unset: none is allowed).
    void setAllowFilter(std::function<bool(const Adware &)> allowed) { m_allowed = std::move(allowed); }
    bool isNews(const Adware &adware) const;
    // The new threats of the running (or last) real-time scan.
    qsizetype newThreats() const { return m_newThreats.size(); }

Q_SIGNALS:
    // The setting changed: the status menu and the Dashboard refresh.
    void statusChanged(bool on);
    // Bring the main window to the front and activate the application.
    void showMainWindow();

private:
    Platform &m_platform;
    ScanDriver &m_driver;
    const ScanKindChoice *m_kindChoice = nullptr;
    Preferences m_settings;
    QTimer m_realTimeScanningTimer;
    static QString keyOf(const Adware &adware);

    bool m_scanIsOurs = false;
    ReportPtr m_ownReport;
    // What the scans of this run listed (by path, and setting for a setting
    // finding), with the identity of the item they found there.
    QHash<QString, std::optional<ItemIdentity>> m_reported;
    QList<AdwarePtr> m_newThreats;
    std::function<bool(const Adware &)> m_allowed;
};
