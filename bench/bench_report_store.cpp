// The cost of stored reports: a Quick Scan by the command line with 1,000
// stored reports against one with none, `reports list` of 1,000 reports, and
// the Reports page's model (the store read and the dates worded, as the page
// does when it opens) over 10,000 reports. Runs are interleaved (one of each
// per round) and the medians printed as one table.
//
// Options (environment):
//   SWEEPLING_BENCH_ROUNDS  rounds (default 9)
//   SWEEPLING_CLI           the command line (default: ../src/sweepling-cli)
//   SWEEPLING_BENCH_DIR     an empty folder to keep the volume and stores in
#include "core/PreferenceKeys.h"
#include "platform/Platform.h"
#include "reports/ReportDatabase.h"
#include "reports/Reports.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <ctime>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString kUser = QStringLiteral("demo");

// A stored report like a real-time scan's that found something: five threats.
ReportPtr storedReport(int n)
{
    QList<AdwarePtr> threats;
    for (int i = 0; i < 5; ++i)
        threats.append(Adware::AdwareWithName(
            QStringLiteral("com.adware.agent%1.plist").arg(i), true, QStringLiteral("Adware.Genieo"), 4096,
            QUrl::fromLocalFile(QStringLiteral("/Users/demo/Library/LaunchAgents/com.adware.agent%1-%2.plist").arg(i).arg(n)),
            QStringLiteral("High Risk")));
    return AdwareScanReport::ScanReportWithAdwareList(threats, QDateTime::currentDateTime().addSecs(-60LL * n),
                                                      QStringLiteral(" 2 seconds"), QStringLiteral("Real-Time Scan"));
}

// A settings file in its own folder with count reports in its database.
QString settingsWith(const QString &folder, int count)
{
    const QString settings = folder + QStringLiteral("/settings.ini");
    auto db = std::make_shared<ReportDatabase>(ReportDatabase::fileNameForSettings(settings));
    if (!db->open() || !db->write([&] {
            for (int n = 0; n < count; ++n) {
                const ReportPtr report = storedReport(n);
                if (!db->put(PreferenceKeys::kSaveReport, *report, count - n, ReportDatabase::recordOf(*report)))
                    return false;
            }
            return true;
        })) {
        std::fprintf(stderr, "bench_report_store: %s\n", qPrintable(db->error()));
        std::exit(2);
    }
    return settings;
}

double childCpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Wall and CPU (user + system) milliseconds of one command-line run.
struct Cost
{
    double wall = 0, cpu = 0;
};

Cost cliMs(const QString &cli, const QString &root, const QString &settings, const QStringList &command)
{
    QProcess process;
    const double cpuBefore = childCpuMs();
    QElapsedTimer timer;
    timer.start();
    process.start(cli, QStringList{QStringLiteral("--root"), root, QStringLiteral("--user"), kUser,
                                   QStringLiteral("--settings"), settings} + command);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() > 1) {
        std::fprintf(stderr, "bench_report_store: %s failed: %s\n", qPrintable(command.join(' ')),
                     process.readAllStandardError().constData());
        std::exit(2);
    }
    const double wall = double(timer.nsecsElapsed()) / 1e6;
    return {wall, childCpuMs() - cpuBefore};
}

// The Reports page opening as the window does it: the list re-read, and the
// dates of the rows a window shows (about 40) worded.
double processCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

