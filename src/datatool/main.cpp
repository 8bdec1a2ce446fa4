// sweepling-data: the maintainers' tool for detection data bundles. Built,
// never installed or packaged.
//
//   sweepling-data keygen PUBLIC_FILE SECRET_FILE
//   sweepling-data pack CATALOGUE_DIR --data-version V [--minimum-program V] OUT
//   sweepling-data sign --key SECRET_FILE BUNDLE          (writes BUNDLE.sig)
//   sweepling-data verify --key PUBLIC_FILE BUNDLE        (reads BUNDLE.sig)
//   sweepling-data manifest BUNDLE OUT                    (the update manifest)
//
// The secret key stays with the maintainer (never in the repository); see
// docs/detection-data.md for the release steps.

#include "scan/BundleSignature.h"
#include "scan/DataBundle.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

// The list file of each section in a catalogue folder.
const QHash<QString, QString> kListFiles = {
    {QStringLiteral("families"), QStringLiteral("families.json")},
    {QStringLiteral("signatures"), QStringLiteral("signatures.json")},
    {QStringLiteral("persistence"), QStringLiteral("persistence.json")},
    {QStringLiteral("browsers"), QStringLiteral("browsers.json")},
    {QStringLiteral("unwantedExtensions"), QStringLiteral("unwanted-extensions.json")},
    {QStringLiteral("hijackerDomains"), QStringLiteral("hijacker-domains.json")},
};

int fail(const QString &message)
{
    std::fprintf(stderr, "sweepling-data: %s\n", qPrintable(message));
    return 2;
}

std::optional<QByteArray> readFile(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly) || file.size() > DataBundle::kMaxBytes)
        return std::nullopt;
    return file.readAll();
}

bool writeFile(const QString &name, const QByteArray &bytes, QFileDevice::Permissions permissions = {})
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    return permissions == QFileDevice::Permissions() || file.setPermissions(permissions);
}

int keygen(const QStringList &args)
{
    if (args.size() != 2)
        return fail(QStringLiteral("usage: keygen PUBLIC_FILE SECRET_FILE"));
    const BundleSignature::KeyPair pair = BundleSignature::generateKeyPair();
    if (pair.publicKey.isEmpty() || !writeFile(args.at(1), pair.secretKey + '\n', QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || !writeFile(args.at(0), pair.publicKey + '\n'))
        return fail(QStringLiteral("the key files cannot be written"));
    std::printf("Public key: %s\n", pair.publicKey.constData());
    return 0;
}

int pack(const QStringList &args, const QString &version, const QString &minimumProgram)
{
    if (args.size() != 2 || version.isEmpty())
        return fail(QStringLiteral("usage: pack CATALOGUE_DIR --data-version V [--minimum-program V] OUT"));
    QHash<QString, QByteArray> lists;
    for (auto it = kListFiles.begin(); it != kListFiles.end(); ++it)
        lists.insert(it.key(), readFile(args.at(0) + QLatin1Char('/') + it.value()).value_or(QByteArray()));
    const QJsonObject header{{"format", DataBundle::kFormatVersion},
                             {"dataVersion", version},
                             {"minimumProgramVersion", minimumProgram}};
    QString error;
    const QByteArray bundle = DataBundle::assemble(header, lists, &error);
    if (bundle.isEmpty())
        return fail(error);
    if (!DataBundle::parse(bundle, &error))
        return fail(QStringLiteral("the bundle would be refused: %1").arg(error));
    if (!writeFile(args.at(1), bundle))
        return fail(QStringLiteral("%1 cannot be written").arg(args.at(1)));
    return 0;
}

int signOrVerify(bool sign, const QStringList &args, const QString &keyFile)
{
    if (args.size() != 1 || keyFile.isEmpty())
        return fail(QStringLiteral("usage: sign|verify --key KEY_FILE BUNDLE"));
    const std::optional<QByteArray> key = readFile(keyFile);
    const std::optional<QByteArray> bundle = readFile(args.at(0));
    if (!key || !bundle)
        return fail(QStringLiteral("the key or the bundle cannot be read"));
    QString error;
    if (!DataBundle::parse(*bundle, &error))
        return fail(QStringLiteral("the bundle would be refused: %1").arg(error));
    const QString signatureFile = args.at(0) + QStringLiteral(".sig");
    if (sign) {
        const QByteArray signature = BundleSignature::sign(*bundle, key->trimmed());
        if (signature.isEmpty())
            return fail(QStringLiteral("%1 is not a secret key").arg(keyFile));
        return writeFile(signatureFile, signature + '\n') ? 0 : fail(QStringLiteral("%1 cannot be written").arg(signatureFile));
    }
    const std::optional<QByteArray> signature = readFile(signatureFile);
    if (!signature || !BundleSignature::verify(*bundle, *signature, key->trimmed()))
        return fail(QStringLiteral("the signature does not match"));
    std::printf("Good signature\n");
    return 0;
}

int manifest(const QStringList &args)
{
    if (args.size() != 2)
        return fail(QStringLiteral("usage: manifest BUNDLE OUT"));
    const std::optional<QByteArray> bundle = readFile(args.at(0));
    QString error;
    const std::optional<DataBundle> parsed = bundle ? DataBundle::parse(*bundle, &error) : std::nullopt;
    if (!parsed)
        return fail(QStringLiteral("the bundle would be refused: %1").arg(error));
    const QString name = QFileInfo(args.at(0)).fileName();
    const QJsonObject object{{"dataVersion", parsed->dataVersion()},
                             {"bundle", name},
                             {"signature", name + QStringLiteral(".sig")},
                             {"size", qint64(bundle->size())}};
    return writeFile(args.at(1), QJsonDocument(object).toJson()) ? 0 : fail(QStringLiteral("%1 cannot be written").arg(args.at(1)));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("key"), QStringLiteral("Key file."), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("data-version"), QStringLiteral("Data version."), QStringLiteral("V")});
    parser.addOption({QStringLiteral("minimum-program"), QStringLiteral("Oldest program version."), QStringLiteral("V"),
                      QStringLiteral(SWEEPLING_VERSION)});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("keygen | pack | sign | verify | manifest"));
    if (!parser.parse(app.arguments()))
        return fail(parser.errorText());
    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    const QStringList rest = args.mid(1);
    if (command == QLatin1String("keygen"))
        return keygen(rest);
    if (command == QLatin1String("pack"))
        return pack(rest, parser.value(QStringLiteral("data-version")), parser.value(QStringLiteral("minimum-program")));
    if (command == QLatin1String("sign") || command == QLatin1String("verify"))
        return signOrVerify(command == QLatin1String("sign"), rest, parser.value(QStringLiteral("key")));
    if (command == QLatin1String("manifest"))
        return manifest(rest);
    return fail(QStringLiteral("usage: sweepling-data keygen | pack | sign | verify | manifest (see the source's head)"));
}
