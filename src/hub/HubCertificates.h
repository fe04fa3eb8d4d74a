#pragma once
// The program's own decision on a hub's TLS certificate. The chain is built and verified
// with OpenSSL against the trusted roots (the system's default trust store, or the folders
// and files set with SetHubTrustRoots) plus an in-memory store of the intermediates the
// hub sent; the hub's own certificate must then name the host (DNS name as in RFC 6125,
// or the IPv4 address). A certificate that fails can still be accepted when the user
// trusted its MD5 fingerprint for exactly this host and port.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Where the trusted root certificates come from. Process-wide; read at every handshake.
struct THubTrustRoots {
    bool SystemDefault = true;          // the system's default trust store
    std::vector<std::string> CAFiles;   // PEM files of further trusted roots
    std::vector<std::string> CAFolders; // hashed certificate folders (c_rehash layout)
};
void SetHubTrustRoots(THubTrustRoots roots);
THubTrustRoots HubTrustRoots();

// The result bits of chain verification, as the hub's certificate texts name them.
enum EHubChainStatus : std::uint32_t {
    HCS_OK = 0,
    HCS_NOT_TIME_VALID = 1,
    HCS_REVOKED = 4,
    HCS_NOT_SIGNATURE_VALID = 8,
    HCS_NOT_VALID_FOR_USAGE = 16,
    HCS_UNTRUSTED_ROOT = 32,
    HCS_REVOCATION_STATUS_UNKNOWN = 64,
    HCS_CYCLIC = 128,
    HCS_PARTIAL_CHAIN = 65536,
    HCS_CTL_NOT_TIME_VALID = 131072,
    HCS_CTL_NOT_SIGNATURE_VALID = 262144,
    HCS_CTL_NOT_VALID_FOR_USAGE = 524288,
};

// The fixed text of one status bit; empty for 0, for combinations and unknown values.
std::string HubChainStatusText(std::uint32_t status);

// "AA:BB:..." upper-case MD5 of the certificate's DER bytes.
std::string CertificateMd5Fingerprint(const std::vector<std::uint8_t>& der);

// The host is a dotted IPv4 address as inet_addr reads it (which also accepts the short
// forms "127.1" and refuses 255.255.255.255).
bool IsIPv4Address(std::string_view host);

// One handshake's stores: the trusted roots and the intermediates collected so far.
class THubCertificateStores {
public:
    THubCertificateStores();
    ~THubCertificateStores();
    THubCertificateStores(const THubCertificateStores&) = delete;
    THubCertificateStores& operator=(const THubCertificateStores&) = delete;

    // Opens the root store from HubTrustRoots() and a new, empty intermediate store.
    void Open();
    // Closes both (ReleaseStore).
    void Release();
    bool IsOpen() const;

    struct TImpl;
    TImpl& Impl() { return *FImpl; }

private:
    std::unique_ptr<TImpl> FImpl;
};

// Verifies one certificate (DER) of the hub's chain at its depth (0 = the hub's own).
// True when the chain to a trusted root is sound and, at depth 0, the certificate names
// host and, where it states its uses, may serve TLS (status 16 otherwise); an intermediate that
// verifies is added to the stores' intermediates. text gets the reason of a failure, empty on
// success.
bool VerifyCertificateChain(const std::vector<std::uint8_t>& der, int depth,
                            const std::string& host, std::string& text,
                            THubCertificateStores& stores);

// The certificates the user chose to trust, for this run only (never saved).
struct TUserTrustedCertificate {
    std::string Certificate; // MD5 fingerprint, upper case
    std::string Host;        // lower case
    std::int16_t Port = 0;
    bool Trusted = false;
};

class TUserTrustedCertificateList {
public:
    static TUserTrustedCertificateList& Instance();

    // The index of the entry matching fingerprint (any case), host (any case) and port; a
    // new untrusted entry is appended when none does.
    int AddCert(std::string_view aCert, std::string_view aHost, std::int32_t aPort);
    // The Trusted flag of the matching entry; false when none matches.
    bool CheckCertificate(std::string_view aCert, std::string_view aHost, std::int32_t aPort) const;
    void Trust(int Index);
    void Delete(int Index);
    void Clear();

    const std::vector<TUserTrustedCertificate>& Cert() const { return FCert; }

private:
    int Find(std::string_view aCert, std::string_view aHost, std::int32_t aPort) const;
    std::vector<TUserTrustedCertificate> FCert;
};

// The whole decision for a chain as the hub sent it (hub's certificate first): every
// certificate is verified from the top of the chain down; one that fails is looked up in
// the trusted list; only the hub's own certificate decides. On rejection text holds the
// reason and fingerprint the hub certificate's MD5 fingerprint.
struct THubCertificateDecision {
    bool Accepted = false;
    std::string Text;
    std::string Fingerprint;
};
THubCertificateDecision DecideHubCertificate(const std::vector<std::vector<std::uint8_t>>& chain,
                                             const std::string& host, std::int32_t port,
                                             THubCertificateStores& stores);
