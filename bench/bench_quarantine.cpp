// What the quarantine costs on a 10,000-file application bundle: a move into
// the vault within one file system (a rename, then the content hash of the
// vault's copy), a copy into a vault on another file system (hash, copy with
// modes, times and attributes, hash of the copy, removal of the original),
// and the restores back; next to the content hash alone and `cp -a` of the
// same tree. The bundle is written once; every take is paired with the
// restore that undoes it, so each measurement starts from the same tree.
// The other file system is a tmpfs mounted for the run (as root), else
// /dev/shm; the copy benchmarks are skipped when neither differs from the
// temporary folder's.
#include "platform/ItemRemover.h"
#include "platform/TreeHash.h"
#include "remedy/QuarantineVault.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;

struct Place
{
    QString volume;  // the volume root
    QString vault;   // the vault folder
    QString bundle;  // host path of the bundle
    bool usable = false;
};

Place g_same;
Place g_other;

// 100 folders of 100 files (one in 25 a link), 1 to 8 KiB each: 10,000
// files, about 45 MiB.
void writeBundle(const QString &bundle)
{
    for (int folder = 0; folder < kFolders; ++folder) {
        const QByteArray path = QFile::encodeName(QStringLiteral("%1/Contents/Resources/r%2").arg(bundle).arg(folder));
        QDir().mkpath(QString::fromLocal8Bit(path));
        for (int file = 0; file < kFilesPerFolder; ++file) {
            const QByteArray name = path + "/f" + QByteArray::number(file);
            if (file % 25 == 1) {
                ::symlink("../r0/f0", name.constData());
                continue;
            }
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, file % 3 ? 0644 : 0755);
            const QByteArray body(1024 + (file * 613) % 7168, char('a' + file % 26));
            if (fd >= 0 && ::write(fd, body.constData(), size_t(body.size())) != body.size())
                std::perror("write");
            if (fd >= 0)
                ::close(fd);
        }
    }
}

void takeAndRestore(benchmark::State &state, const Place &place, bool timeTake)
{
    if (!place.usable) {
        state.SkipWithError("no second file system here (mount refused and /dev/shm on the same one)");
        return;
    }
    QuarantineVault vault(place.vault);
    ItemRemover remover(place.volume);
    for (auto _ : state) {
        if (!timeTake)
            state.PauseTiming();
        const QuarantineVault::Taken taken = vault.take(remover, place.bundle, std::nullopt, {});
        if (!timeTake)
            state.ResumeTiming();
        else
            state.PauseTiming();
        if (taken.outcome.result != ItemRemover::Result::Removed) {
            state.SkipWithError(qPrintable(taken.outcome.reason));
            break;
        }
        const QuarantineVault::Restored restored = vault.restore(taken.id, false);
        if (timeTake)
            state.ResumeTiming();
        if (restored.result != QuarantineVault::Restore::Restored) {
            state.SkipWithError(qPrintable(restored.message));
            break;
        }
    }
    state.counters["files"] = kFolders * kFilesPerFolder;
}

void BM_MoveIntoVault(benchmark::State &state) { takeAndRestore(state, g_same, true); }
void BM_RestoreAfterMove(benchmark::State &state) { takeAndRestore(state, g_same, false); }
void BM_CopyIntoVault(benchmark::State &state) { takeAndRestore(state, g_other, true); }
void BM_RestoreAfterCopy(benchmark::State &state) { takeAndRestore(state, g_other, false); }

void BM_ContentHash(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TreeHash::ofPath(g_same.bundle).hash);
}

void BM_CpArchive(benchmark::State &state)
{
    if (!g_other.usable) {
        state.SkipWithError("no second file system here");
        return;
    }
    const QString target = g_other.vault + QStringLiteral("/cp-copy");
    for (auto _ : state) {
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), g_same.bundle, target});
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_MoveIntoVault)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_RestoreAfterMove)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_CopyIntoVault)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_RestoreAfterCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_ContentHash)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_CpArchive)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

dev_t deviceOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_dev : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir volume;
    QTemporaryDir state;
    g_same = {volume.path(), state.path() + QStringLiteral("/Quarantine"),
              volume.path() + QStringLiteral("/Applications/Big.app"), true};
    writeBundle(g_same.bundle);

    // The other file system: a tmpfs of our own, else /dev/shm.
    QTemporaryDir mountPoint;
    bool mounted = ::mount("tmpfs", QFile::encodeName(mountPoint.path()).constData(), "tmpfs", 0, "size=512m") == 0;
    std::unique_ptr<QTemporaryDir> shm;
    QString other = mountPoint.path();
    if (!mounted) {
        shm = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/sweepling-bench-XXXXXX"));
        other = shm->isValid() ? shm->path() : QString();
    }
    g_other = {volume.path(), other + QStringLiteral("/Quarantine"), g_same.bundle,
               !other.isEmpty() && deviceOf(other) != deviceOf(volume.path())};

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (shm)
        shm->remove();
    if (mounted)
        ::umount2(QFile::encodeName(mountPoint.path()).constData(), MNT_DETACH);
    return 0;
}
