#include "support/TestCertificates.h"

#include <fstream>
#include <memory>
#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace {

EVP_PKEY* NewKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr) {
        throw std::runtime_error("EC key generation failed");
    }
    return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (ext == nullptr) {
        throw std::runtime_error("bad extension " + value);
    }
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

std::string PemOf(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pem;
}

std::string PemOf(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pem;
}

// Makes a certificate for key, signed by issuerKey under issuer (itself when null).
TTestCertificate Make(const TTestCertificateSpec& spec, EVP_PKEY* key, X509* issuer,
                      EVP_PKEY* issuerKey, X509** keep) {
    static long serial = 1000;
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), ++serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), spec.NotBeforeDays * 86400L);
    X509_gmtime_adj(X509_getm_notAfter(cert), spec.NotAfterDays * 86400L);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(spec.CommonName.c_str()), -1,
                               -1, 0);
    X509_set_issuer_name(cert, issuer != nullptr ? X509_get_subject_name(issuer) : name);
    X509* issuerCert = issuer != nullptr ? issuer : cert;
    if (spec.IsCA) {
        AddExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert, issuerCert, NID_basic_constraints, "CA:FALSE");
    }
    AddExtension(cert, issuerCert, NID_subject_key_identifier, "hash");
    std::string san;
    for (const auto& dns : spec.DnsNames) {
        san += (san.empty() ? "" : ",") + std::string("DNS:") + dns;
    }
    for (const auto& ip : spec.IpAddresses) {
        san += (san.empty() ? "" : ",") + std::string("IP:") + ip;
    }
    if (!san.empty()) {
        AddExtension(cert, issuerCert, NID_subject_alt_name, san);
    }
    if (!spec.ExtendedKeyUsage.empty()) {
        AddExtension(cert, issuerCert, NID_ext_key_usage, spec.ExtendedKeyUsage);
    }
    X509_sign(cert, issuerKey != nullptr ? issuerKey : key, EVP_sha256());
    TTestCertificate result;
    result.CertificatePem = PemOf(cert);
    result.KeyPem = PemOf(key);
    unsigned char* der = nullptr;
    const int length = i2d_X509(cert, &der);
    result.Der.assign(der, der + length);
    OPENSSL_free(der);
    if (keep != nullptr) {
        *keep = cert;
    } else {
        X509_free(cert);
    }
    return result;
}

} // namespace

struct TTestPki::TKeys {
    EVP_PKEY* RootKey = nullptr;
    X509* Root = nullptr;
    EVP_PKEY* IntermediateKey = nullptr;
    X509* Intermediate = nullptr;
};

TTestPki::TTestPki() : FKeys(new TKeys) {
    FKeys->RootKey = NewKey();
    TTestCertificateSpec root;
    root.CommonName = "Zonari Test Root";
    root.IsCA = true;
    root.NotAfterDays = 365;
    FRoot = Make(root, FKeys->RootKey, nullptr, nullptr, &FKeys->Root);
    FKeys->IntermediateKey = NewKey();
    TTestCertificateSpec intermediate;
    intermediate.CommonName = "Zonari Test Intermediate";
    intermediate.IsCA = true;
    intermediate.NotAfterDays = 365;
    FIntermediate = Make(intermediate, FKeys->IntermediateKey, FKeys->Root, FKeys->RootKey,
                         &FKeys->Intermediate);
}

TTestPki::~TTestPki() {
    X509_free(FKeys->Root);
    X509_free(FKeys->Intermediate);
    EVP_PKEY_free(FKeys->RootKey);
    EVP_PKEY_free(FKeys->IntermediateKey);
    delete FKeys;
}

TTestCertificate TTestPki::Issue(const TTestCertificateSpec& spec) const {
    EVP_PKEY* key = NewKey();
    TTestCertificate result = Make(spec, key, FKeys->Intermediate, FKeys->IntermediateKey, nullptr);
    EVP_PKEY_free(key);
    return result;
}

TTestCertificate TTestPki::SelfSigned(const TTestCertificateSpec& spec) {
    EVP_PKEY* key = NewKey();
    TTestCertificate result = Make(spec, key, nullptr, nullptr, nullptr);
    EVP_PKEY_free(key);
    return result;
}

void TTestPki::WriteRoot(const std::string& path) const {
    std::ofstream(path, std::ios::binary) << FRoot.CertificatePem;
}
