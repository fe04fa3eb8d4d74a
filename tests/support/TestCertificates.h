#pragma once
// Certificates made for a test with OpenSSL (P-256 keys): a test root CA, an intermediate
// under it, and hub certificates signed by the intermediate or by themselves, written as
// PEM files into a folder.

#include <string>
#include <vector>

struct TTestCertificate {
    std::string CertificatePem;
    std::string KeyPem;
    std::vector<unsigned char> Der;
};

struct TTestCertificateSpec {
    std::string CommonName = "hub";
    std::vector<std::string> DnsNames;    // subjectAltName DNS entries
    std::vector<std::string> IpAddresses; // subjectAltName IP entries
    bool IsCA = false;
    std::string ExtendedKeyUsage; // e.g. "clientAuth"; empty: the extension is left out
    long NotBeforeDays = -1;      // validity, in days from now
    long NotAfterDays = 30;
};

class TTestPki {
public:
    TTestPki();
    ~TTestPki();
    TTestPki(const TTestPki&) = delete;
    TTestPki& operator=(const TTestPki&) = delete;

    const TTestCertificate& Root() const { return FRoot; }
    const TTestCertificate& Intermediate() const { return FIntermediate; }

    // A certificate signed by the intermediate.
    TTestCertificate Issue(const TTestCertificateSpec& spec) const;
    // A self-signed certificate.
    static TTestCertificate SelfSigned(const TTestCertificateSpec& spec);

    // Writes the root's PEM to path.
    void WriteRoot(const std::string& path) const;

private:
    struct TKeys;
    TKeys* FKeys;
    TTestCertificate FRoot;
    TTestCertificate FIntermediate;
};
