/*
 * Reads a DER certificate with OpenSSL and turns its subject, issuer, validity dates and
 * fingerprints into strings. Each helper returns an empty string when its part cannot be read, so
 * that line stays blank. Only bytes that do not parse as a certificate give no summary at all.
 * CertificateText then joins the fields with the caller's labels into "label value" lines.
 */
#include "ui/hubdialogs/CertificateText.h"

#include "hub/HubCertificates.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

namespace {

std::string NameText(const X509_NAME* name) {
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
    if (!out ||
        X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0) {
        return {};
    }
    char* data = nullptr;
    // The memory BIO's data is not null-terminated, so the returned length bounds the string.
    const long size = BIO_get_mem_data(out.get(), &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

std::string TimeText(const ASN1_TIME* time) {
    std::tm tm{};
    // ASN1_TIME_to_tm returns 1 on success. The tm fields count years from 1900 and months from 0,
    // hence the +1900 and +1 below.
    if (time == nullptr || ASN1_TIME_to_tm(time, &tm) != 1) {
        return {};
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

std::string Sha256Text(const std::vector<std::uint8_t>& der) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(der.data(), der.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
        return {};
    }
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    // Each byte becomes two upper-case hex digits, and the bytes are joined by colons. For
    // example, 0x3F gives "3F", and a 32-byte SHA-256 digest gives 95 characters.
    for (unsigned int i = 0; i < size; ++i) {
        if (i > 0) {
            text += ':';
        }
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

} // namespace

std::optional<TCertificateSummary> SummarizeCertificate(const std::vector<std::uint8_t>& der) {
    // d2i_X509 advances the pointer it is given, hence this local copy of the data pointer.
    const unsigned char* at = der.data();
    std::unique_ptr<X509, decltype(&X509_free)> certificate(
        d2i_X509(nullptr, &at, static_cast<long>(der.size())), X509_free);
    if (!certificate) {
        return std::nullopt;
    }
    TCertificateSummary summary;
    summary.Subject = NameText(X509_get_subject_name(certificate.get()));
    summary.Issuer = NameText(X509_get_issuer_name(certificate.get()));
    summary.NotBefore = TimeText(X509_get0_notBefore(certificate.get()));
    summary.NotAfter = TimeText(X509_get0_notAfter(certificate.get()));
    summary.Md5 = CertificateMd5Fingerprint(der);
    summary.Sha256 = Sha256Text(der);
    return summary;
}

std::string CertificateText(const TCertificateSummary& summary, const TCertificateLabels& labels) {
    const std::pair<const std::string*, const std::string*> lines[] = {
        {&labels.Subject, &summary.Subject},
        {&labels.Issuer, &summary.Issuer},
        {&labels.NotBefore, &summary.NotBefore},
        {&labels.NotAfter, &summary.NotAfter},
        {&labels.Md5, &summary.Md5},
        {&labels.Sha256, &summary.Sha256},
    };
    std::string text;
    for (const auto& [label, value] : lines) {
        // Every line but the first is preceded by a separator. An empty value still gives its
        // line, as the label and a space.
        if (!text.empty()) {
            text += "\r\n";
        }
        text += *label + " " + *value;
    }
    return text;
}
