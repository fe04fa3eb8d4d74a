#pragma once
// The question whether to trust a hub's certificate, as the hub dialog and the zone window
// ask it: the SSL error with the untrusted-certificate text, then what the certificate
// says (subject, issuer, validity, fingerprints). The texts come from the hub dialog's
// container.

#include <cstdint>
#include <string>
#include <vector>

class TLangContainer;

// `certificate`: the hub's own certificate (DER); without one the question stands alone.
std::string HubTrustQuestion(const TLangContainer& hubTexts,
                             const std::vector<std::uint8_t>& certificate);
