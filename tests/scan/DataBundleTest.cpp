#include "scan/BundleSignature.h"
#include "scan/DataBundle.h"
#include "scan/DetectionData.h"
#include "scan/FamilyCatalogue.h"
#include "scan/HijackerDomains.h"
#include "support/TestBundles.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

QString refusal(const QByteArray &bytes)
{
    QString error;
    const std::optional<DataBundle> bundle = DataBundle::parse(bytes, &error);
    EXPECT_FALSE(bundle.has_value());
    return error;
}

} // namespace

TEST(DataBundle, BuiltInCarriesEveryListAndAVersion)
{
    const DataBundle &builtIn = DataBundle::builtIn();
    EXPECT_EQ(builtIn.formatVersion(), DataBundle::kFormatVersion);
    EXPECT_FALSE(builtIn.version().isNull());
    EXPECT_TRUE(builtIn.runsOn(QStringLiteral(SWEEPLING_VERSION)));
    for (const QString &name : DataBundle::sectionNames())
        EXPECT_GT(builtIn.entryCount(name), 0) << qPrintable(name);
    // The shipped lists load without a single error, so the built-in copy
    // passes the same check a download does.
    QString error;
    EXPECT_TRUE(DataBundle::parse(TestBundles::bundleBytes(builtIn.dataVersion()), &error)) << qPrintable(error);
    // With no state folder named, the scan uses the built-in data.
    EXPECT_EQ(&DetectionData::inUse(), &builtIn);
    EXPECT_EQ(FamilyCatalogue::builtIn().detectors().size(), builtIn.entryCount(QStringLiteral("families")));
    EXPECT_EQ(HijackerDomains::builtIn().entries().size(), builtIn.entryCount(QStringLiteral("hijackerDomains")));
}

TEST(DataBundle, RefusesMalformedPartialAndForeignBundles)
{
    EXPECT_TRUE(refusal("").contains(QStringLiteral("not a JSON object")));
    EXPECT_TRUE(refusal("[1, 2]").contains(QStringLiteral("not a JSON object")));
    const QByteArray good = TestBundles::bundleBytes(QStringLiteral("2099.1.1.1"));
    EXPECT_TRUE(refusal(good.left(good.size() / 2)).contains(QStringLiteral("not a JSON object")));

    QJsonObject root = QJsonDocument::fromJson(good).object();
    QJsonObject other = root;
    other.insert(QStringLiteral("format"), 2);
    EXPECT_TRUE(refusal(QJsonDocument(other).toJson()).contains(QStringLiteral("format 2")));
    for (const QString &version : {QStringLiteral("1.2"), QStringLiteral("2026.12.13"), QStringLiteral("soon"),
                                   QStringLiteral("2026.12.13.1.5")}) {
        other = root;
        other.insert(QStringLiteral("dataVersion"), version);
        EXPECT_TRUE(refusal(QJsonDocument(other).toJson()).contains(QStringLiteral("data version"))) << qPrintable(version);
    }
    other = root;
    other.insert(QStringLiteral("minimumProgramVersion"), QStringLiteral("next"));
    EXPECT_TRUE(refusal(QJsonDocument(other).toJson()).contains(QStringLiteral("minimum program version")));

    // A bundle without one of its lists, or with one emptied.
    QJsonObject lists = root.value(QStringLiteral("lists")).toObject();
    lists.remove(QStringLiteral("persistence"));
    other = root;
    other.insert(QStringLiteral("lists"), lists);
    EXPECT_EQ(refusal(QJsonDocument(other).toJson()), QStringLiteral("the persistence list is missing"));
    const QByteArray emptied = TestBundles::bundleBytes(QStringLiteral("2099.1.1.1"), QStringLiteral("0.1.0"),
                                                        {{QStringLiteral("hijackerDomains"), "{\"domains\": []}"}});
    EXPECT_EQ(refusal(emptied), QStringLiteral("the hijackerDomains list is empty"));
}

