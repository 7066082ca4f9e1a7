// The software token through the token interface, as the workbench loads it: its SM3 digests
// with the signer's Z value against the published example, its signatures checked by OpenSSL's
// own command line, the PIN counter that locks the application and stays locked, the name lists,
// and the standard's error codes for damaged folders and wrong arguments, with every handle
// closed again.

#include "corviscommon/productpath.h"
#include "login/skflibrary.h"
#include "support/testprefix.h"
#include "support/tokentool.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstring>

namespace {

const QString kPin = QStringLiteral("246810");

// The signature example of the SM2 standard on the recommended curve.
const char kVectorX[] = "09F9DF311E5421A150DD7D161E4BC5C672179FAD1833FC076BB08FF356F35020";
const char kVectorY[] = "CCEA490CE26775A52DC6EA718CC1AA600AED05FBF35E084A6632F6072DA9AD13";
const char kVectorId[] = "1234567812345678";
const char kVectorMessage[] = "message digest";
const char kVectorE[] = "F0B43E94BA45ACCAACE692ED534382EB17E6AB5A19CE7B31F4486FDFC0D28640";
const char kVectorR[] = "F5A03B0648D2C4630EEAC513E1BB81A15944DA3827D5B74143AC7EACEEE720B3";
const char kVectorS[] = "B1B6AA29DF212FD8763182BC0D421CA1BB9038FD1F7F42D4840B69C485BBC1AA";

void putRight(BYTE* field, const char* hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    std::memcpy(field + 64 - bytes.size(), bytes.constData(), static_cast<size_t>(bytes.size()));
}

ECCPUBLICKEYBLOB vectorKey()
{
    ECCPUBLICKEYBLOB blob;
    std::memset(&blob, 0, sizeof blob);
    blob.BitLen = 256;
    putRight(blob.XCoordinate, kVectorX);
    putRight(blob.YCoordinate, kVectorY);
    return blob;
}

QByteArray derSignature(const ECCSIGNATUREBLOB& signature)
{
    ECDSA_SIG* sig = ECDSA_SIG_new();
    ECDSA_SIG_set0(sig, BN_bin2bn(signature.r + 32, 32, nullptr), BN_bin2bn(signature.s + 32, 32, nullptr));
    unsigned char* der = nullptr;
    const int length = i2d_ECDSA_SIG(sig, &der);
    ECDSA_SIG_free(sig);
    const QByteArray out(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return out;
}

enum Case {
    CertMissing,
    CertNotDer,
    CertForEncryption,
    CertBufferSmall,
    KeyDamaged,
    KeyMissing,
    KeyNotSm2,
    SignWithoutPin,
    SignShortDigest,
    VerifyLongDigest,
    VerifyBitLength,
    VerifyOffCurve,
    DigestOtherAlgorithm,
    DigestBufferSmall,
    DigestTwice,
    StaleHandle,
    ForeignHandle,
    UnpluggedWhileOpen,
    ConnectUnknown,
    ConnectPathName,
    PinRecordDamaged,
    AdminPin,
    ApplicationMissing,
    ListBufferSmall,
};

}  // namespace

class TestSkfToken : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void folderFollowsPrefix();
    void zValueVector();
    void knownSignatureVerifies();
    void openSslVerifiesSignatures_data();
    void openSslVerifiesSignatures();
    void pinLockKeptAcrossReload();
    void nameLists();
    void errorCodes_data();
    void errorCodes();

private:
    std::unique_ptr<TestPrefix> prefix_;
    std::unique_ptr<SkfLibrary> token_;
};

void TestSkfToken::initTestCase()
{
    token_ = std::make_unique<SkfLibrary>();
    QVERIFY2(token_->load(SkfLibrary::bundledPath()), qPrintable(token_->errorString()));
}

void TestSkfToken::init()
{
    prefix_ = std::make_unique<TestPrefix>();
    QVERIFY(prefix_->isValid());
}

void TestSkfToken::cleanup()
{
    QCOMPARE(token_->openHandleCount(), 0);
    prefix_.reset();
}

