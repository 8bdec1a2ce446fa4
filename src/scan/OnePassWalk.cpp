#include "scan/OnePassWalk.h"

#include "core/NotificationNames.h"
#include "platform/FileKind.h"
#include "platform/FileName.h"
#include "platform/Log.h"
#include "platform/Volume.h"
#include "scan/AdwareScan.h"
#include "scan/ApplicationHarvest.h"
#include "scan/PackageRule.h"
#include "scan/ScanHost.h"
#include "scan/WalkProgress.h"
#include "scan/scanDirectory.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// As the walk: a folder that vanished, became a file or a link, or is
// already on the path hides nothing.
bool isUnreadable(int error)
{
    return error != ENOENT && error != ENOTDIR && error != ELOOP;
}

// The name of the folder n levels above the end of path ("" when there is none).
QByteArrayView componentFromEnd(QByteArrayView path, int n)
{
    qsizetype end = path.size();
    for (;; --n) {
        const qsizetype slash = path.first(end).lastIndexOf('/');
        if (n == 0)
            return slash < 0 ? QByteArrayView() : path.sliced(slash + 1, end - slash - 1);
        if (slash < 0)
            return {};
        end = slash;
    }
}

// What the application search reads as a package whose suffix is "app";
// the name is decoded only when it has a suffix at all.
enum class Bundle { None, Package, Application };

Bundle bundleKind(QByteArrayView name)
{
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0 || dot == name.size() - 1)
        return Bundle::None;
    if (!PackageRule::isPackage(FileName::decode(name)))
        return Bundle::None;
    return name.sliced(dot + 1) == QByteArrayView("app") ? Bundle::Application : Bundle::Package;
}

const QByteArrayView kUsers("Users");

} // namespace

OnePassWalk::OnePassWalk(ScanHost &host)
    : m_host(host)
    , m_state(host.state())
    , m_counters(host.counters())
    , m_matcher(host.fullSystemScanPaths())
    , m_folders(FolderStack::kDefaultOpenLimit, FolderStack::readAheadChosen() ? FolderStack::defaultReadAheadThreads() : 0)
    , m_probeReadAhead(!FolderStack::readAheadChosen())
    , m_harvest(host.applicationHarvest())
    , m_expected(host.state().expectedCount)
{
}

void OnePassWalk::start(ScanHost &host, const QString &root)
{
    const ScanState &state = host.state();
    if (!state.isScanStop)
        host.DeepScanStart({state.isCustomScanning ? state.customScanDirectory : root});
}

void OnePassWalk::scan(ScanHost &host, const QStringList &roots)
{
    QElapsedTimer timer;
    timer.start();
    const ScanState &state = host.state();
    const QStringList walked = state.isCustomScanning ? QStringList{state.customScanDirectory} : roots;
    OnePassWalk walk(host);
    if (!state.isScanStop && walk.m_expected > 0)
        walk.measureFromStart();
    for (const QString &root : walked) {
        if (scanDirectory::isWalkedRoot(host.volume(), root))
            walk.walkRoot(root);
        else
            Log::line(QStringLiteral("Not walked: %1").arg(root));
    }
    if (!state.isScanStop)
        walk.endListing();
    Log::line(QStringLiteral("one pass: %1 entries in %2 s")
                  .arg(qint64(state.totalCount))
                  .arg(double(timer.nsecsElapsed()) / 1e9, 0, 'f', 6));
}

void OnePassWalk::walkRoot(const QString &root)
{
    if (!m_folders.openRoot(FileName::encode(withoutTrailingSlashes(root)))) {
        if (isUnreadable(m_folders.error()))
            ++m_counters.unreadableFolders;
        Log::warning(QStringLiteral("Cannot walk %1: %2").arg(root, FileKind::systemError(m_folders.error())));
        return;
    }
    std::vector<int> rootHits;
    const SignatureMatcher::State rootState =
        m_matcher.feed(SignatureMatcher::start(), m_host.volume().belowRoot(m_folders.path()), rootHits);
    const QByteArrayView path(m_folders.path());
    if (push(rootState, rootHits, false, componentFromEnd(path, 0) == kUsers, componentFromEnd(path, 1) == kUsers))
        walkTree();
    else
        m_folders.leave();
}

// Depth first: the top folder visits entries until it enters a subfolder,
// whose listing goes on top; a finished folder is left.
void OnePassWalk::walkTree()
{
    while (!m_frames.empty()) {
        if (visitEntries())
            continue;
        pop();
    }
}

bool OnePassWalk::push(SignatureMatcher::State pathState, const std::vector<int> &pathHits, bool harvest,
                       bool namedUsers, bool parentNamedUsers)
{
    if (m_state.isScanStop)
        return false;
    Frame frame;
    frame.hits = pathHits;
    frame.state = m_matcher.feed(pathState, "/", frame.hits);
    frame.namedUsers = namedUsers;
    frame.parentNamedUsers = parentNamedUsers;
    frame.harvest = harvest;
    if (m_harvest && !harvest && m_folders.path() == m_harvest->home()) {
        frame.home = true;
        frame.harvest = true;
    }
    const auto listed = std::chrono::steady_clock::now();
    frame.listing = m_folders.list(FolderListing::HiddenFiles::Keep);
    if (m_probeReadAhead) {
        m_probeReadAhead = false;
        chooseReadAhead(std::chrono::steady_clock::now() - listed, frame.listing);
    }
    if (frame.listing.error() != 0) {
        if (isUnreadable(frame.listing.error()))
            ++m_counters.unreadableFolders;
        Log::warning(QStringLiteral("Cannot list %1: %2")
                         .arg(FileName::decode(m_folders.path()), FileKind::systemError(frame.listing.error())));
    }
    // The count: listed folders and visible regular files.
    qint64 counted = 0;
    for (qsizetype i = 0; i < frame.listing.count(); ++i) {
        if (frame.listing.kind(i) == FolderListing::Kind::Folder || !frame.listing.name(i).startsWith('.'))
            ++counted;
    }
    m_counters.totalCount += counted;
    m_frames.push_back(std::move(frame));
    return true;
}

