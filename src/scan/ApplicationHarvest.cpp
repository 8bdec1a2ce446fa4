#include "scan/ApplicationHarvest.h"

#include "platform/FileName.h"

#include <algorithm>

ApplicationHarvest::ApplicationHarvest(QByteArray home)
    : m_home(std::move(home))
{
}

void ApplicationHarvest::left()
{
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (m_done)
            return;
        m_left = true;
        m_done = true;
    }
    m_finished.notify_all();
}

void ApplicationHarvest::add(QByteArrayView path)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    m_paths.emplace_back(path.toByteArray());
}

void ApplicationHarvest::addAll(const QList<QUrl> &applications)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    for (const QUrl &url : applications)
        m_paths.push_back(FileName::encode(url.toLocalFile()));
}

void ApplicationHarvest::finish()
{
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (m_done)
            return;
        m_done = true;
    }
    m_finished.notify_all();
}

std::optional<QList<QUrl>> ApplicationHarvest::wait()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_finished.wait(lock, [this] { return m_done; });
    if (!m_left)
        return std::nullopt;
    std::sort(m_paths.begin(), m_paths.end(), &searchOrder);
    QList<QUrl> applications;
    applications.reserve(qsizetype(m_paths.size()));
    for (const QByteArray &path : m_paths)
        applications.append(QUrl::fromLocalFile(FileName::decode(path)));
    return applications;
}

bool ApplicationHarvest::searchOrder(const QByteArray &a, const QByteArray &b)
{
    const auto rank = [](char c) { return c == '/' ? 0 : int(static_cast<unsigned char>(c)) + 1; };
    return std::lexicographical_compare(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                                        [&](char x, char y) { return rank(x) < rank(y); });
}