void TestSkfToken::folderFollowsPrefix()
{
    QVERIFY(TokenTool::makeKey("key1", kPin, {"a"}));
    QVERIFY(QFileInfo(corvis::installPathQ("token/key1/CORVIS/a/cert.der")).isFile());
    QVERIFY(QFileInfo(corvis::installPathQ("token/key1/CORVIS/a/key.pem")).isFile());
    QVERIFY(QFileInfo(corvis::installPathQ("token/key1/CORVIS/pin")).isFile());
    QVERIFY(QFileInfo(prefix_->root() + "/sim/ca/ca.pem").isFile());
    // The tool refuses to work without a prefix: the keys would land in the real install root.
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("CORVISBENCH_PREFIX"));
    tool.setProcessEnvironment(env);
    tool.start(TokenTool::program(), {"list"});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 1);
}

void TestSkfToken::zValueVector()
{
    QVERIFY(TokenTool::makeKey("key1", kPin, {}));
    const auto& skf = token_->fn();
    DEVHANDLE dev = nullptr;
    char name[] = "key1";
    QCOMPARE(skf.ConnectDev(name, &dev), ULONG(SAR_OK));

    ECCPUBLICKEYBLOB key = vectorKey();
    struct Row {
        const char* id;
        ULONG length;
    };
    // The identifier given, and none (GM/T 0009's default identifier, which the example uses).
    for (const Row& row : {Row{kVectorId, 16}, Row{nullptr, 0}}) {
        HANDLE hash = nullptr;
        QCOMPARE(skf.DigestInit(dev, SGD_SM3, &key, reinterpret_cast<unsigned char*>(const_cast<char*>(row.id)),
                                row.length, &hash),
                 ULONG(SAR_OK));
        BYTE message[sizeof kVectorMessage];
        std::memcpy(message, kVectorMessage, sizeof message);
        BYTE digest[32];
        ULONG length = sizeof digest;
        QCOMPARE(skf.Digest(hash, message, sizeof message - 1, digest, &length), ULONG(SAR_OK));
        QCOMPARE(length, ULONG(32));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(digest), 32).toHex().toUpper(), QByteArray(kVectorE));
        QCOMPARE(skf.CloseHandle(hash), ULONG(SAR_OK));
    }

    // Without a public key: plain SM3.
    HANDLE hash = nullptr;
    QCOMPARE(skf.DigestInit(dev, SGD_SM3, nullptr, nullptr, 0, &hash), ULONG(SAR_OK));
    BYTE abc[] = {'a', 'b', 'c'};
    BYTE digest[32];
    ULONG length = sizeof digest;
    QCOMPARE(skf.Digest(hash, abc, 3, digest, &length), ULONG(SAR_OK));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(digest), 32).toHex(),
             QByteArray("66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0"));
    QCOMPARE(skf.CloseHandle(hash), ULONG(SAR_OK));
    QCOMPARE(skf.DisConnectDev(dev), ULONG(SAR_OK));
}

void TestSkfToken::knownSignatureVerifies()
{
    QVERIFY(TokenTool::makeKey("key1", kPin, {}));
    const auto& skf = token_->fn();
    DEVHANDLE dev = nullptr;
    char name[] = "key1";
    QCOMPARE(skf.ConnectDev(name, &dev), ULONG(SAR_OK));
    ECCPUBLICKEYBLOB key = vectorKey();
    ECCSIGNATUREBLOB signature;
    std::memset(&signature, 0, sizeof signature);
    putRight(signature.r, kVectorR);
    putRight(signature.s, kVectorS);
    QByteArray e = QByteArray::fromHex(kVectorE);
    QCOMPARE(skf.ECCVerify(dev, &key, reinterpret_cast<BYTE*>(e.data()), 32, &signature), ULONG(SAR_OK));
    e[31] = static_cast<char>(e[31] ^ 1);
    QCOMPARE(skf.ECCVerify(dev, &key, reinterpret_cast<BYTE*>(e.data()), 32, &signature), ULONG(SAR_FAIL));
    QCOMPARE(skf.DisConnectDev(dev), ULONG(SAR_OK));
}

void TestSkfToken::openSslVerifiesSignatures_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("challenge and salt") << QByteArray("7f3a9c0e5b2d4f6a1c8e0b3d5f7a9c1e0a1b2c3d4e5f6a7b");
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("utf-8") << QByteArray("挑战码与盐");
    QTest::newRow("long") << QByteArray(5000, 'z');
}

