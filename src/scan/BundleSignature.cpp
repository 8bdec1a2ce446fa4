#include "scan/BundleSignature.h"

#include <QMutex>
#include <QMutexLocker>
#include <optional>
#include <sodium.h>

namespace {

// The public half of the release key of Sweepling's detection data.
constexpr char kReleaseKey[] = "dlg7ggB6y6XXiwIUstwRDWQQsUtwp7vn1Euwdg9Ncuc=";

QMutex s_keysMutex;
QList<QByteArray> s_testKeys;

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<QByteArray> decoded(const QByteArray &base64, qsizetype size)
{
    const auto result = QByteArray::fromBase64Encoding(base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result || result.decoded.size() != size)
        return std::nullopt;
    return result.decoded;
}

} // namespace

BundleSignature::KeyPair BundleSignature::generateKeyPair()
{
    if (!sodiumReady())
        return {};
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    KeyPair pair{QByteArray(reinterpret_cast<const char *>(publicKey), sizeof publicKey).toBase64(),
                 QByteArray(reinterpret_cast<const char *>(secretKey), sizeof secretKey).toBase64()};
    sodium_memzero(secretKey, sizeof secretKey);
    return pair;
}

QByteArray BundleSignature::sign(const QByteArray &bytes, const QByteArray &secretKey)
{
    const std::optional<QByteArray> key = decoded(secretKey, crypto_sign_SECRETKEYBYTES);
    if (!sodiumReady() || !key)
        return {};
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(bytes.constData()),
                         quint64(bytes.size()), reinterpret_cast<const unsigned char *>(key->constData()));
    return QByteArray(reinterpret_cast<const char *>(signature), sizeof signature).toBase64();
}

bool BundleSignature::verify(const QByteArray &bytes, const QByteArray &signature, const QByteArray &publicKey)
{
    const std::optional<QByteArray> key = decoded(publicKey, crypto_sign_PUBLICKEYBYTES);
    const std::optional<QByteArray> raw = decoded(signature, crypto_sign_BYTES);
    if (!sodiumReady() || !key || !raw)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(raw->constData()),
                                       reinterpret_cast<const unsigned char *>(bytes.constData()),
                                       quint64(bytes.size()),
                                       reinterpret_cast<const unsigned char *>(key->constData()))
        == 0;
}

bool BundleSignature::verifyTrusted(const QByteArray &bytes, const QByteArray &signature)
{
    for (const QByteArray &key : trustedKeys()) {
        if (verify(bytes, signature, key))
            return true;
    }
    return false;
}

QList<QByteArray> BundleSignature::trustedKeys()
{
    QMutexLocker locker(&s_keysMutex);
    return QList<QByteArray>{QByteArray(kReleaseKey)} + s_testKeys;
}

void BundleSignature::trustKeyForTesting(const QByteArray &publicKey)
{
    QMutexLocker locker(&s_keysMutex);
    s_testKeys.append(publicKey.trimmed());
}

void BundleSignature::forgetTestKeys()
{
    QMutexLocker locker(&s_keysMutex);
    s_testKeys.clear();
}
