/*
 * Provides the TLS identity the simulated hub presents: either a certificate and private key read
 * from PEM files, or a fresh 2048-bit RSA key with a self-signed certificate built through OpenSSL
 * for the served host. It also gives an MD5 fingerprint of whichever certificate is in use. Both
 * builders fill a TSimHubCertificate pair and report failure as false with an optional error text.
 * The self-signed path goes key, certificate fields, extensions, signature, PEM in memory, then Qt
 * objects, and any step that fails stops it with its reason.
 */
#include "SimHubCertificate.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

// Deleter that calls the matching OpenSSL free function, so the unique_ptr aliases below release
// keys, certificates and BIO chains on every early return.
template <typename T, void (*Free)(T*)> struct TFree {
    void operator()(T* p) const { Free(p); }
};
using TKeyPtr = std::unique_ptr<EVP_PKEY, TFree<EVP_PKEY, EVP_PKEY_free>>;
using TCertPtr = std::unique_ptr<X509, TFree<X509, X509_free>>;
using TBioPtr = std::unique_ptr<BIO, TFree<BIO, BIO_free_all>>;

// The pointer from BIO_get_mem_data stays owned by the BIO; QByteArray copies the bytes, so the
// result outlives the BIO.
QByteArray BioText(BIO* bio) {
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, static_cast<int>(size));
}

bool AddExtension(X509* cert, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is its own issuer and subject, as a self-signed one needs; with no config
    // database the value must be complete inline, such as "DNS:localhost".
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (ext == nullptr)
        return false;
    // X509_add_ext stores its own copy, so the parsed extension is freed here whether adding
    // worked or not.
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

} // namespace

bool LoadSimHubCertificate(const std::string& certFile, const std::string& keyFile,
                           TSimHubCertificate& out, std::string* error) {
    QFile cert(QString::fromStdString(certFile));
    QFile key(QString::fromStdString(keyFile));
    // The || stops at the first file that fails to open, so the error names the certificate file
    // when it fails and the key file only when the certificate opened.
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
        if (error)
            *error = "cannot read " + (cert.isOpen() ? keyFile : certFile);
        return false;
    }
    out.FCertificate = QSslCertificate(cert.readAll(), QSsl::Pem);
    QByteArray keyPem = key.readAll();
    // The key is tried as RSA first and then as EC; a null key after both means neither form
    // parsed.
    out.FKey = QSslKey(keyPem, QSsl::Rsa, QSsl::Pem);
    if (out.FKey.isNull())
        out.FKey = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
    if (out.FCertificate.isNull() || out.FKey.isNull()) {
        if (error)
            *error = "no PEM certificate in " + certFile + " or no RSA/EC key in " + keyFile;
        return false;
    }
    return true;
}

bool MakeSelfSignedSimHubCertificate(const std::string& host, TSimHubCertificate& out,
                                     std::string* error) {
    auto fail = [&](const char* what) {
        if (error)
            *error = std::string("cannot make the self-signed certificate: ") + what;
        return false;
    };
    TKeyPtr key(EVP_RSA_gen(2048));
    if (!key)
        return fail("key generation failed");
    TCertPtr cert(X509_new());
    if (!cert)
        return fail("out of memory");
    // Version value 2 means X.509 v3, which the extensions added below need.
    X509_set_version(cert.get(), 2);
    // A serial of our own time, so two runs do not present the same serial.
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(time(nullptr)));
    // Valid from an hour back, so a client whose clock runs slightly behind still accepts it,
    // until a year from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 365L * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(host.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    const bool ip = !QHostAddress(QString::fromStdString(host)).isNull();
    if (!AddExtension(cert.get(), NID_subject_alt_name, (ip ? "IP:" : "DNS:") + host) ||
        !AddExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE"))
        return fail("bad host name for the certificate");
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
        return fail("signing failed");

    TBioPtr certBio(BIO_new(BIO_s_mem()));
    TBioPtr keyBio(BIO_new(BIO_s_mem()));
    // The private key is written without a cipher, so Qt reads it back without a passphrase.
    if (!certBio || !keyBio || PEM_write_bio_X509(certBio.get(), cert.get()) != 1 ||
        PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) !=
            1)
        return fail("PEM encoding failed");
    out.FCertificate = QSslCertificate(BioText(certBio.get()), QSsl::Pem);
    out.FKey = QSslKey(BioText(keyBio.get()), QSsl::Rsa, QSsl::Pem);
    if (out.FCertificate.isNull() || out.FKey.isNull())
        return fail("the TLS library refused it");
    return true;
}

std::string SimHubFingerprint(const QSslCertificate& certificate) {
    // Two hash bytes 0xab, 0xcd come out as "AB:CD".
    QByteArray md5 = QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Md5);
    return md5.toHex(':').toUpper().toStdString();
}
