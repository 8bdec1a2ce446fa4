#pragma once

#include "scan/BundleSignature.h"
#include "scan/DataBundle.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

// Detection data bundles made at test time: the built-in lists under a
// header of the test's choosing, signed with a key pair made for the test
// (trusted in the test's process through BundleSignature's test seam, and in
// a child process through the environment of the test-key CLI).
namespace TestBundles {

struct Signed
{
    QByteArray bundle;
    QByteArray signature;
};

inline const BundleSignature::KeyPair &testKey()
{
    static const BundleSignature::KeyPair pair = [] {
        BundleSignature::KeyPair made = BundleSignature::generateKeyPair();
        BundleSignature::trustKeyForTesting(made.publicKey);
        return made;
    }();
    return pair;
}

// The built-in lists with sections replaced by replaced (raw JSON bytes).
inline QByteArray bundleBytes(const QString &version, const QString &minimumProgram = QStringLiteral("0.1.0"),
                              const QHash<QString, QByteArray> &replaced = {})
{
    QHash<QString, QByteArray> lists;
    for (const QString &name : DataBundle::sectionNames())
        lists.insert(name, replaced.value(name, DataBundle::builtIn().section(name)));
    const QJsonObject header{{"format", DataBundle::kFormatVersion},
                             {"dataVersion", version},
                             {"minimumProgramVersion", minimumProgram}};
    QString error;
    return DataBundle::assemble(header, lists, &error);
}

inline Signed signedBundle(const QByteArray &bundle, const QByteArray &secretKey = testKey().secretKey)
{
    return {bundle, BundleSignature::sign(bundle, secretKey)};
}

inline Signed signedVersion(const QString &version)
{
    return signedBundle(bundleBytes(version));
}

// Writes a bundle and its ".sig" beside it; answers the bundle's path.
inline QString writeFiles(const QString &folder, const QString &name, const Signed &bundle)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bundle.bundle);
    QFile signature(path + QStringLiteral(".sig"));
    if (signature.open(QIODevice::WriteOnly | QIODevice::Truncate))
        signature.write(bundle.signature + '\n');
    return path;
}

} // namespace TestBundles
