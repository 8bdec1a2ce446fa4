// A whole Custom and Full System Scan, as the `sweepling-cli` process a user
// runs (detectors, report and its storing included), against a bare
// openat/readdir walk and `find ROOT | grep -F -f signatures` of the same
// home-like tree, warm and (where the caches can be dropped) cold. Beside
// them, in this process, the old order (count, walk, and the application
// search of the home folder) and the one-pass walk that replaces it.
//
// Medians of interleaved runs: each round runs every pass once, one after
// the other, so that a burst of load on the machine hits them alike.
//
// Options (flags or environment):
//   --scan-sizes=200k,1M,3M  SWEEPLING_BENCH_SCAN_SIZES  tree sizes in entries
//   --scan-runs=7            SWEEPLING_BENCH_SCAN_RUNS   rounds (at least 7 are reported as asked)
//   --tree-dir=PATH          SWEEPLING_BENCH_TREES       default: the bench build folder's "trees"
//   --cold                   SWEEPLING_BENCH_COLD=1      also cold rounds (drops the page cache; needs root)
// Trees are written once and kept (a ".done" marker beside each).
#include "app/StandardScanPhases.h"
#include "scan/AdwareScan.h"
#include "scan/FileCount.h"
#include "scan/FolderStack.h"
#include "scan/OnePassWalk.h"
#include "scan/scanDirectory.h"
#include "support/HomeTreeGenerator.h"
#include "support/PostingScanHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

const QString kLogin = QStringLiteral("bench");

struct Sample
{
    double wall = 0;
    double cpu = 0;
    qint64 rssKiB = 0;
    qint64 found = 0;
};

struct Tree
{
    qint64 size = 0;
    QString volume;
    QString home;
    qint64 entries = 0;
};

QStringList g_signatures;
QString g_signatureFile;
std::map<std::tuple<qint64, QString, QString>, std::vector<Sample>> g_samples;

