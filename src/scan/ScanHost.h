#pragma once

#include "scan/FindingSource.h"
#include "scan/Inventory.h"
#include "scan/ScanState.h"
#include "scan/ThreatDetails.h"

#include <QStringList>
#include <QUrl>
#include <QVariant>

class ApplicationHarvest;
class Volume;

// What the detector chain, the count and the walk need from the scan driver.
// The driver implements it; tests implement it with a recording double.
// Every operation may be called from a scan thread.
class ScanHost
{
public:
    virtual ~ScanHost() = default;

    virtual const Volume &volume() const = 0;
    // The scan's flags, read-only: the driver alone changes them.
    virtual const ScanState &state() const = 0;
    // The counters the count and the walk own.
    virtual ScanCounters &counters() = 0;
    virtual const Inventory &inventory() const = 0;
    // The full-system signature list compared by the walk.
    virtual const QStringList &fullSystemScanPaths() const = 0;

    // addIfAvail:name:type:risk:size: — offers one finding. Nothing happens
    // when nothing exists at the URL's path; the rest runs on the main thread.
    virtual void addIfAvail(const QUrl &url, const QString &name, const QString &type, const QString &risk,
                            qint64 size, FindingSource source) = 0;
    // The same with what the finding was judged by (reason, browser, profile,
    // ...). A host that keeps no details takes it as a plain offer.
    virtual void addFinding(const QUrl &url, const QString &name, const QString &type, const QString &risk,
                            qint64 size, FindingSource source, const ThreatDetails &details)
    {
        Q_UNUSED(details);
        addIfAvail(url, name, type, risk, size, source);
    }
    // waitFor:andSetTextTo: — a Quick Scan's status text and pause.
    virtual void waitFor(double seconds, const QString &text) = 0;
    // A pause taken whatever the scan type (the ChatZum detector's fixed pause).
    virtual void pause(double seconds) = 0;
    // Posts a named notification on the platform's notification centre.
    virtual void post(const QString &name, const QVariant &object = QVariant()) = 0;
    // Starts the detector chain and the walk side by side over the roots.
    // A phase never completes the scan: the driver does once every task it
    // started has ended.
    virtual void DeepScanStart(const QStringList &roots) = 0;
    // The one-pass walk has listed the last folder: totalCount is final.
    virtual void countEnded() {}
    // Where the one-pass walk hands the home folder's applications to the
    // detectors; nothing when they search for them themselves.
    virtual ApplicationHarvest *applicationHarvest() { return nullptr; }
};
