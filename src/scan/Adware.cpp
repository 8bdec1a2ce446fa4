#include "scan/Adware.h"

#include "platform/AnchoredPath.h"
#include "platform/BoundedFile.h"
#include "platform/FileName.h"
#include "scan/BrowserSettings.h"

AdwarePtr Adware::AdwareWithName(const QString &name, bool, const QString &infections, qint64 size,
                                 const QUrl &url, const QString &risk)
{
    auto adware = std::make_shared<Adware>();
    adware->m_name = name;
    adware->m_infections = infections;
    adware->m_size = size;
    adware->m_url = url;
    adware->m_risk = risk;
    adware->recheckPresence();
    adware->m_isNoAction = false;
    return adware;
}

bool Adware::fileExistsAtPath(const QString &path, const QString &volumeRoot)
{
    if (path.isEmpty())
        return false;
    return AnchoredPath::exists(volumeRoot.isEmpty() ? QStringLiteral("/") : volumeRoot, path);
}

bool Adware::isPresent(const QString &volumeRoot) const
{
    if (!fileExistsAtPath(path(), volumeRoot))
        return false;
    // A browser setting finding is there while its file still holds the
    // value seen: once reset (or changed by the user) it is gone, though the
    // file stays. Other one-line or one-key findings (a crontab line, a login
    // hook, a policy) are there while their file is.
    if (m_details.settingKey.isEmpty() || !BrowserSettings::takesFile(path()))
        return true;
    const auto bytes = BoundedFile::read(path(), BrowserSettings::kFileBytes);
    const auto settings = bytes ? BrowserSettings::readBytes(*bytes, path()) : QList<BrowserSetting>();
    return std::any_of(settings.cbegin(), settings.cend(), [this](const BrowserSetting &setting) {
        return setting.key == m_details.settingKey && setting.value == m_details.settingValue;
    });
}

void Adware::recheckPresence(const QString &volumeRoot)
{
    m_isAvail = isPresent(volumeRoot);
    m_isChecked = m_isAvail;
    m_redGreen = m_isAvail ? NamedColour::black() : NamedColour::grey();
}
