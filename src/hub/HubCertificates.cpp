/*
 * Checks a hub's TLS certificate chain with OpenSSL. THubCertificateStores holds the trust roots,
 * loaded on Open from the process-wide THubTrustRoots setting, along with the intermediates that
 * have verified so far. VerifyCertificateChain checks one certificate against them and collects
 * every error into status bits, which HubChainStatusText turns into text. DecideHubCertificate
 * walks a presented chain from the top down and accepts it on the leaf's result. When verification
 * fails, it falls back to a process-wide list of user-trusted certificates keyed by MD5
 * fingerprint, host and port.
 */
#include "hub/HubCertificates.h"

#include "support/LangDataModule.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cstdio>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace {

// A function-local static. HubTrustRoots returns a copy, and stores pick up a change only on their
// next Open.
THubTrustRoots& TrustRootsSetting() {
    static THubTrustRoots roots;
    return roots;
}

// Upper and Lower normalise fingerprints and hosts so the trust list compares them regardless of
// case.
std::string Upper(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

std::string Lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// Above every status bit of the table: marks an error that has no text of its own.
constexpr std::uint32_t OtherError = 0x80000000u;

// Maps one OpenSSL verification error to one status bit. Several errors share a bit, and unlisted
// errors give OtherError.
std::uint32_t StatusOfVerifyError(int error) {
    switch (error) {
    case X509_V_OK:
        return HCS_OK;
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
        return HCS_NOT_TIME_VALID;
    case X509_V_ERR_CERT_REVOKED:
        return HCS_REVOKED;
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
    case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
        return HCS_NOT_SIGNATURE_VALID;
    case X509_V_ERR_INVALID_PURPOSE:
    case X509_V_ERR_INVALID_CA:
    case X509_V_ERR_KEYUSAGE_NO_CERTSIGN:
    case X509_V_ERR_KEYUSAGE_NO_DIGITAL_SIGNATURE:
        return HCS_NOT_VALID_FOR_USAGE;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_REJECTED:
        return HCS_UNTRUSTED_ROOT;
    case X509_V_ERR_UNABLE_TO_GET_CRL:
        return HCS_REVOCATION_STATUS_UNKNOWN;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return HCS_PARTIAL_CHAIN;
    default:
        return OtherError;
    }
}

struct TVerifyRecord {
    std::uint32_t Status = 0;
    int FirstError = X509_V_OK;
};

// One ex_data slot for the whole process, allocated on first use; CollectErrors finds the record
// of the running check through it.
int RecordIndex() {
    static const int index = X509_STORE_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Collects every verification error and lets the check go on, so a certificate that is
// both untrusted and expired reports both, as one combined status.
int CollectErrors(int ok, X509_STORE_CTX* ctx) {
    // Only failures are recorded. FirstError keeps the earliest code, which supplies the text when
    // the combined status has none.
    if (ok == 0) {
        auto* record = static_cast<TVerifyRecord*>(X509_STORE_CTX_get_ex_data(ctx, RecordIndex()));
        const int error = X509_STORE_CTX_get_error(ctx);
        if (record != nullptr) {
            record->Status |= StatusOfVerifyError(error);
            if (record->FirstError == X509_V_OK) {
                record->FirstError = error;
            }
        }
    }
    // Returning 1 lets X509_verify_cert go on, so its result says little and the record decides
    // the outcome.
    return 1;
}

struct TX509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using TX509Ptr = std::unique_ptr<X509, TX509Free>;

// Returns null when the bytes do not decode as one DER certificate.
TX509Ptr ParseDer(const std::vector<std::uint8_t>& der) {
    const unsigned char* p = der.data();
    return TX509Ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

constexpr const char* HostMismatchText =
    "The certificate's CN name does not match the passed value.";

} // namespace

void SetHubTrustRoots(THubTrustRoots roots) {
    TrustRootsSetting() = std::move(roots);
}

THubTrustRoots HubTrustRoots() {
    return TrustRootsSetting();
}

std::string HubChainStatusText(std::uint32_t status) {
    switch (status) {
    case HCS_NOT_TIME_VALID:
        return TLangDataModule::GetInstance().GetTextOrDefault("hub_cert_not_time_valid");
    case HCS_REVOKED:
        return TLangDataModule::GetInstance().GetTextOrDefault("hub_cert_revoked");
    case HCS_NOT_SIGNATURE_VALID:
        return TLangDataModule::GetInstance().GetTextOrDefault("hub_cert_bad_signature");
    case HCS_NOT_VALID_FOR_USAGE:
        return TLangDataModule::GetInstance().GetTextOrDefault("hub_cert_bad_usage");
    case HCS_UNTRUSTED_ROOT:
        return TLangDataModule::GetInstance().GetTextOrDefault("hub_cert_untrusted_root");
    case HCS_REVOCATION_STATUS_UNKNOWN:
        return "The revocation status of the certificate or one of the certificates in the "
               "certificate chain is unknown.";
    case HCS_CYCLIC:
        return "One of the certificates in the chain was issued by a certification authority "
               "that the original certificate had certified.";
    case HCS_PARTIAL_CHAIN:
        return TLangDataModule::GetInstance().GetTextOrDefault("hub_cert_partial_chain");
    case HCS_CTL_NOT_TIME_VALID:
        return "A certificate trust list (CTL) used to create this chain was not time valid.";
    case HCS_CTL_NOT_SIGNATURE_VALID:
        return "A CTL used to create this chain did not have a valid signature.";
    case HCS_CTL_NOT_VALID_FOR_USAGE:
        return "A CTL used to create this chain is not valid for this usage.";
    default:
        return {};
    }
}

// Upper-case hex bytes joined by colons, such as "0A:FF:...", 47 characters in all for the 16 MD5
// bytes; empty when digesting fails.
std::string CertificateMd5Fingerprint(const std::vector<std::uint8_t>& der) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(der.data(), der.size(), digest, &length, EVP_md5(), nullptr) != 1) {
        return {};
    }
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // Three bytes suffice: two hex digits and the terminator.
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02X", digest[i]);
        if (i > 0) {
            text += ':';
        }
        text += byte;
    }
    return text;
}

