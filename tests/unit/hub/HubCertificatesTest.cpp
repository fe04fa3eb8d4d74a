// The program's own certificate decision, with certificates made for the test: a root CA
// that the test adds as trusted, an intermediate under it, and hub certificates.
#include "hub/HubCertificates.h"

#include "support/TempFolder.h"
#include "support/TestCertificates.h"
#include "support/TestTrustRoots.h"

#include <gtest/gtest.h>

namespace {

using TDer = std::vector<std::uint8_t>;

// Checks DecideHubCertificate, which takes a DER chain, the host and port, and the certificate
// stores, and returns whether to accept the chain, together with a text and the leaf's MD5
// fingerprint. SetUp makes the test PKI's root the only trusted test root, using a temporary
// folder, and opens the stores; TearDown removes that trust, so each test starts from the same
// state. The PKI is built once and shared by all tests in the fixture. Further tests cover the
// user's list of trusted fingerprints and the IPv4 and fingerprint helpers.
TDer DerOf(const TTestCertificate& c) {
    return TDer(c.Der.begin(), c.Der.end());
}

TTestCertificateSpec HubSpec() {
    TTestCertificateSpec spec;
    spec.CommonName = "hub.test";
    spec.DnsNames = {"hub.test", "localhost"};
    spec.IpAddresses = {"127.0.0.1"};
    return spec;
}

class HubCertificates : public ::testing::Test {
protected:
    // A function-local static, so the root and the intermediate are made once and reused by every
    // test.
    static TTestPki& Pki() {
        static TTestPki pki;
        return pki;
    }
    TTempFolder FFolder;
    THubCertificateStores FStores;

    void SetUp() override {
        TrustOnlyTestRoot(Pki(), FFolder);
        FStores.Open();
    }
    void TearDown() override { TrustNoTestRoot(); }

    // Opens its own set of stores for each decision; the port defaults to 443.
    THubCertificateDecision Decide(const std::vector<TDer>& chain, const std::string& host,
                                   int port = 443) {
        THubCertificateStores stores;
        stores.Open();
        return DecideHubCertificate(chain, host, port, stores);
    }
};

} // namespace

TEST_F(HubCertificates, ChainToTrustedRootIsAcceptedForItsNamesOnly) {
    const TTestCertificate hub = Pki().Issue(HubSpec());
    const std::vector<TDer> chain = {DerOf(hub), DerOf(Pki().Intermediate())};
    for (const std::string host : {"127.0.0.1", "localhost", "HUB.test", "127.1"}) {
        const auto decision = Decide(chain, host);
        EXPECT_TRUE(decision.Accepted) << host << ": " << decision.Text;
    }
    const auto other = Decide(chain, "other.test");
    EXPECT_FALSE(other.Accepted);
    EXPECT_EQ(other.Text, "The certificate's CN name does not match the passed value.");
    EXPECT_FALSE(Decide(chain, "127.0.0.2").Accepted);
}

// Each single fault maps to its fixed text: the self-signed leaf as an untrusted root, the expired
// leaf under the trusted chain as out of time, and the leaf sent without its intermediate as an
// incomplete chain. Every refusal carries the fingerprint of the first certificate sent.
TEST_F(HubCertificates, ResultsMapToTheirTexts) {
    TTestCertificateSpec expired = HubSpec();
    expired.NotBeforeDays = -30;
    expired.NotAfterDays = -1;
    struct TCase {
        std::string Name;
        std::vector<TDer> Chain;
        std::string Text;
    };
    const TTestCertificate selfSigned = TTestPki::SelfSigned(HubSpec());
    const TTestCertificate fromIntermediate = Pki().Issue(HubSpec());
    const TCase cases[] = {
        {"self-signed", {DerOf(selfSigned)}, "Корневой сертификат не является доверенным."},
        {"expired",
         {DerOf(Pki().Issue(expired)), DerOf(Pki().Intermediate())},
         "Корневой сертификат неверен по времени."},
        {"intermediate missing", {DerOf(fromIntermediate)}, "Цепочка сертификатов неполна."},
    };
    for (const auto& c : cases) {
        const auto decision = Decide(c.Chain, "127.0.0.1");
        EXPECT_FALSE(decision.Accepted) << c.Name;
        EXPECT_EQ(decision.Text, c.Text) << c.Name;
        EXPECT_EQ(decision.Fingerprint, CertificateMd5Fingerprint(c.Chain.front())) << c.Name;
    }
}