TEST(DataBundle, RefusesAListWithOneFaultyEntry)
{
    // What the built-in loaders forgive (leaving the entry out) a bundle from
    // elsewhere may not do: it is refused whole.
    QJsonObject domains = QJsonDocument::fromJson(DataBundle::builtIn().section(QStringLiteral("hijackerDomains"))).object();
    QJsonArray entries = domains.value(QStringLiteral("domains")).toArray();
    entries.append(QJsonObject{{"domain", "unsourced.example"}, {"name", "No source"}});
    domains.insert(QStringLiteral("domains"), entries);
    EXPECT_TRUE(refusal(TestBundles::bundleBytes(QStringLiteral("2099.1.1.1"), QStringLiteral("0.1.0"),
                                                 {{QStringLiteral("hijackerDomains"), QJsonDocument(domains).toJson()}}))
                    .contains(QStringLiteral("hijackerDomains list is faulty")));

    const QByteArray badRule = R"({"rules": [{"id": "x", "reason": "r", "source": "s", "all": ["noSuchSignal"]}]})";
    EXPECT_TRUE(refusal(TestBundles::bundleBytes(QStringLiteral("2099.1.1.1"), QStringLiteral("0.1.0"),
                                                 {{QStringLiteral("persistence"), badRule}}))
                    .contains(QStringLiteral("persistence list is faulty")));
}

TEST(DataBundle, RefusesAnOversizedBundleBeforeParsing)
{
    const QByteArray huge(DataBundle::kMaxBytes + 1, ' ');
    EXPECT_TRUE(refusal(huge).contains(QStringLiteral("more than the")));
}

TEST(DataBundle, ComparesDataVersionsAsNumbers)
{
    EXPECT_LT(DataBundle::parseDataVersion(QStringLiteral("2026.9.30.1")),
              DataBundle::parseDataVersion(QStringLiteral("2026.12.1.1")));
    EXPECT_LT(DataBundle::parseDataVersion(QStringLiteral("2026.12.13.2")),
              DataBundle::parseDataVersion(QStringLiteral("2026.12.13.10")));
    EXPECT_TRUE(DataBundle::parseDataVersion(QStringLiteral("2026.12.13.x")).isNull());
}

TEST(BundleSignature, AcceptsOnlyTheExactBytesOfATrustedKey)
{
    const BundleSignature::KeyPair key = BundleSignature::generateKeyPair();
    const BundleSignature::KeyPair other = BundleSignature::generateKeyPair();
    const QByteArray bytes = "detection data";
    const QByteArray signature = BundleSignature::sign(bytes, key.secretKey);
    EXPECT_TRUE(BundleSignature::verify(bytes, signature, key.publicKey));
    EXPECT_TRUE(BundleSignature::verify(bytes, signature + "\n", key.publicKey));
    EXPECT_FALSE(BundleSignature::verify(bytes, signature, other.publicKey));
    QByteArray tampered = bytes;
    tampered[3] = char(tampered[3] ^ 1);
    EXPECT_FALSE(BundleSignature::verify(tampered, signature, key.publicKey));
    EXPECT_FALSE(BundleSignature::verify(bytes, "not base64 !", key.publicKey));
    EXPECT_FALSE(BundleSignature::verify(bytes, signature.left(20), key.publicKey));
    EXPECT_TRUE(BundleSignature::sign(bytes, key.publicKey).isEmpty());

    // Only the release key is trusted until a test adds its own.
    BundleSignature::forgetTestKeys();
    EXPECT_EQ(BundleSignature::trustedKeys().size(), 1);
    EXPECT_FALSE(BundleSignature::verifyTrusted(bytes, signature));
    BundleSignature::trustKeyForTesting(key.publicKey);
    EXPECT_TRUE(BundleSignature::verifyTrusted(bytes, signature));
    BundleSignature::forgetTestKeys();
    BundleSignature::trustKeyForTesting(TestBundles::testKey().publicKey);
}
