// The certificate the user is asked to trust, as text: names, validity, fingerprints.

#include "ui/hubdialogs/CertificateText.h"

#include "support/TestCertificates.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// Formats a time as the calendar date "YYYY-MM-DD" in UTC. gmtime_r ignores the local zone, so the
// result can be compared with the " UTC" dates of the summary. The 16-byte buffer holds the 10
// characters and the terminator.
std::string UtcDate(std::time_t at) {
    std::tm tm{};
    gmtime_r(&at, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

// Copies the DER bytes of the test PKI, kept as unsigned char, into the std::uint8_t vector that
// SummarizeCertificate takes.
std::vector<std::uint8_t> Bytes(const std::vector<unsigned char>& der) {
    return {der.begin(), der.end()};
}

TEST(CertificateText, NamesValidityAndFingerprintsOfAnIssuedCertificate) {
    TTestPki pki;
    TTestCertificateSpec spec;
    spec.CommonName = "hub.test";
    spec.NotBeforeDays = -2;
    spec.NotAfterDays = 45;
    // The clock is read before and after issuing so that the expected validity dates can be worked
    // out from either instant.
    const std::time_t before = std::time(nullptr);
    const TTestCertificate certificate = pki.Issue(spec);
    const std::time_t after = std::time(nullptr);

    const auto summary = SummarizeCertificate(Bytes(certificate.Der));
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->Subject, "CN=hub.test");
    const auto issuer = SummarizeCertificate(Bytes(pki.Intermediate().Der));
    ASSERT_TRUE(issuer.has_value());
    // The issued certificate names the intermediate as its issuer, and that name differs from its
    // own subject, so it is not self-issued.
    EXPECT_EQ(summary->Issuer, issuer->Subject);
    EXPECT_NE(summary->Issuer, summary->Subject);

    // The dates the certificate was made with (the clock may pass midnight meanwhile).
    const auto madeOn = [&](const std::string& text, long days) {
        // rfind(prefix, 0) == 0 tests that the text starts with the date. For example, if before
        // is 23:59:59 and after is 00:00:01 of the next day, days = -2 gives two candidate dates,
        // and either one is accepted.
        return text.rfind(UtcDate(before + days * 86400), 0) == 0 ||
               text.rfind(UtcDate(after + days * 86400), 0) == 0;
    };
    EXPECT_TRUE(madeOn(summary->NotBefore, -2)) << summary->NotBefore;
    EXPECT_TRUE(madeOn(summary->NotAfter, 45)) << summary->NotAfter;
    // Only the length of the sample text is used: "YYYY-MM-DD HH:MM:SS UTC" has 23 characters.
    EXPECT_EQ(summary->NotAfter.size(), std::string("2026-01-01 00:00:00 UTC").size());
    EXPECT_EQ(summary->NotAfter.substr(summary->NotAfter.size() - 4), " UTC");

    const QByteArray der(reinterpret_cast<const char*>(certificate.Der.data()),
                         static_cast<qsizetype>(certificate.Der.size()));
    // Computes each fingerprint independently as the digest of the whole DER encoding, in
    // upper-case hex with the bytes joined by colons.
    const auto hex = [&der](QCryptographicHash::Algorithm algorithm) {
        return QCryptographicHash::hash(der, algorithm).toHex(':').toUpper().toStdString();
    };
    EXPECT_EQ(summary->Md5, hex(QCryptographicHash::Md5));
    EXPECT_EQ(summary->Sha256, hex(QCryptographicHash::Sha256));
    // A SHA-256 digest has 32 bytes, shown as 32 two-digit pairs with 31 colons between them: 96 -
    // 1 = 95 characters.
    EXPECT_EQ(summary->Sha256.size(), 32u * 3 - 1);
}

TEST(CertificateText, OneLabelledLinePerField) {
    const TCertificateSummary summary{
        "CN=a", "CN=b", "2026-01-01 00:00:00 UTC", "2027-01-01 00:00:00 UTC", "AA:BB", "CC:DD"};
    const TCertificateLabels labels{"Subject:", "Issuer:", "From:", "To:", "MD5:", "SHA-256:"};
    EXPECT_EQ(CertificateText(summary, labels),
              "Subject: CN=a\r\nIssuer: CN=b\r\nFrom: 2026-01-01 00:00:00 UTC\r\n"
              "To: 2027-01-01 00:00:00 UTC\r\nMD5: AA:BB\r\nSHA-256: CC:DD");
}

TEST(CertificateText, BytesThatAreNoCertificateGiveNothing) {
    // Empty input, a short byte string and a real certificate cut in half must each give no
    // summary rather than a partial one.
    EXPECT_FALSE(SummarizeCertificate({}).has_value());
    EXPECT_FALSE(SummarizeCertificate({0x30, 0x03, 0x02, 0x01, 0x01}).has_value());
    TTestPki pki;
    auto cut = Bytes(pki.Root().Der);
    // Halving the root's encoding leaves a prefix whose declared lengths run past the end of the
    // data.
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(SummarizeCertificate(cut).has_value());
}

} // namespace