void TestSkfToken::openSslVerifiesSignatures()
{
    QFETCH(QByteArray, message);
    QVERIFY(TokenTool::makeKey("key1", kPin, {"zhangsan"}));
    QString publicPem;
    QCOMPARE(TokenTool::run({"pubkey", "key1", "zhangsan"}, &publicPem), 0);

    const auto& skf = token_->fn();
    DEVHANDLE dev = nullptr;
    HAPPLICATION app = nullptr;
    HCONTAINER container = nullptr;
    char device[] = "key1", application[] = "CORVIS", containerName[] = "zhangsan";
    QByteArray pin = kPin.toUtf8();
    ULONG retries = 0;
    QCOMPARE(skf.ConnectDev(device, &dev), ULONG(SAR_OK));
    QCOMPARE(skf.OpenApplication(dev, application, &app), ULONG(SAR_OK));
    QCOMPARE(skf.OpenContainer(app, containerName, &container), ULONG(SAR_OK));
    QCOMPARE(skf.VerifyPIN(app, USER_TYPE, pin.data(), &retries), ULONG(SAR_OK));
    ECCPUBLICKEYBLOB key;
    ULONG length = sizeof key;
    QCOMPARE(skf.ExportPublicKey(container, TRUE, reinterpret_cast<BYTE*>(&key), &length), ULONG(SAR_OK));
    QCOMPARE(length, ULONG(132));
    HANDLE hash = nullptr;
    unsigned char id[] = {'f', 'e', 'i', 't', 'i', 'a', 'n'};
    QCOMPARE(skf.DigestInit(dev, SGD_SM3, &key, id, 7, &hash), ULONG(SAR_OK));
    BYTE digest[32];
    length = sizeof digest;
    QCOMPARE(skf.Digest(hash, reinterpret_cast<BYTE*>(message.data()), static_cast<ULONG>(message.size()), digest, &length),
             ULONG(SAR_OK));
    QCOMPARE(skf.CloseHandle(hash), ULONG(SAR_OK));
    ECCSIGNATUREBLOB signature;
    QCOMPARE(skf.ECCSignData(container, digest, 32, &signature), ULONG(SAR_OK));
    QCOMPARE(skf.ECCVerify(dev, &key, digest, 32, &signature), ULONG(SAR_OK));
    QCOMPARE(skf.CloseContainer(container), ULONG(SAR_OK));
    QCOMPARE(skf.CloseApplication(app), ULONG(SAR_OK));
    QCOMPARE(skf.DisConnectDev(dev), ULONG(SAR_OK));

    // OpenSSL's command line, on the message itself with the same identifier.
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("pub.pem"), publicPem.toLatin1()));
    QVERIFY(writeFile(dir.filePath("message"), message));
    QVERIFY(writeFile(dir.filePath("sig.der"), derSignature(signature)));
    QByteArray tampered = message;
    tampered[0] = static_cast<char>(tampered[0] ^ 0x20);
    QVERIFY(writeFile(dir.filePath("tampered"), tampered));
    auto verify = [&](const QString& file, const QString& id) {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"),
                      {"pkeyutl", "-verify", "-rawin", "-digest", "sm3", "-pkeyopt", "distid:" + id, "-pubin", "-inkey",
                       dir.filePath("pub.pem"), "-in", dir.filePath(file), "-sigfile", dir.filePath("sig.der")});
        openssl.waitForFinished(30000);
        const QByteArray out = openssl.readAll();
        return openssl.exitCode() == 0 && out.contains("Signature Verified Successfully");
    };
    QVERIFY(verify("message", "feitian"));
    QVERIFY(!verify("tampered", "feitian"));
    QVERIFY(!verify("message", "1234567812345678"));
}

