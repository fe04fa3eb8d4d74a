#pragma once
// The certificate the simulated hub presents over TLS: read from PEM files, or made in
// memory as a self-signed one for the host it serves (common name and subject alternative
// name = that host, an IP address entry when it is a dotted IPv4 address).

#include <QSslCertificate>
#include <QSslKey>
#include <string>

struct TSimHubCertificate {
    QSslCertificate FCertificate;
    QSslKey FKey;
};

bool LoadSimHubCertificate(const std::string& certFile, const std::string& keyFile,
                           TSimHubCertificate& out, std::string* error);
bool MakeSelfSignedSimHubCertificate(const std::string& host, TSimHubCertificate& out,
                                     std::string* error);
// MD5 of the DER form, two upper-case hex digits per byte separated by ":".
std::string SimHubFingerprint(const QSslCertificate& certificate);
