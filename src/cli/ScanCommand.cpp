#include "app/ScanEngine.h"
#include "cli/CliContext.h"
#include "cli/CliProgress.h"
#include "cli/Commands.h"
#include "cli/ScanOutput.h"
#include "scan/ScanDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <unistd.h>

namespace {

struct ScanOptions
{
    ScanState::ScanType type = ScanState::QuickScan;
    QString customFolder;
    bool json = false;
    bool paced = false;
    bool wholeDisk = false;
};

const QString kUsage = QStringLiteral("usage: scan quick [--json] [--paced] | scan full [--whole-disk] [--json] | "
                                      "scan custom FOLDER [--json]");

std::optional<ScanOptions> parse(CliContext &context, QString *error)
{
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("json"), QStringLiteral("Print the result as JSON.")},
                       {QStringLiteral("paced"), QStringLiteral("Scan at the pace of the window.")},
                       {QStringLiteral("whole-disk"), QStringLiteral("Scan the whole volume.")}});
    if (!context.parse(parser, kUsage))
        return std::nullopt;
    ScanOptions request;
    request.json = parser.isSet(QStringLiteral("json"));
    request.paced = parser.isSet(QStringLiteral("paced"));
    request.wholeDisk = parser.isSet(QStringLiteral("whole-disk"));
    const QStringList args = parser.positionalArguments();
    const QString kind = args.value(0);
    if (kind == QLatin1String("quick") && args.size() == 1) {
        request.type = ScanState::QuickScan;
    } else if (kind == QLatin1String("full") && args.size() == 1) {
        request.type = ScanState::FullSystemScan;
    } else if (kind == QLatin1String("custom") && args.size() == 2) {
        request.type = ScanState::CustomScan;
        // A link is followed here, once; the scan resolves it to its target.
        const QFileInfo folder(args.at(1));
        if (!folder.exists()) {
            *error = QStringLiteral("'%1' does not exist").arg(args.at(1));
            return std::nullopt;
        }
        if (!folder.isDir()) {
            *error = QStringLiteral("'%1' is not a folder").arg(args.at(1));
            return std::nullopt;
        }
        request.customFolder = QDir::cleanPath(folder.absoluteFilePath());
    } else {
        *error = kUsage;
        return std::nullopt;
    }
    if (request.wholeDisk && request.type != ScanState::FullSystemScan) {
        *error = QStringLiteral("--whole-disk goes with 'scan full'");
        return std::nullopt;
    }
    return request;
}

} // namespace

int runScanCommand(CliContext &context)
{
    QString error;
    const auto request = parse(context, &error);
    if (!request)
        return error.isEmpty() ? 2 : context.fail(error);
    Platform &platform = context.platform();
    if (const std::optional<QString> problem = context.homeFolderProblem())
        return context.fail(*problem);
    if (request->type == ScanState::CustomScan) {
        const QString folder = ScanDriver::resolvedFolder(platform.volume(), request->customFolder);
        if (const std::optional<QString> why = ScanDriver::customFolderRefusal(platform.volume(), folder))
            return context.fail(*why);
    }

    ScanEngine engine(platform);
    ScanDriver &driver = engine.driver();
    driver.setWholeDiskAccess(request->wholeDisk);
    // The report at once: no frame is left to draw.
    driver.setReportDelay(0);
    driver.setPaced(request->paced);
    ScanOutput output(platform);
    QObject::connect(&driver, &ScanDriver::reportMade, &driver,
                     [&output](const ReportPtr &report) { output.store(report); });

    std::unique_ptr<CliProgress> progress;
    if (!request->json && isatty(STDOUT_FILENO))
        progress = std::make_unique<CliProgress>(platform.notifications(), driver, stdout);

    int status = 2;
    QObject::connect(&driver, &ScanDriver::scanFinished, &driver, [&](const ReportPtr &report) {
        if (progress)
            progress->finish();
        // Nothing was read: not a clean result, and no report was made.
        if (!driver.unreadableRoot().isEmpty()) {
            status = context.fail(QStringLiteral("nothing was scanned: cannot read %1 (%2)")
                                      .arg(driver.unreadableRoot(), driver.unreadableRootReason()));
            QCoreApplication::exit(status);
            return;
        }
        if (request->json)
            context.out() << QJsonDocument(output.json(report, driver)).toJson(QJsonDocument::Indented);
        else
            context.out() << output.summary(report, driver);
        context.out().flush();
        status = driver.arrAdwareList().isEmpty() ? 0 : 1;
        if (report && !output.storeError().isEmpty())
            status = context.fail(QStringLiteral("the report %1 was not stored: %2").arg(report->reportId(), output.storeError()));
        QCoreApplication::exit(status);
    });
    QObject::connect(&driver, &ScanDriver::scanCancelled, &driver, [&context, &driver] {
        if (!driver.refusalReason().isEmpty())
            context.fail(driver.refusalReason());
        QCoreApplication::exit(2);
    });
    const ScanRequest scan{request->type, {},
                           request->type == ScanState::CustomScan ? request->customFolder : QString()};
    QMetaObject::invokeMethod(&driver, [&driver, scan] { driver.adwareScanStart(scan); }, Qt::QueuedConnection);
    const int code = QCoreApplication::exec();
    return code == status ? status : code;
}
