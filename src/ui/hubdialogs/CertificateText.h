#pragma once
// What the user sees of a hub's certificate before deciding to trust it: subject, issuer,
// validity and fingerprints, read from its DER bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TCertificateSummary {
    std::string Subject; // distinguished name, RFC 2253 order and escaping
    std::string Issuer;
    std::string NotBefore; // "yyyy-mm-dd hh:mm:ss UTC"
    std::string NotAfter;
    std::string Md5;    // "AA:BB:..."
    std::string Sha256; // "AA:BB:..."
};

// Nothing when the bytes are no certificate.
std::optional<TCertificateSummary> SummarizeCertificate(const std::vector<std::uint8_t>& der);

struct TCertificateLabels {
    std::string Subject, Issuer, NotBefore, NotAfter, Md5, Sha256;
};

// One "label value" line per field, lines joined by "\r\n".
std::string CertificateText(const TCertificateSummary& summary, const TCertificateLabels& labels);
