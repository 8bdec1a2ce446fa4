#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Ed25519 detached signatures of detection data bundles (libsodium's
// crypto_sign_detached). A signature travels as one line of base64 text (the
// ".sig" file beside a bundle); keys are base64 too. A bundle is trusted only
// when a key in trustedKeys() signed its exact bytes: the release key compiled
// into the program, plus keys a test adds through trustKeyForTesting() in its
// own process. The private key of a release never enters the repository; the
// maintainers' tool (sweepling-data) holds it in a file of their own.
class BundleSignature
{
public:
    struct KeyPair
    {
        QByteArray publicKey; // base64 of the 32-byte public key
        QByteArray secretKey; // base64 of the 64-byte secret key
    };

    // A new key pair (maintainers' tool and tests).
    static KeyPair generateKeyPair();
    // The base64 signature line of bytes under secretKey (base64); empty when
    // the key is not a secret key.
    static QByteArray sign(const QByteArray &bytes, const QByteArray &secretKey);
    // True when signature (base64, surrounding white space ignored) is a valid
    // signature of bytes by publicKey (base64).
    static bool verify(const QByteArray &bytes, const QByteArray &signature, const QByteArray &publicKey);
    // True when one of trustedKeys() signed bytes.
    static bool verifyTrusted(const QByteArray &bytes, const QByteArray &signature);

    // The release key compiled in and any test keys of this process.
    static QList<QByteArray> trustedKeys();
    // A test-only seam: trusts publicKey (base64) in this process as well.
    static void trustKeyForTesting(const QByteArray &publicKey);
    // Forgets the keys added for testing.
    static void forgetTestKeys();
};
