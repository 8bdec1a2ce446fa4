#pragma once

#include <QDir>
#include <QList>
#include <QString>
#include <functional>

class AppDelegateWindow;
class QPixmap;
class QWidget;

// Drives the real windows through every state built so far and saves a PNG
// of each into one folder, named after the state ("main-dashboard.png";
// "main-dashboard@2x.png" at 200 % scale). For people to look at, not for
// comparing pixels. The tour is a list of steps; ScreenshotTool runs each on
// an application built afresh, so no step sees what another one left.
// Later pages add their steps here.
class ScreenshotTour
{
public:
    struct Step
    {
        QString name;
        void (ScreenshotTour::*show)();
    };
    static const QList<Step> &steps();

    ScreenshotTour(AppDelegateWindow &delegate, const QString &folder);

    // Runs one step; answers the number of failures (0 when every picture
    // was written).
    int run(const Step &step);

private:
    // settle: let pending work run first (a state caught mid-way does not).
    void save(QWidget *widget, const QString &state, bool settle = true);
    void write(const QPixmap &picture, const QString &state);
    void tabs();
    void busyButtons();
    void restoreScanTitle();
    void accessWindow();
    void alerts();
    void chooser();
    void reportsPage();
    void toolsPage();
    void printDialog();
    // Runs the event loop until the condition holds (at most 30 s).
    static bool waitFor(const std::function<bool()> &condition);
    void dashboardSituations();
    // The schedule editor off and on, over the Dashboard, and the status menu.
    void backgroundServices();
    void saveOver(QWidget *window, QWidget *floating, const QString &state);
    void scanPage();
    void scanOutcome();
    void threatCards();
    void quarantine();
    void realTimeAlert();

    AppDelegateWindow &m_delegate;
    QDir m_folder;
    int m_failures = 0;
};
