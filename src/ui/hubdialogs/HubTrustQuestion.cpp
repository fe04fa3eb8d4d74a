/*
 * Builds the question whether to trust a hub's certificate, and detects that a hub now presents a
 * certificate different from one trusted before for the same host and port. The SSL error format
 * is wrapped around the untrusted or changed text. The certificate summary is appended when the
 * DER bytes can be summarised.
 */
#include "ui/hubdialogs/HubTrustQuestion.h"

#include "hub/HubCertificates.h"
#include "support/LangContainer.h"
#include "ui/hubdialogs/CertificateText.h"
#include "ui/hubdialogs/HubTestMessage.h"

#include <algorithm>
#include <cctype>

namespace {

// Lowercases byte by byte. The cast to unsigned char keeps std::tolower defined for bytes above
// 127; those bytes are left as they are by the "C" locale.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// Only entries that are still trusted and match the port and the host (ignoring case) count. One
// of them must hold a different fingerprint; an entry with the same fingerprint in other case does
// not count. An empty list gives false.
bool HubCertificateChanged(const std::vector<TUserTrustedCertificate>& trusted,
                           const std::string& fingerprint, const std::string& host, int port) {
    const std::string mine = Lower(fingerprint);
    const std::string where = Lower(host);
    return std::any_of(trusted.begin(), trusted.end(), [&](const TUserTrustedCertificate& c) {
        return c.Trusted && c.Port == port && Lower(c.Host) == where &&
               Lower(c.Certificate) != mine;
    });
}

std::string HubTrustQuestion(const TLangContainer& hubTexts,
                             const std::vector<std::uint8_t>& certificate, bool changed) {
    const auto text = [&hubTexts](const char* key) { return hubTexts.Text(LEK_String, key); };
    std::string question = FillPlaceholders(
        text("IDS_SSLERR"), {text(changed ? "IDS_SSLCERTCHANGED" : "IDS_SSLCERTERR")});
    // When no summary can be made, for example from an empty certificate, the question stays as
    // the SSL text alone.
    if (const auto summary = SummarizeCertificate(certificate)) {
        question +=
            "\r\n\r\n" +
            CertificateText(*summary, {text("IDS_CERT_SUBJECT"), text("IDS_CERT_ISSUER"),
                                       text("IDS_CERT_VALID_FROM"), text("IDS_CERT_VALID_TO"),
                                       text("IDS_CERT_MD5"), text("IDS_CERT_SHA256")});
    }
    return question;
}
