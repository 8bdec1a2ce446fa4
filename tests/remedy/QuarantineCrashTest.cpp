#include "remedy/VaultFixture.h"

#include <csignal>
#include <sys/wait.h>

namespace {

using Step = QuarantineVault::Step;

// Runs work in a child process and answers how it ended: the signal that
// killed it, or 0 when it exited.
template<typename Work>
int inChild(Work work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// A move killed at step, then the start-up recovery: the bundle is whole in
// exactly one place, where expected.
void killAt(VaultFixture &fixture, Step step, bool endsInVault)
{
    const QString app = fixture.bundle(QStringLiteral("/Applications/Genieo.app"));
    const QByteArray before = VaultFixture::hashOf(app);
    const int signal = inChild([&] {
        QuarantineVault::setCrashStepForTests(step);
        fixture.take(app);
    });
    ASSERT_EQ(signal, SIGKILL) << "the child was not killed at step " << int(step);

    QuarantineVault restarted(fixture.vaultFolder());
    const QStringList done = restarted.recover();
    EXPECT_EQ(done.size(), 1) << done.join(u'\n').toStdString();
    QList<QuarantineEntry> stored = restarted.entries();
    stored.removeIf([](const QuarantineEntry &entry) { return !entry.isStored(); });
    if (endsInVault) {
        EXPECT_FALSE(VaultFixture::exists(app)) << "step " << int(step);
        ASSERT_EQ(stored.size(), 1) << "step " << int(step);
        EXPECT_EQ(stored[0].hash.toLatin1(), before);
        const QString item = fixture.vaultFolder() + QStringLiteral("/items/") + stored[0].id + QStringLiteral("/item");
        EXPECT_EQ(VaultFixture::hashOf(item), before);
        EXPECT_EQ(restarted.restore(stored[0].id, false).result, QuarantineVault::Restore::Restored);
    } else {
        EXPECT_TRUE(stored.isEmpty()) << "step " << int(step);
        EXPECT_TRUE(QDir(fixture.vaultFolder() + QStringLiteral("/items")).isEmpty());
    }
    EXPECT_EQ(VaultFixture::hashOf(app), before);
}

} // namespace

TEST(QuarantineCrashTest, AMoveKilledAtEachStepIsFinishedOrRolledBackAtStartUp)
{
    for (const auto &[step, endsInVault] : {std::pair{Step::Journal, false}, std::pair{Step::Moved, true}}) {
        VaultFixture fixture;
        killAt(fixture, step, endsInVault);
    }
}

TEST(QuarantineCrashTest, ACopyKilledAtEachStepIsFinishedOrRolledBackAtStartUp)
{
    const std::pair<Step, bool> steps[] = {
        {Step::Journal, false}, {Step::Copied, false}, {Step::Verified, true}, {Step::OriginalRemoved, true}};
    for (const auto &[step, endsInVault] : steps) {
        VaultFixture fixture(true);
        SKIP_UNLESS_MOUNTED(fixture);
        killAt(fixture, step, endsInVault);
    }
}

TEST(QuarantineCrashTest, TwoProcessesQuarantiningAtOnceLoseNothing)
{
    VaultFixture fixture;
    constexpr int kEach = 15;
    QStringList paths;
    for (int i = 0; i < 2 * kEach; ++i)
        paths << fixture.mac().file(QStringLiteral("/Library/LaunchAgents/com.adware.%1.plist").arg(i), QByteArray::number(i));
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        if (children[c] == 0) {
            QuarantineVault vault(fixture.vaultFolder());
            ItemRemover remover(fixture.root());
            int failed = 0;
            for (int i = c * kEach; i < (c + 1) * kEach; ++i)
                failed += vault.take(remover, paths[i], std::nullopt, {}).outcome.result != ItemRemover::Result::Removed;
            ::_exit(failed);
        }
    }
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const QList<QuarantineEntry> entries = QuarantineVault(fixture.vaultFolder()).entries();
    EXPECT_EQ(entries.size(), 2 * kEach);
    QStringList originals;
    for (const QuarantineEntry &entry : entries)
        originals << entry.originalPath;
    originals.sort();
    paths.sort();
    EXPECT_EQ(originals, paths);
    for (const QString &path : std::as_const(paths))
        EXPECT_FALSE(VaultFixture::exists(path));
}
