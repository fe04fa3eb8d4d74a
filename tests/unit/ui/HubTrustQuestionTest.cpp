// The certificate question when a hub presents a certificate other than the one the user
// trusted for its host and port: it says the certificate changed, not only that it is not
// trusted.

#include "ui/hubdialogs/HubTrustQuestion.h"

#include "hub/HubCertificates.h"
#include "support/LangContainer.h"
#include "support/LangDispatcher.h"
#include "ui/hubdialogs/HubDialogTexts.h"

#include <gtest/gtest.h>

namespace {

TEST(HubTrustQuestion, AChangedCertificateIsToldAsSuch) {
    const std::vector<TUserTrustedCertificate> trusted = {
        {"AA:BB", "hub.local", 443, true},
        {"CC:DD", "other.local", 443, true},
        {"EE:FF", "hub.local", 8443, false},
    };
    struct TCase {
        const char* Name;
        std::string Fingerprint, Host;
        int Port;
        bool Changed;
    };
    const TCase cases[] = {
        {"the trusted one again, any case", "aa:bb", "HUB.local", 443, false},
        {"another one where one was trusted", "11:22", "hub.local", 443, true},
        {"first time on this host", "11:22", "new.local", 443, false},
        {"only an untrusted entry on this port", "11:22", "hub.local", 8443, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(HubCertificateChanged(trusted, c.Fingerprint, c.Host, c.Port), c.Changed)
            << c.Name;
    }

    TLangDispatcher plain;
    const TLangContainer& texts = HubDialogLang(plain);
    const std::string changed = texts.Text(LEK_String, "IDS_SSLCERTCHANGED");
    const std::string untrusted = texts.Text(LEK_String, "IDS_SSLCERTERR");
    ASSERT_FALSE(changed.empty());
    const std::string asked = HubTrustQuestion(texts, {}, true);
    EXPECT_NE(asked.find(changed), std::string::npos) << asked;
    EXPECT_EQ(asked.find(untrusted), std::string::npos) << asked;
    EXPECT_NE(HubTrustQuestion(texts, {}, false).find(untrusted), std::string::npos);
}

} // namespace