void TestSkfToken::pinLockKeptAcrossReload()
{
    QVERIFY(TokenTool::makeKey("key1", kPin, {"a"}));
    char device[] = "key1", application[] = "CORVIS";
    QByteArray wrong("999999");
    QByteArray right = kPin.toUtf8();

    auto attempt = [&](SkfLibrary& library, QByteArray& pin, ULONG* retries) {
        const auto& skf = library.fn();
        DEVHANDLE dev = nullptr;
        HAPPLICATION app = nullptr;
        ULONG ret = skf.ConnectDev(device, &dev);
        if (ret == SAR_OK) {
            ret = skf.OpenApplication(dev, application, &app);
        }
        if (ret == SAR_OK) {
            ret = skf.VerifyPIN(app, USER_TYPE, pin.data(), retries);
            skf.CloseApplication(app);
        }
        skf.DisConnectDev(dev);
        return ret;
    };

    ULONG retries = 99;
    // A right PIN between wrong ones gives every try back.
    QCOMPARE(attempt(*token_, wrong, &retries), ULONG(SAR_PIN_INCORRECT));
    QCOMPARE(retries, ULONG(4));
    QCOMPARE(attempt(*token_, right, &retries), ULONG(SAR_OK));
    QCOMPARE(retries, ULONG(5));
    for (ULONG left = 4; left >= 2; --left) {
        QCOMPARE(attempt(*token_, wrong, &retries), ULONG(SAR_PIN_INCORRECT));
        QCOMPARE(retries, left);
    }
    // Another process spends the fourth try on the same record.
    QCOMPARE(TokenTool::run({"change-pin", "key1", "999999", "111111"}), 1);
    {
        SkfLibrary reloaded;
        QVERIFY(reloaded.load(SkfLibrary::bundledPath()));
        QCOMPARE(attempt(reloaded, wrong, &retries), ULONG(SAR_PIN_LOCKED));
        QCOMPARE(retries, ULONG(0));
        QCOMPARE(attempt(reloaded, right, &retries), ULONG(SAR_PIN_LOCKED));
    }
    SkfLibrary again;
    QVERIFY(again.load(SkfLibrary::bundledPath()));
    QCOMPARE(attempt(again, right, &retries), ULONG(SAR_PIN_LOCKED));
    QString listing;
    QCOMPARE(TokenTool::run({"list"}, &listing), 0);
    QVERIFY2(listing.contains("PIN tries 0/5, locked"), qPrintable(listing));

    // Only setting a new PIN opens it again.
    QCOMPARE(TokenTool::run({"set-pin", "key1", kPin}), 0);
    QCOMPARE(attempt(again, right, &retries), ULONG(SAR_OK));
    QCOMPARE(retries, ULONG(5));
}

void TestSkfToken::nameLists()
{
    QVERIFY(TokenTool::makeKey("key-b", kPin, {"c2", "c1"}));
    QVERIFY(TokenTool::makeKey("key-a", kPin, {}));
    QVERIFY(TokenTool::makeKey("key-c", kPin, {}));
    QCOMPARE(TokenTool::run({"unplug", "key-c"}), 0);
    // Entries that are not part of the token.
    QVERIFY(QDir().mkpath(corvis::installPathQ("token/.hidden")));
    QVERIFY(QDir().mkpath(corvis::installPathQ("token/with space")));
    QVERIFY(writeFile(corvis::installPathQ("token/a-file"), "x"));

    const auto& skf = token_->fn();
    auto names = [](const QByteArray& list) {
        QStringList out;
        for (const QByteArray& name : list.split('\0')) {
            if (!name.isEmpty()) {
                out << QString::fromLatin1(name);
            }
        }
        return out;
    };
    auto devices = [&](BOOL present) {
        ULONG size = 0;
        if (skf.EnumDev(present, nullptr, &size) != SAR_OK) {
            return QStringList{"failed"};
        }
        QByteArray list(static_cast<int>(size), '\x7f');
        ULONG small = size - 1;
        if (skf.EnumDev(present, list.data(), &small) != SAR_BUFFER_TOO_SMALL || small != size) {
            return QStringList{"no BUFFER_TOO_SMALL"};
        }
        if (skf.EnumDev(present, list.data(), &size) != SAR_OK || list.size() != static_cast<int>(size) ||
            !list.endsWith(QByteArray(2, '\0'))) {
            return QStringList{"bad list"};
        }
        return names(list);
    };
    QCOMPARE(devices(TRUE), (QStringList{"key-a", "key-b"}));
    QCOMPARE(devices(FALSE), (QStringList{"key-a", "key-b", "key-c"}));

    DEVHANDLE dev = nullptr;
    HAPPLICATION app = nullptr;
    char device[] = "key-b", application[] = "CORVIS";
    QCOMPARE(skf.ConnectDev(device, &dev), ULONG(SAR_OK));
    QCOMPARE(skf.OpenApplication(dev, application, &app), ULONG(SAR_OK));
    QByteArray list(1024, '\0');
    ULONG size = 1024;
    QCOMPARE(skf.EnumContainer(app, list.data(), &size), ULONG(SAR_OK));
    QCOMPARE(size, ULONG(7));  // "c1\0c2\0\0"
    QCOMPARE(names(list.left(static_cast<int>(size))), (QStringList{"c1", "c2"}));
    QCOMPARE(skf.CloseApplication(app), ULONG(SAR_OK));
    QCOMPARE(skf.DisConnectDev(dev), ULONG(SAR_OK));

    // No key at all: the list holds only its end; the token folder being a file is no key either.
    QVERIFY(QDir(corvis::installPathQ("token")).removeRecursively());
    size = 0;
    QCOMPARE(skf.EnumDev(TRUE, nullptr, &size), ULONG(SAR_OK));
    QCOMPARE(size, ULONG(1));
    QVERIFY(writeFile(corvis::installPathQ("token"), "not a folder"));
    QCOMPARE(skf.EnumDev(TRUE, nullptr, &size), ULONG(SAR_OK));
    QCOMPARE(size, ULONG(1));
}

