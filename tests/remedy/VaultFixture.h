#pragma once

#include "platform/FileName.h"
#include "platform/ItemRemover.h"
#include "remedy/QuarantineVault.h"
#include "platform/TreeHash.h"
#include "support/MacVolumeBuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// A volume and a quarantine vault for the vault's tests, both in temporary
// folders, either on the temporary folder's file system (a move is a rename)
// or each on its own tmpfs mount (a move is a copy; the tests that need it
// are skipped, with a message, where mounting is refused).
class VaultFixture
{
public:
    // vaultBytes: the size of the vault's tmpfs when separate (0: none).
    explicit VaultFixture(bool separateFileSystems = false, qint64 vaultBytes = 64 << 20)
    {
        if (separateFileSystems) {
            m_mounted = mountTmpfs(m_volumeDir.path(), 64 << 20) && mountTmpfs(m_stateDir.path(), vaultBytes);
            if (!m_mounted)
                return;
        }
        QDir().mkpath(m_volumeDir.path() + QStringLiteral("/Users/tester"));
        m_volume = std::make_unique<Volume>(m_volumeDir.path(), QStringLiteral("tester"));
        m_mac = std::make_unique<MacVolumeBuilder>(*m_volume);
        m_vault = std::make_unique<QuarantineVault>(vaultFolder());
        m_remover = std::make_unique<ItemRemover>(m_volumeDir.path());
    }

    ~VaultFixture()
    {
        m_vault.reset();
        for (const QString &mount : std::as_const(m_mounts))
            ::umount2(FileName::encode(mount).constData(), MNT_DETACH);
    }

    // Whether the separate file systems could be mounted.
    bool mounted() const { return m_mounted; }
    QString vaultFolder() const { return m_stateDir.path() + QStringLiteral("/Quarantine"); }
    QString root() const { return m_volumeDir.path(); }
    MacVolumeBuilder &mac() { return *m_mac; }
    QuarantineVault &vault() { return *m_vault; }
    ItemRemover &remover() { return *m_remover; }

    QuarantineVault::Taken take(const QString &path, const QString &reportId = QStringLiteral("R1"))
    {
        return m_vault->take(*m_remover, path, std::nullopt, {reportId, QStringLiteral("Genieo"), QStringLiteral("Adware"), {}});
    }

    // An application bundle with internal links (relative and absolute), odd
    // modes, an extended attribute and an old modification time.
    QString bundle(const QString &volumePath)
    {
        const QString app = m_mac->app(volumePath, QStringLiteral("com.example.adware"));
        m_mac->file(volumePath + QStringLiteral("/Contents/Frameworks/Kit.framework/Versions/A/Kit"), "kit-binary");
        m_mac->symlink(volumePath + QStringLiteral("/Contents/Frameworks/Kit.framework/Versions/Current"), QStringLiteral("A"));
        m_mac->symlink(volumePath + QStringLiteral("/Contents/Frameworks/Kit.framework/Kit"), QStringLiteral("Versions/Current/Kit"));
        m_mac->symlink(volumePath + QStringLiteral("/Contents/Resources/absolute"), QStringLiteral("/Library/Nowhere"));
        const QString secret = m_mac->file(volumePath + QStringLiteral("/Contents/Resources/secret.db"), QByteArray(70000, 's'));
        ::chmod(FileName::encode(secret).constData(), 0600);
        ::chmod(FileName::encode(app + QStringLiteral("/Contents/Resources")).constData(), 0750);
        ::setxattr(FileName::encode(secret).constData(), "user.com.apple.quarantine", "0081;abc", 8, 0);
        const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ::utimensat(AT_FDCWD, FileName::encode(secret).constData(), old, AT_SYMLINK_NOFOLLOW);
        return app;
    }

    static QByteArray hashOf(const QString &path) { return TreeHash::ofPath(path).hash; }
    static bool exists(const QString &path)
    {
        struct stat info;
        return ::lstat(FileName::encode(path).constData(), &info) == 0;
    }

private:
    bool mountTmpfs(const QString &where, qint64 bytes)
    {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (::mount("tmpfs", FileName::encode(where).constData(), "tmpfs", 0, options.constData()) != 0)
            return false;
        m_mounts.append(where);
        return true;
    }

    QTemporaryDir m_volumeDir;
    QTemporaryDir m_stateDir;
    QStringList m_mounts;
    bool m_mounted = false;
    std::unique_ptr<Volume> m_volume;
    std::unique_ptr<MacVolumeBuilder> m_mac;
    std::unique_ptr<QuarantineVault> m_vault;
    std::unique_ptr<ItemRemover> m_remover;
};

#define SKIP_UNLESS_MOUNTED(fixture)                                                                     \
    if (!(fixture).mounted())                                                                            \
    GTEST_SKIP() << "tmpfs could not be mounted here (needs CAP_SYS_ADMIN); the copy path is not tested"