// Reading ahead pays only when folders come from the disk: warm, the
// threads take turns with the pass for the same processors (bench_scan,
// "one pass" against "one pass ahead"). The first root's listing tells: a
// listing slower than kColdListing plus kColdPerEntry per entry came from
// the disk, and its subfolders are read ahead from then on.
void OnePassWalk::chooseReadAhead(std::chrono::steady_clock::duration listing, const FolderListing &root)
{
    const auto limit = kColdListing + kColdPerEntry * root.count();
    if (listing <= limit)
        return;
    const int threads = std::max(1, std::min(int(std::thread::hardware_concurrency()) - 1, 3));
    Log::line(QStringLiteral("one pass: cold folders, reading ahead on %1 threads").arg(threads));
    m_folders.startReadAhead(threads, root, FolderListing::HiddenFiles::Keep);
}

void OnePassWalk::pop()
{
    if (m_frames.back().home && m_harvest && !m_state.isScanStop)
        m_harvest->left();
    m_frames.pop_back();
    m_folders.leave();
}

bool OnePassWalk::visitEntries()
{
    const qsizetype count = m_frames.back().listing.count();
    while (m_frames.back().next < count) {
        if (m_state.isScanStop)
            return false;
        if (visit(m_frames.back().next++))
            return true;
    }
    return false;
}

bool OnePassWalk::visit(qsizetype index)
{
    const Frame &frame = m_frames.back();
    const QByteArrayView name = frame.listing.name(index);
    sample(name);
    step();
    m_hits.assign(frame.hits.begin(), frame.hits.end());
    const SignatureMatcher::State after = m_matcher.feed(frame.state, name, m_hits);
    const bool matched = !m_hits.empty();
    if (matched) {
        SignatureMatcher::inListOrder(m_hits);
        offer(name, m_hits.size());
    }
    if (frame.listing.kind(index) == FolderListing::Kind::File)
        return false;
    const bool harvest = frame.harvest && harvestsBelow(frame, name, matched);
    if (matched)
        return false;
    if (!m_folders.enter(name)) {
        if (isUnreadable(m_folders.error()))
            ++m_counters.unreadableFolders;
        Log::warning(QStringLiteral("Cannot walk %1: %2")
                         .arg(FileName::decode(m_folders.entryPath(name)), FileKind::systemError(m_folders.error())));
        return false;
    }
    const std::vector<int> &pathHits = m_frames.back().hits;
    const bool namedUsers = name == kUsers;
    const bool parentNamedUsers = m_frames.back().namedUsers;
    if (push(after, pathHits, harvest, namedUsers, parentNamedUsers))
        return true;
    m_folders.leave();
    return false;
}

// The rules of AdwareScan::getApplicationList(): hidden names and the
// Library of a folder in "Users" are skipped, a package is not searched
// (an "*.app" one is an application), and a folder the walk does not enter
// because it matched is searched apart.
bool OnePassWalk::harvestsBelow(const Frame &frame, QByteArrayView name, bool matched)
{
    if (name.startsWith('.') || (name == QByteArrayView("Library") && frame.parentNamedUsers))
        return false;
    switch (bundleKind(name)) {
    case Bundle::Application:
        m_harvest->add(m_folders.entryPath(name));
        return false;
    case Bundle::Package:
        return false;
    case Bundle::None:
        break;
    }
    if (matched)
        m_harvest->addAll(AdwareScan::getApplicationList(FileName::decode(m_folders.entryPath(name))));
    return true;
}

void OnePassWalk::offer(QByteArrayView name, std::size_t times)
{
    static const QString kType = QStringLiteral("Adware");
    static const QString kRisk = QStringLiteral("High Risk");
    const QUrl url = QUrl::fromLocalFile(FileName::decode(m_folders.entryPath(name)));
    const QString entryName = FileName::decode(name);
    for (std::size_t i = 0; i < times; ++i)
        m_host.addIfAvail(url, entryName, kType, kRisk, 0, FindingSource::Walk);
}

void OnePassWalk::step()
{
    if (m_expected <= 0) {
        ++m_unreported;
        return;
    }
    ++m_counters.totalScanCount;
    WalkProgress::check(m_host, std::max<qint64>(m_counters.totalCount, m_expected));
}

// Looks at the clock every 64 entries, and posts the current path when the
// last post is older than the sampling interval.
void OnePassWalk::sample(QByteArrayView name)
{
    if ((m_sinceSample++ & 63u) != 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastSample < kSampleInterval)
        return;
    m_lastSample = now;
    m_host.post(NotificationNames::ScanningProgressURL, FileName::decode(m_folders.entryPath(name)));
}

// A stored count gives the progress a measure before the listing starts:
// the count is announced as known at once.
void OnePassWalk::measureFromStart()
{
    m_counters.fileCountCompleted = 1;
    m_host.post(NotificationNames::ScanningProgress);
    m_host.countEnded();
}

void OnePassWalk::endListing()
{
    if (m_expected <= 0) {
        m_counters.fileCountCompleted = 1;
        m_host.post(NotificationNames::ScanningProgress);
        m_host.countEnded();
    }
    m_counters.totalScanCount += m_unreported;
    m_unreported = 0;
    WalkProgress::check(m_host, m_counters.totalCount);
}