// HubChainStatusText has texts for 1 and 32 alone but none for their sum 33, so the combined
// result must take its text from elsewhere.
TEST_F(HubCertificates, CombinedResultGivesTheLibrarysTextNotAFixedOne) {
    // Untrusted and expired at once (32 + 1).
    TTestCertificateSpec spec = HubSpec();
    spec.NotBeforeDays = -30;
    spec.NotAfterDays = -1;
    const auto decision = Decide({DerOf(TTestPki::SelfSigned(spec))}, "127.0.0.1");
    EXPECT_FALSE(decision.Accepted);
    EXPECT_FALSE(decision.Text.empty());
    for (std::uint32_t bit : {1u, 32u}) {
        EXPECT_NE(decision.Text, HubChainStatusText(bit));
    }
    EXPECT_EQ(HubChainStatusText(33), "");
}

// A self-signed chain is accepted only once the user list both holds and trusts its fingerprint
// for that host and port; another port or another host name is still refused.
TEST_F(HubCertificates, TrustedFingerprintCountsForItsHostAndPortOnly) {
    const TTestCertificate selfSigned = TTestPki::SelfSigned(HubSpec());
    const std::vector<TDer> chain = {DerOf(selfSigned)};
    const std::string fingerprint = CertificateMd5Fingerprint(chain.front());
    auto& list = TUserTrustedCertificateList::Instance();
    const int index = list.AddCert(fingerprint, "127.0.0.1", 8443);
    EXPECT_FALSE(Decide(chain, "127.0.0.1", 8443).Accepted); // added, not trusted yet
    list.Trust(index);
    EXPECT_TRUE(Decide(chain, "127.0.0.1", 8443).Accepted);
    EXPECT_FALSE(Decide(chain, "127.0.0.1", 8444).Accepted);
    EXPECT_FALSE(Decide(chain, "localhost", 8443).Accepted);
}

// The same fingerprint, host and port in other letter cases give back the existing index, and the
// entry then reads AB:CD and hub.example; a different port makes a new entry. CheckCertificate is
// true only after Trust, and false again after Delete.
TEST(HubTrustedList, MatchesFingerprintAndHostInAnyCase) {
    TUserTrustedCertificateList list;
    const int a = list.AddCert("ab:cd", "Hub.Example", 443);
    EXPECT_EQ(list.AddCert("AB:CD", "hub.example", 443), a);
    EXPECT_NE(list.AddCert("AB:CD", "hub.example", 444), a);
    EXPECT_EQ(list.Cert()[static_cast<std::size_t>(a)].Certificate, "AB:CD");
    EXPECT_EQ(list.Cert()[static_cast<std::size_t>(a)].Host, "hub.example");
    EXPECT_FALSE(list.CheckCertificate("ab:cd", "HUB.EXAMPLE", 443));
    list.Trust(a);
    EXPECT_TRUE(list.CheckCertificate("ab:cd", "HUB.EXAMPLE", 443));
    list.Delete(a);
    EXPECT_FALSE(list.CheckCertificate("ab:cd", "HUB.EXAMPLE", 443));
}

TEST(HubCertificateHelpers, Ipv4AddressesAsTheSystemParserReadsThem) {
    struct TCase {
        std::string Host;
        bool Ip;
    };
    const TCase cases[] = {{"127.0.0.1", true},    {"10.1", true},       {"255.255.255.255", false},
                           {"hub.example", false}, {"1.2.3.4.5", false}, {"", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsIPv4Address(c.Host), c.Ip) << c.Host;
    }
}

TEST(HubCertificateHelpers, Md5FingerprintIsUpperHexWithColons) {
    // MD5 of the empty input.
    EXPECT_EQ(CertificateMd5Fingerprint({}), "D4:1D:8C:D9:8F:00:B2:04:E9:80:09:98:EC:F8:42:7E");
}
