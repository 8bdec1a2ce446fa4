// Linked into sweepling-cli-testkey, a build of sweepling-cli for the tests
// only: before main runs, it trusts the public key in
// SWEEPLING_TEST_TRUSTED_KEY (a key pair the test made), and with
// SWEEPLING_TEST_STOP_AT=STEP[:N] it stops itself (SIGSTOP) at the Nth time
// a state file write reaches STEP, printing "stopped at STEP" on stderr, so
// the test can kill it there or let it go on. The shipped program has
// neither seam.

#include "platform/UserStateFile.h"
#include "scan/BundleSignature.h"

#include <QByteArray>
#include <QList>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

QByteArray s_step;
int s_remaining = 0;

void stopAt(const char *step)
{
    if (s_step != step || --s_remaining != 0)
        return;
    std::fprintf(stderr, "stopped at %s\n", step);
    std::fflush(stderr);
    std::raise(SIGSTOP);
}

const bool s_installed = [] {
    if (const char *key = std::getenv("SWEEPLING_TEST_TRUSTED_KEY"))
        BundleSignature::trustKeyForTesting(QByteArray(key));
    if (const char *stop = std::getenv("SWEEPLING_TEST_STOP_AT")) {
        const QList<QByteArray> parts = QByteArray(stop).split(':');
        s_step = parts.value(0);
        s_remaining = parts.size() > 1 ? parts.at(1).toInt() : 1;
        UserStateFile::setStepObserver(stopAt);
    }
    return true;
}();

} // namespace