bool IsIPv4Address(std::string_view host) {
    const std::string text(host);
    return inet_addr(text.c_str()) != INADDR_NONE;
}

// Roots is the trust store. Intermediates owns the intermediate certificates that verified; they
// are freed with the stack on Release.
struct THubCertificateStores::TImpl {
    X509_STORE* Roots = nullptr;
    STACK_OF(X509) * Intermediates = nullptr;
};

THubCertificateStores::THubCertificateStores() : FImpl(std::make_unique<TImpl>()) {}

THubCertificateStores::~THubCertificateStores() {
    Release();
}

void THubCertificateStores::Open() {
    // Releasing first lets Open be called again without leaking the previous store; it also drops
    // the intermediates collected so far.
    Release();
    const THubTrustRoots roots = HubTrustRoots();
    FImpl->Roots = X509_STORE_new();
    if (roots.SystemDefault) {
        X509_STORE_set_default_paths(FImpl->Roots);
    }
    for (const std::string& file : roots.CAFiles) {
        X509_STORE_load_file(FImpl->Roots, file.c_str());
    }
    for (const std::string& folder : roots.CAFolders) {
        X509_STORE_load_path(FImpl->Roots, folder.c_str());
    }
    // Starts empty; VerifyCertificateChain fills it as intermediates pass.
    FImpl->Intermediates = sk_X509_new_null();
}

// The pointers are nulled after freeing, so a second call, as from the destructor after an
// explicit Release, does nothing.
void THubCertificateStores::Release() {
    if (FImpl->Roots != nullptr) {
        X509_STORE_free(FImpl->Roots);
        FImpl->Roots = nullptr;
    }
    if (FImpl->Intermediates != nullptr) {
        sk_X509_pop_free(FImpl->Intermediates, X509_free);
        FImpl->Intermediates = nullptr;
    }
}

bool THubCertificateStores::IsOpen() const {
    return FImpl->Roots != nullptr;
}

// Depth 0 is the leaf, and only the leaf is checked against host. text ends empty on success and
// holds the reason on failure. Stores that are not open fail at once with empty text.
bool VerifyCertificateChain(const std::vector<std::uint8_t>& der, int depth,
                            const std::string& host, std::string& text,
                            THubCertificateStores& stores) {
    text.clear();
    if (!stores.IsOpen()) {
        return false;
    }
    auto& impl = stores.Impl();
    TX509Ptr cert = ParseDer(der);
    if (!cert) {
        text = "The certificate could not be decoded.";
        return false;
    }
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    if (ctx == nullptr ||
        X509_STORE_CTX_init(ctx, impl.Roots, cert.get(), impl.Intermediates) != 1) {
        X509_STORE_CTX_free(ctx);
        text = "CertGetCertificateChain (out of memory)";
        return false;
    }
    // Only the leaf is held to the TLS server purpose; intermediates are checked without one.
    if (depth == 0) {
        // Where the hub's certificate states its uses, serving TLS must be among them.
        X509_STORE_CTX_set_purpose(ctx, X509_PURPOSE_SSL_SERVER);
    }
    TVerifyRecord record;
    X509_STORE_CTX_set_ex_data(ctx, RecordIndex(), &record);
    X509_STORE_CTX_set_verify_cb(ctx, CollectErrors);
    const int built = X509_verify_cert(ctx);
    X509_STORE_CTX_free(ctx);
    // A negative result means the check could not run at all, unlike certificate errors, which the
    // callback has already recorded.
    if (built < 0) {
        text = "CertGetCertificateChain (the chain could not be built)";
        return false;
    }

    if (record.Status == HCS_OK) {
        if (depth != 0) {
            // Keep one copy of each intermediate for the certificates below it.
            for (int i = 0; i < sk_X509_num(impl.Intermediates); ++i) {
                if (X509_cmp(sk_X509_value(impl.Intermediates, i), cert.get()) == 0) {
                    return true;
                }
            }
            if (sk_X509_push(impl.Intermediates, cert.get()) <= 0) {
                text = "The intermediate certificate could not be stored.";
                return false;
            }
            // The stack now owns the certificate, so the smart pointer must not free it.
            cert.release();
            return true;
        }
        bool named = false;
        if (IsIPv4Address(host)) {
            in_addr address{};
            address.s_addr = inet_addr(host.c_str());
            named = X509_check_ip_asc(cert.get(), inet_ntoa(address), 0) == 1;
        } else {
            // A wildcard must be a whole leftmost label: "*.hub.lan" covers "a.hub.lan", while a
            // pattern such as "h*.hub.lan" matches nothing.
            named = X509_check_host(cert.get(), host.c_str(), host.size(),
                                    X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr) == 1;
        }
        if (!named) {
            text = HostMismatchText;
        }
        return named;
    }
    // A combined status matches no single case. For example, an expired, untrusted certificate
    // (HCS_NOT_TIME_VALID | HCS_UNTRUSTED_ROOT) gets OpenSSL's text for its first error instead.
    text = HubChainStatusText(record.Status);
    if (text.empty()) {
        text = X509_verify_cert_error_string(record.FirstError);
    }
    return false;
}

