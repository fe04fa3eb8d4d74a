#pragma once
// The question whether to trust a hub's certificate, as the hub dialog and the zone window
// ask it: the SSL error with the untrusted-certificate text, then what the certificate
// says (subject, issuer, validity, fingerprints). The texts come from the hub dialog's
// container.

#include <cstdint>
#include <string>
#include <vector>

class TLangContainer;

struct TUserTrustedCertificate;

// `certificate`: the hub's own certificate (DER); without one the question stands alone.
// `changed`: another certificate was trusted for this host and port before; the question
// then says so and what it may mean.
std::string HubTrustQuestion(const TLangContainer& hubTexts,
                             const std::vector<std::uint8_t>& certificate, bool changed = false);

// True when the user trusted a certificate other than `fingerprint` (MD5, any case) for
// `host` (any case) and `port`: the hub presents a new one.
bool HubCertificateChanged(const std::vector<TUserTrustedCertificate>& trusted,
                           const std::string& fingerprint, const std::string& host, int port);