void TestSkfToken::errorCodes_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<ULONG>("expected");

    QTest::newRow("container without certificate") << int(CertMissing) << ULONG(SAR_CERTNOTFOUNTERR);
    QTest::newRow("certificate not DER") << int(CertNotDer) << ULONG(SAR_FILEERR);
    QTest::newRow("encryption certificate") << int(CertForEncryption) << ULONG(SAR_CERTNOTFOUNTERR);
    QTest::newRow("certificate buffer too small") << int(CertBufferSmall) << ULONG(SAR_BUFFER_TOO_SMALL);
    QTest::newRow("key damaged") << int(KeyDamaged) << ULONG(SAR_FILEERR);
    QTest::newRow("key missing") << int(KeyMissing) << ULONG(SAR_KEYNOTFOUNTERR);
    QTest::newRow("key not SM2") << int(KeyNotSm2) << ULONG(SAR_KEYINFOTYPEERR);
    QTest::newRow("sign without PIN") << int(SignWithoutPin) << ULONG(SAR_USER_NOT_LOGGED_IN);
    QTest::newRow("sign 31 bytes") << int(SignShortDigest) << ULONG(SAR_INDATALENERR);
    QTest::newRow("verify 33 bytes") << int(VerifyLongDigest) << ULONG(SAR_INDATALENERR);
    QTest::newRow("verify 255-bit key") << int(VerifyBitLength) << ULONG(SAR_MODULUSLENERR);
    QTest::newRow("verify point off the curve") << int(VerifyOffCurve) << ULONG(SAR_INVALIDPARAMERR);
    QTest::newRow("digest of another algorithm") << int(DigestOtherAlgorithm) << ULONG(SAR_NOTSUPPORTYETERR);
    QTest::newRow("digest buffer too small") << int(DigestBufferSmall) << ULONG(SAR_BUFFER_TOO_SMALL);
    QTest::newRow("digest twice") << int(DigestTwice) << ULONG(SAR_HASHOBJERR);
    QTest::newRow("closed handle") << int(StaleHandle) << ULONG(SAR_INVALIDHANDLEERR);
    QTest::newRow("foreign handle") << int(ForeignHandle) << ULONG(SAR_INVALIDHANDLEERR);
    QTest::newRow("unplugged while open") << int(UnpluggedWhileOpen) << ULONG(SAR_DEVICE_REMOVED);
    QTest::newRow("connect unknown device") << int(ConnectUnknown) << ULONG(SAR_DEVICE_REMOVED);
    QTest::newRow("connect a path") << int(ConnectPathName) << ULONG(SAR_INVALIDPARAMERR);
    QTest::newRow("PIN record damaged") << int(PinRecordDamaged) << ULONG(SAR_FILEERR);
    QTest::newRow("administrator PIN") << int(AdminPin) << ULONG(SAR_USER_TYPE_INVALID);
    QTest::newRow("application missing") << int(ApplicationMissing) << ULONG(SAR_APPLICATION_NOT_EXISTS);
    QTest::newRow("name list buffer too small") << int(ListBufferSmall) << ULONG(SAR_BUFFER_TOO_SMALL);
}

