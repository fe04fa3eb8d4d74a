#include "ui/hubdialogs/HubTrustQuestion.h"

#include "support/LangContainer.h"
#include "ui/hubdialogs/CertificateText.h"
#include "ui/hubdialogs/HubTestMessage.h"

std::string HubTrustQuestion(const TLangContainer& hubTexts,
                             const std::vector<std::uint8_t>& certificate) {
    const auto text = [&hubTexts](const char* key) { return hubTexts.Text(LEK_String, key); };
    std::string question = FillPlaceholders(text("IDS_SSLERR"), {text("IDS_SSLCERTERR")});
    if (const auto summary = SummarizeCertificate(certificate)) {
        question +=
            "\r\n\r\n" +
            CertificateText(*summary, {text("IDS_CERT_SUBJECT"), text("IDS_CERT_ISSUER"),
                                       text("IDS_CERT_VALID_FROM"), text("IDS_CERT_VALID_TO"),
                                       text("IDS_CERT_MD5"), text("IDS_CERT_SHA256")});
    }
    return question;
}