TUserTrustedCertificateList& TUserTrustedCertificateList::Instance() {
    static TUserTrustedCertificateList list;
    return list;
}

// Entries match on the upper-cased fingerprint, the lower-cased host and the port cast to int16.
// The same cast is applied when storing, so a port above 32767 still finds its own entry.
int TUserTrustedCertificateList::Find(std::string_view aCert, std::string_view aHost,
                                      std::int32_t aPort) const {
    const std::string cert = Upper(aCert);
    const std::string host = Lower(aHost);
    for (std::size_t i = 0; i < FCert.size(); ++i) {
        const auto& entry = FCert[i];
        if (entry.Certificate == cert && entry.Host == host &&
            entry.Port == static_cast<std::int16_t>(aPort)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A duplicate returns the existing index. A new entry starts untrusted until Trust is called on
// its index.
int TUserTrustedCertificateList::AddCert(std::string_view aCert, std::string_view aHost,
                                         std::int32_t aPort) {
    const int index = Find(aCert, aHost, aPort);
    if (index >= 0) {
        return index;
    }
    FCert.push_back({Upper(aCert), Lower(aHost), static_cast<std::int16_t>(aPort), false});
    return static_cast<int>(FCert.size()) - 1;
}

bool TUserTrustedCertificateList::CheckCertificate(std::string_view aCert, std::string_view aHost,
                                                   std::int32_t aPort) const {
    const int index = Find(aCert, aHost, aPort);
    return index >= 0 && FCert[static_cast<std::size_t>(index)].Trusted;
}

// Trust and Delete ignore indexes out of range. Delete shifts every later entry down by one, so
// indexes held for those entries go stale.
void TUserTrustedCertificateList::Trust(int Index) {
    if (Index >= 0 && static_cast<std::size_t>(Index) < FCert.size()) {
        FCert[static_cast<std::size_t>(Index)].Trusted = true;
    }
}

void TUserTrustedCertificateList::Delete(int Index) {
    if (Index >= 0 && static_cast<std::size_t>(Index) < FCert.size()) {
        FCert.erase(FCert.begin() + Index);
    }
}

void TUserTrustedCertificateList::Clear() {
    FCert.clear();
}

THubCertificateDecision DecideHubCertificate(const std::vector<std::vector<std::uint8_t>>& chain,
                                             const std::string& host, std::int32_t port,
                                             THubCertificateStores& stores) {
    THubCertificateDecision decision;
    // An empty chain is refused with text and no fingerprint.
    if (chain.empty()) {
        decision.Text = "The hub presented no certificate.";
        return decision;
    }
    if (!stores.IsOpen()) {
        stores.Open();
    }
    decision.Fingerprint = CertificateMd5Fingerprint(chain.front());
    decision.Certificate = chain.front();
    // From the top of the chain down, so each intermediate that verifies helps the next.
    for (int depth = static_cast<int>(chain.size()) - 1; depth >= 0; --depth) {
        const auto& der = chain[static_cast<std::size_t>(depth)];
        std::string text;
        // A certificate that fails verification may still pass through the user's list. Such a
        // pass does not add an intermediate to the stores, since only VerifyCertificateChain does
        // that.
        bool ok = VerifyCertificateChain(der, depth, host, text, stores);
        if (!ok) {
            ok = TUserTrustedCertificateList::Instance().CheckCertificate(
                CertificateMd5Fingerprint(der), host, port);
        }
        // Only the leaf's outcome decides. On acceptance the text is cleared, even when the leaf
        // passed by the user's list alone.
        if (depth == 0) {
            decision.Accepted = ok;
            decision.Text = ok ? std::string() : text;
        }
    }
    return decision;
}