void TestSkfToken::errorCodes()
{
    QFETCH(int, which);
    QFETCH(ULONG, expected);

    QVERIFY(TokenTool::makeKey("key1", kPin, {"a"}));
    const QString dir = TokenTool::containerDir("key1", "a");
    switch (which) {
    case CertMissing:
        QVERIFY(QFile::remove(dir + "/cert.der"));
        break;
    case CertNotDer:
        QVERIFY(writeFile(dir + "/cert.der", readFile(dir + "/cert.der").toBase64()));
        break;
    case KeyDamaged:
        QVERIFY(writeFile(dir + "/key.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"));
        break;
    case KeyMissing:
        QVERIFY(QFile::remove(dir + "/key.pem"));
        break;
    case KeyNotSm2: {
        EVP_PKEY* p256 = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey(bio, p256, nullptr, nullptr, 0, nullptr, nullptr);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        QVERIFY(writeFile(dir + "/key.pem", QByteArray(data, static_cast<int>(size))));
        BIO_free(bio);
        EVP_PKEY_free(p256);
        break;
    }
    case PinRecordDamaged:
        QVERIFY(writeFile(corvis::installPathQ("token/key1/CORVIS/pin"), "remaining=5\n"));
        break;
    default:
        break;
    }

    const auto& skf = token_->fn();
    char device[] = "key1", application[] = "CORVIS", containerName[] = "a";
    QByteArray pin = kPin.toUtf8();
    DEVHANDLE dev = nullptr;
    HAPPLICATION app = nullptr;
    HCONTAINER container = nullptr;
    ULONG retries = 0;
    QCOMPARE(skf.ConnectDev(device, &dev), ULONG(SAR_OK));
    QCOMPARE(skf.OpenApplication(dev, application, &app), ULONG(SAR_OK));
    QCOMPARE(skf.OpenContainer(app, containerName, &container), ULONG(SAR_OK));
    if (which != SignWithoutPin && which != PinRecordDamaged && which != AdminPin) {
        QCOMPARE(skf.VerifyPIN(app, USER_TYPE, pin.data(), &retries), ULONG(SAR_OK));
    }
    BYTE buffer[4096];
    ULONG length = sizeof buffer;
    BYTE digest[33] = {1};
    ECCSIGNATUREBLOB signature;
    std::memset(&signature, 0, sizeof signature);
    ECCPUBLICKEYBLOB key;
    ULONG keyLength = sizeof key;
    HANDLE hash = nullptr;
    ULONG got = SAR_OK;
    switch (which) {
    case CertMissing:
    case CertNotDer:
        got = skf.ExportCertificate(container, TRUE, nullptr, &length);
        break;
    case CertForEncryption:
        got = skf.ExportCertificate(container, FALSE, nullptr, &length);
        break;
    case CertBufferSmall:
        length = 10;
        got = skf.ExportCertificate(container, TRUE, buffer, &length);
        QCOMPARE(length, ULONG(readFile(dir + "/cert.der").size()));
        break;
    case KeyDamaged:
    case KeyMissing:
    case KeyNotSm2:
        got = skf.ExportPublicKey(container, TRUE, buffer, &length);
        QCOMPARE(skf.ECCSignData(container, digest, 32, &signature), expected);
        break;
    case SignWithoutPin:
        got = skf.ECCSignData(container, digest, 32, &signature);
        break;
    case SignShortDigest:
        got = skf.ECCSignData(container, digest, 31, &signature);
        break;
    case VerifyLongDigest:
    case VerifyBitLength:
    case VerifyOffCurve:
        QCOMPARE(skf.ExportPublicKey(container, TRUE, reinterpret_cast<BYTE*>(&key), &keyLength), ULONG(SAR_OK));
        QCOMPARE(skf.ECCSignData(container, digest, 32, &signature), ULONG(SAR_OK));
        QCOMPARE(skf.ECCVerify(dev, &key, digest, 32, &signature), ULONG(SAR_OK));
        if (which == VerifyBitLength) {
            key.BitLen = 255;
        } else if (which == VerifyOffCurve) {
            key.YCoordinate[63] ^= 1;
        }
        got = skf.ECCVerify(dev, &key, digest, which == VerifyLongDigest ? 33 : 32, &signature);
        break;
    case DigestOtherAlgorithm:
        got = skf.DigestInit(dev, 0x00000002, nullptr, nullptr, 0, &hash);
        break;
    case DigestBufferSmall:
    case DigestTwice:
        QCOMPARE(skf.DigestInit(dev, SGD_SM3, nullptr, nullptr, 0, &hash), ULONG(SAR_OK));
        length = which == DigestBufferSmall ? 31 : 32;
        got = skf.Digest(hash, digest, 3, buffer, &length);
        if (which == DigestTwice) {
            QCOMPARE(got, ULONG(SAR_OK));
            got = skf.Digest(hash, digest, 3, buffer, &length);
        }
        QCOMPARE(skf.CloseHandle(hash), ULONG(SAR_OK));
        QCOMPARE(skf.CloseHandle(hash), ULONG(SAR_INVALIDHANDLEERR));
        break;
    case StaleHandle: {
        HCONTAINER other = nullptr;
        QCOMPARE(skf.OpenContainer(app, containerName, &other), ULONG(SAR_OK));
        QCOMPARE(skf.CloseContainer(other), ULONG(SAR_OK));
        got = skf.ExportCertificate(other, TRUE, nullptr, &length);
        QCOMPARE(skf.CloseContainer(other), ULONG(SAR_INVALIDHANDLEERR));
        break;
    }
    case ForeignHandle:
        got = skf.ExportCertificate(buffer, TRUE, nullptr, &length);
        QCOMPARE(skf.CloseApplication(container), ULONG(SAR_INVALIDHANDLEERR));  // a container is no application
        break;
    case UnpluggedWhileOpen:
        QCOMPARE(TokenTool::run({"unplug", "key1"}), 0);
        got = skf.EnumContainer(app, nullptr, &length);
        QCOMPARE(skf.ExportCertificate(container, TRUE, nullptr, &length), expected);
        QCOMPARE(skf.ECCSignData(container, digest, 32, &signature), expected);
        break;
    case ConnectUnknown:
    case ConnectPathName: {
        char unknown[] = "key9", path[] = "../token/key1";
        DEVHANDLE other = nullptr;
        got = skf.ConnectDev(which == ConnectUnknown ? unknown : path, &other);
        QVERIFY(other == nullptr);
        break;
    }
    case PinRecordDamaged:
        got = skf.VerifyPIN(app, USER_TYPE, pin.data(), &retries);
        QCOMPARE(skf.ECCSignData(container, digest, 32, &signature), ULONG(SAR_USER_NOT_LOGGED_IN));
        break;
    case AdminPin:
        got = skf.VerifyPIN(app, ADMIN_TYPE, pin.data(), &retries);
        break;
    case ApplicationMissing: {
        char missing[] = "OTHER";
        HAPPLICATION other = nullptr;
        got = skf.OpenApplication(dev, missing, &other);
        break;
    }
    case ListBufferSmall:
        length = 2;
        got = skf.EnumContainer(app, reinterpret_cast<char*>(buffer), &length);
        QCOMPARE(length, ULONG(3));  // "a\0\0"
        break;
    }
    QCOMPARE(got, expected);
    QCOMPARE(skf.CloseContainer(container), ULONG(SAR_OK));
    QCOMPARE(skf.CloseApplication(app), ULONG(SAR_OK));
    QCOMPARE(skf.DisConnectDev(dev), ULONG(SAR_OK));
}

QTEST_GUILESS_MAIN(TestSkfToken)
#include "tst_skftoken.moc"
