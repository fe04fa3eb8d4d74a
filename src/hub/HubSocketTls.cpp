/*
 * Configures TLS on hub WebSockets and collects the chain the hub presented so the certificate
 * stores can judge it. With an empty CA list every handshake raises SSL errors. DecideHubPeer
 * gathers the chain through HubPeerChain, opens the stores when needed and leaves the verdict to
 * DecideHubCertificate.
 */
#include "hub/HubSocketTls.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QWebSocket>

namespace {

std::vector<std::uint8_t> DerOf(const QSslCertificate& certificate) {
    const QByteArray der = certificate.toDer();
    return {der.begin(), der.end()};
}

} // namespace

std::vector<std::vector<std::uint8_t>> HubPeerChain(const QWebSocket& socket,
                                                    const QList<QSslError>& errors) {
    std::vector<std::vector<std::uint8_t>> chain;
    // The TLS socket is found as a child object of the WebSocket. If none is found or its chain is
    // empty, the certificates the errors name are used in error order, and one certificate may
    // appear more than once.
    if (const auto* ssl = socket.findChild<QSslSocket*>()) {
        for (const QSslCertificate& certificate : ssl->peerCertificateChain()) {
            chain.push_back(DerOf(certificate));
        }
    }
    if (chain.empty()) {
        for (const QSslError& error : errors) {
            if (!error.certificate().isNull()) {
                chain.push_back(DerOf(error.certificate()));
            }
        }
    }
    return chain;
}

void UseHubTls(QWebSocket& socket) {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setProtocol(QSsl::TlsV1_2);
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Without CA certificates no chain can verify, so the sslErrors handler always runs.
    ssl.setCaCertificates({});
    socket.setSslConfiguration(ssl);
}

THubCertificateDecision DecideHubPeer(const QWebSocket& socket, const QList<QSslError>& errors,
                                      const std::string& host, std::int32_t port,
                                      THubCertificateStores& stores) {
    const std::vector<std::vector<std::uint8_t>> chain = HubPeerChain(socket, errors);
    // Opening only when closed leaves stores the transport already opened in SetActive untouched.
    if (!stores.IsOpen()) {
        stores.Open();
    }
    return DecideHubCertificate(chain, host, port, stores);
}