double seconds(const struct timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double cpuOf(int who)
{
    struct rusage usage{};
    ::getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

qint64 bareWalk(int folderFd)
{
    DIR *dir = ::fdopendir(folderFd);
    if (!dir) {
        ::close(folderFd);
        return 0;
    }
    qint64 entries = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (entry->d_type == DT_REG) {
            ++entries;
        } else if (entry->d_type == DT_DIR) {
            ++entries;
            const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                entries += bareWalk(child);
        }
    }
    ::closedir(dir);
    return entries;
}

// A child process to its end: wall time, its CPU time and its peak memory.
Sample runProcess(const QStringList &arguments)
{
    std::vector<QByteArray> bytes;
    for (const QString &argument : arguments)
        bytes.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &each : bytes)
        argv.push_back(each.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    Sample sample;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        struct rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        sample.wall = double(timer.nsecsElapsed()) / 1e9;
        sample.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        sample.rssKiB = usage.ru_maxrss;
        sample.found = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return sample;
}

Sample inProcess(const std::function<qint64()> &work)
{
    const double cpu = cpuOf(RUSAGE_SELF) + cpuOf(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    Sample sample;
    sample.found = work();
    sample.wall = double(timer.nsecsElapsed()) / 1e9;
    sample.cpu = cpuOf(RUSAGE_SELF) + cpuOf(RUSAGE_CHILDREN) - cpu;
    return sample;
}

qint64 findGrep(const QString &root)
{
    const QByteArray command = "find '" + QFile::encodeName(root) + "' | LC_ALL=C grep -F -f '" +
                               QFile::encodeName(g_signatureFile) + "' | wc -l";
    FILE *pipe = ::popen(command.constData(), "r");
    if (!pipe)
        return -1;
    char buffer[64] = {};
    const bool read = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
    ::pclose(pipe);
    return read ? std::atoll(buffer) : -1;
}

bool dropCaches()
{
    ::sync();
    QFile file(QStringLiteral("/proc/sys/vm/drop_caches"));
    return file.open(QIODevice::WriteOnly) && file.write("3\n") == 2 && file.flush();
}

using Pass = std::function<Sample()>;

// The one-pass walk in this process, with the automatic read-ahead rule
// (-1) or a number of read-ahead threads.
Pass onePass(const Tree &tree, int readAhead)
{
    return [tree, readAhead] {
        FolderStack::setDefaultReadAheadThreads(readAhead);
        const Sample sample = inProcess([&] {
            PostingScanHost host(g_signatures, PostingScanHost::Posting::Observed);
            OnePassWalk::scan(host, {tree.home});
            return host.offers();
        });
        FolderStack::setDefaultReadAheadThreads(-1);
        return sample;
    };
}

std::vector<std::pair<QString, Pass>> passes(const Tree &tree, const QString &cli, const QString &settingsFolder)
{
    const QStringList base{cli, QStringLiteral("--root"), tree.volume, QStringLiteral("--user"), kLogin,
                           QStringLiteral("--settings"), settingsFolder + QStringLiteral("/settings.ini"),
                           QStringLiteral("scan")};
    return {
        {QStringLiteral("bare walk"),
         [tree] {
             return inProcess([&] {
                 return bareWalk(::open(QFile::encodeName(tree.home).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
             });
         }},
        {QStringLiteral("find|grep"), [tree] { return inProcess([&] { return findGrep(tree.home); }); }},
        {QStringLiteral("cli custom"),
         [base, tree] { return runProcess(base + QStringList{QStringLiteral("custom"), tree.home, QStringLiteral("--json")}); }},
        {QStringLiteral("cli full"),
         [base] { return runProcess(base + QStringList{QStringLiteral("full"), QStringLiteral("--json")}); }},
        {QStringLiteral("old 3 walks"),
         [tree] {
             return inProcess([&] {
                 PostingScanHost host(g_signatures, PostingScanHost::Posting::Observed);
                 FileCount::scannigWithCheckingDirectory(host, tree.home);
                 scanDirectory::scannigWithCheckingSubDirectory(host, {tree.home});
                 return host.offers() + AdwareScan::getApplicationList(tree.home).size();
             });
         }},
        {QStringLiteral("one pass"), onePass(tree, -1)},
        {QStringLiteral("1 pass 0 ahead"), onePass(tree, 0)},
        {QStringLiteral("1 pass 1 ahead"), onePass(tree, 1)},
    };
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void printTable(const std::vector<Tree> &trees, const QStringList &names, const QString &mode)
{
    std::printf("\n%s: medians; wall s, CPU s (user+system) in brackets, peak RSS of the scan processes\n",
                qPrintable(mode));
    std::printf("%-6s %9s", "tree", "entries");
    for (const QString &name : names)
        std::printf(" %17s", qPrintable(name));
    std::printf(" %11s %11s %9s %9s\n", "custom/bare", "full/bare", "cust RSS", "full RSS");
    for (const Tree &tree : trees) {
        std::printf("%-6lld %9lld", tree.size, tree.entries);
        std::map<QString, std::pair<double, double>> medians;
        std::map<QString, qint64> peak;
        for (const QString &name : names) {
            const auto &samples = g_samples[{tree.size, mode, name}];
            std::vector<double> walls, cpus;
            for (const Sample &sample : samples) {
                walls.push_back(sample.wall);
                cpus.push_back(sample.cpu);
                peak[name] = std::max(peak[name], sample.rssKiB);
            }
            medians[name] = {median(walls), median(cpus)};
            std::printf(" %17s", qPrintable(QStringLiteral("%1 (%2)").arg(medians[name].first, 0, 'f', 3)
                                                .arg(medians[name].second, 0, 'f', 3)));
        }
        const double bare = medians[QStringLiteral("bare walk")].first;
        std::printf(" %10.2fx %10.2fx %7lldMB %7lldMB\n", bare > 0 ? medians[QStringLiteral("cli custom")].first / bare : 0,
                    bare > 0 ? medians[QStringLiteral("cli full")].first / bare : 0,
                    peak[QStringLiteral("cli custom")] / 1024, peak[QStringLiteral("cli full")] / 1024);
    }
}

QString option(int &argc, char **argv, const char *flag, const char *variable)
{
    QString value = qEnvironmentVariable(variable);
    const QByteArray prefix = QByteArray("--") + flag;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == prefix)
            value = QStringLiteral("1");
        else if (arg.startsWith(prefix + '='))
            value = QString::fromLocal8Bit(argv[i] + prefix.size() + 1);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return value;
}

qint64 parseSize(QString text)
{
    text = text.trimmed().toLower();
    qint64 factor = 1;
    if (text.endsWith(QLatin1Char('k')))
        factor = 1000;
    else if (text.endsWith(QLatin1Char('m')))
        factor = 1000000;
    if (factor != 1)
        text.chop(1);
    return qint64(text.toDouble() * double(factor));
}

bool prepareTree(Tree &tree, const QString &folder)
{
    tree.volume = QStringLiteral("%1/scan-%2").arg(folder).arg(tree.size);
    tree.home = tree.volume + QStringLiteral("/Users/") + kLogin;
    const QString done = tree.volume + QStringLiteral(".done");
    if (QFile::exists(done)) {
        std::printf("tree %lld: kept at %s\n", tree.size, qPrintable(tree.volume));
    } else {
        QElapsedTimer timer;
        timer.start();
        HomeTreeGenerator::removeContents(tree.volume);
        if (!QDir().mkpath(tree.home) || !QDir().mkpath(tree.volume + QStringLiteral("/Applications")))
            return false;
        const HomeTreeGenerator::Summary summary = HomeTreeGenerator::write(tree.home, tree.size, g_signatures);
        QFile marker(done);
        if (!marker.open(QIODevice::WriteOnly))
            return false;
        marker.write(QByteArray::number(summary.entries));
        std::printf("tree %lld: wrote %lld entries in %.1f s at %s\n", tree.size, summary.entries,
                    double(timer.elapsed()) / 1000, qPrintable(tree.volume));
    }
    tree.entries = bareWalk(::open(QFile::encodeName(tree.home).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString sizes = option(argc, argv, "scan-sizes", "SWEEPLING_BENCH_SCAN_SIZES");
    const QString runsText = option(argc, argv, "scan-runs", "SWEEPLING_BENCH_SCAN_RUNS");
    QString folder = option(argc, argv, "tree-dir", "SWEEPLING_BENCH_TREES");
    const bool cold = !option(argc, argv, "cold", "SWEEPLING_BENCH_COLD").isEmpty();
    benchmark::Initialize(&argc, argv);
    const int runs = std::max(7, runsText.toInt());
    if (folder.isEmpty())
        folder = QStringLiteral(SWEEPLING_BENCH_TREES);
    const QString cli = QStringLiteral(SWEEPLING_CLI);
    if (!QDir().mkpath(folder))
        return 1;

    g_signatures = StandardScanPhases::fullSyatemScanPath(kLogin);
    g_signatureFile = folder + QStringLiteral("/signatures.txt");
    QFile signatureFile(g_signatureFile);
    if (!signatureFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    signatureFile.write(g_signatures.join(QLatin1Char('\n')).toUtf8() + '\n');
    signatureFile.close();

    std::vector<Tree> trees;
    for (const QString &size : (sizes.isEmpty() ? QStringLiteral("200k,1M,3M") : sizes).split(QLatin1Char(','))) {
        Tree tree;
        tree.size = parseSize(size);
        if (!prepareTree(tree, folder))
            return 1;
        trees.push_back(tree);
    }
    QTemporaryDir settings;
    QStringList names;
    bool canDrop = cold && dropCaches();
    if (cold && !canDrop)
        std::printf("cold rounds skipped: the page cache cannot be dropped here (needs root)\n");
    for (const QString &mode : canDrop ? QStringList{QStringLiteral("warm"), QStringLiteral("cold")}
                                       : QStringList{QStringLiteral("warm")}) {
        for (const Tree &tree : trees) {
            const auto all = passes(tree, cli, settings.path());
            names.clear();
            for (const auto &[name, pass] : all)
                names.append(name);
            // One round unmeasured: the scans' stored counts and a warm cache.
            if (mode == QLatin1String("warm"))
                for (const auto &[name, pass] : all)
                    pass();
            for (int round = 0; round < runs; ++round) {
                for (const auto &[name, pass] : all) {
                    if (mode == QLatin1String("cold"))
                        dropCaches();
                    g_samples[{tree.size, mode, name}].push_back(pass());
                }
            }
        }
        printTable(trees, names, mode);
    }
    std::printf("target: cli custom and cli full within 1.2x the bare walk warm, and not above it cold; "
                "peak RSS <= 64 MB\n");
    return 0;
}
