#include "app/AppDelegate.h"
#include "core/LaunchOptions.h"
#include "platform/FileName.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "platform/UserStateFolder.h"
#include "reports/PDFGenerate.h"
#include "scan/DetectionData.h"
#include "services/DBusUserNotifier.h"
#include "ui/AppDelegateWindow.h"
#include "ui/AppStyle.h"
#include "ui/Images.h"
#include "ui/QtAlertPresenter.h"
#include "ui/ReopenChannel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

const char *const kUsage = "Usage: sweepling [--root DIR] [--user NAME] [--settings FILE] [--verbose]\n"
                           "       sweepling --version | --help\n"
                           "  --root DIR         the volume to look at (default /, or SWEEPLING_ROOT)\n"
                           "  --user NAME        the user whose home folder is scanned (or SWEEPLING_USER)\n"
                           "  --settings FILE    the preferences file (or SWEEPLING_SETTINGS)\n"
                           "  --verbose          print the engine's log lines\n";

// Without a display Qt aborts with a message about plugins; say what to do.
bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The preferences file this run uses: --settings, SWEEPLING_SETTINGS or the default.
QString settingsFile(const LaunchOptions &options)
{
    return QFileInfo(options.settings.isEmpty() ? UserDefaults::defaultFileName() : options.settings)
        .absoluteFilePath();
}

} // namespace

int main(int argc, char **argv)
{
    // The options are read before any window system is asked for, so that
    // --help and --version work without a display.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(FileName::decode(argv[i]));
    QString error;
    auto options = LaunchOptions::parse(args, &error);
    if (options && !options->rest.isEmpty() && !options->help)
        error = QStringLiteral("unexpected argument %1").arg(options->rest.first());
    if (!options || !error.isEmpty()) {
        std::fprintf(stderr, "sweepling: %s\n%s", qPrintable(error), kUsage);
        return 2;
    }
    if (options->help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options->version) {
        std::printf("sweepling %s\n", SWEEPLING_VERSION);
        return 0;
    }
    for (const QString &problem : {options->rootError(), options->userError()}) {
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "sweepling: %s\n", qPrintable(problem));
            return 2;
        }
    }
    if (!hasDisplay()) {
        std::fputs("sweepling: there is no display to open a window on.\n"
                   "Run it under a virtual display, for example:  xvfb-run -a make run\n"
                   "or look at the windows as pictures:  make screenshots\n",
                   stderr);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sweepling"));
    QApplication::setApplicationVersion(QStringLiteral(SWEEPLING_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("sweepling"));
    QApplication::setWindowIcon(Images::applicationIcon());
    Log::setVerbose(options->verbose || qEnvironmentVariableIntValue("SWEEPLING_LOG") != 0);
    AppStyle::apply(app);

    const QString settings = settingsFile(*options);
    ReopenChannel reopen(settings + QLatin1Char('\n') + QDir(options->root).absolutePath(),
                         QFileInfo(settings).absolutePath());
    switch (reopen.claim()) {
    case ReopenChannel::Claim::Instance:
        break;
    case ReopenChannel::Claim::AskedRunning:
        std::puts("Sweepling is already running; its window was brought to the front.");
        return 0;
    case ReopenChannel::Claim::RunningSilent:
        std::fprintf(stderr, "sweepling: Sweepling is already running (it holds %s) but does not answer.\n",
                     qPrintable(reopen.lockFileName()));
        return 1;
    }

    Platform platform(Volume(options->root, options->user), options->settings);
    DetectionData::useStateFolder(UserStateFolder::forSettingsFile(platform.defaults().fileName()));
    platform.setAlerts(std::make_unique<QtAlertPresenter>());
    auto notifier = std::make_unique<DBusUserNotifier>();
    DBusUserNotifier *desktopNotifier = notifier.get();
    // The service shows a file of the icon; an icon name would only be
    // found once the application is installed.
    const QString icon = Images::applicationIconFile(PDFGenerate::applicationCacheDirectory());
    if (!icon.isEmpty())
        notifier->setAppIcon(icon);
    platform.setUserNotifier(std::move(notifier));

    AppDelegate core(platform);
    AppDelegateWindow delegate(core);
    // "Show" in a scan's notification opens the Scan page.
    QObject::connect(desktopNotifier, &DBusUserNotifier::showRequested, &delegate,
                         &AppDelegateWindow::showScanPage);
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    QObject::connect(&reopen, &ReopenChannel::reopenRequested, &delegate,
                     [&delegate] { delegate.applicationShouldHandleReopen(false); });
    return app.exec();
}