Cost pageMs(const QString &root, const QString &settings, qsizetype expected)
{
    Platform platform(Volume(root, kUser), settings);
    Reports reports(platform);
    const double cpuBefore = processCpuMs();
    QElapsedTimer timer;
    timer.start();
    reports.reloadReportDates();
    qsizetype worded = 0;
    for (qsizetype row = 0; row < std::min<qsizetype>(40, reports.reportList().size()); ++row)
        worded += reports.reportList().at(row)->reportDateDisplay().size();
    const Cost cost{double(timer.nsecsElapsed()) / 1e6, processCpuMs() - cpuBefore};
    if (reports.reportList().size() != expected || (expected > 0 && worded == 0)) {
        std::fprintf(stderr, "bench_report_store: the page shows %lld reports, not %lld\n",
                     static_cast<long long>(reports.reportList().size()), static_cast<long long>(expected));
        std::exit(2);
    }
    return cost;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int asked = qEnvironmentVariableIntValue("SWEEPLING_BENCH_ROUNDS");
    const int rounds = asked > 0 ? asked : 9;
    QString cli = qEnvironmentVariable("SWEEPLING_CLI");
    if (cli.isEmpty())
        cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/sweepling-cli");
    if (!QFileInfo(cli).isExecutable()) {
        std::fprintf(stderr, "bench_report_store: no command line at %s (set SWEEPLING_CLI)\n", qPrintable(cli));
        return 2;
    }
    // SWEEPLING_BENCH_DIR keeps the volume and stores for profiling.
    QTemporaryDir temporary;
    const QString kept = qEnvironmentVariable("SWEEPLING_BENCH_DIR");
    const QDir dir(kept.isEmpty() ? temporary.path() : kept);
    if (!kept.isEmpty())
        QDir().mkpath(kept);
    const QString root = dir.filePath(QStringLiteral("volume"));
    QProcess sample;
    sample.start(cli, {QStringLiteral("sample-volume"), root, QStringLiteral("--user"), kUser});
    if (!sample.waitForFinished(-1) || sample.exitCode() != 0) {
        std::fprintf(stderr, "bench_report_store: no sample volume: %s\n", sample.readAllStandardError().constData());
        return 2;
    }
    for (const char *name : {"none", "thousand", "tenthousand"})
        QDir(dir.path()).mkdir(QString::fromLatin1(name));
    const QString none = settingsWith(dir.filePath(QStringLiteral("none")), 0);
    const QString thousand = settingsWith(dir.filePath(QStringLiteral("thousand")), 1000);
    const QString tenThousand = settingsWith(dir.filePath(QStringLiteral("tenthousand")), 10000);

    std::vector<double> scanNone, scanThousand, listThousand, pageTenThousand;
    std::vector<double> scanNoneCpu, scanThousandCpu, listThousandCpu, pageTenThousandCpu;
    const auto run = [&](std::vector<double> &wall, std::vector<double> &cpu, const QString &settings,
                         const QStringList &command) {
        const Cost cost = cliMs(cli, root, settings, command);
        wall.push_back(cost.wall);
        cpu.push_back(cost.cpu);
    };
    for (int round = 0; round < rounds; ++round) {
        const QStringList quick{QStringLiteral("scan"), QStringLiteral("quick")};
        // Each scan stores one report more; the lists grow by one a round.
        run(scanNone, scanNoneCpu, none, quick);
        run(scanThousand, scanThousandCpu, thousand, quick);
        run(listThousand, listThousandCpu, thousand, {QStringLiteral("reports"), QStringLiteral("list")});
        const Cost page = pageMs(root, tenThousand, 10000);
        pageTenThousand.push_back(page.wall);
        pageTenThousandCpu.push_back(page.cpu);
    }
    const double scan0 = median(scanNone), scan1000 = median(scanThousand);
    const double cpu0 = median(scanNoneCpu), cpu1000 = median(scanThousandCpu);
    std::printf("%-52s %11s %11s\n", "measure (median of interleaved runs)", "wall", "CPU");
    std::printf("%-52s %8.1f ms %8.1f ms\n", "Quick Scan (CLI), no stored reports", scan0, cpu0);
    std::printf("%-52s %8.1f ms %8.1f ms\n", "Quick Scan (CLI), 1,000 stored reports", scan1000, cpu1000);
    std::printf("%-52s %9.2f x %9.2f x\n", "  ratio (goal: within 1.3x)", scan0 > 0 ? scan1000 / scan0 : 0,
                cpu0 > 0 ? cpu1000 / cpu0 : 0);
    std::printf("%-52s %8.1f ms %8.1f ms\n", "reports list (CLI), 1,000 reports (goal: < 50 ms)", median(listThousand),
                median(listThousandCpu));
    std::printf("%-52s %8.1f ms %8.1f ms\n", "Reports page opening, 10,000 reports (< 200 ms)", median(pageTenThousand),
                median(pageTenThousandCpu));
    std::printf("rounds: %d\n", rounds);
    return 0;
}
