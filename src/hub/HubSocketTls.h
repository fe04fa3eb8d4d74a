#pragma once
// TLS on a hub's WebSocket, the same for the connection test and the working connection:
// the library gets no roots, so every chain the hub shows comes to the sslErrors handler
// and the decision about it is ours (DecideHubCertificate).

#include "hub/HubCertificates.h"

#include <QList>
#include <cstdint>
#include <string>
#include <vector>

class QSslError;
class QWebSocket;

// The chain the hub showed (its own certificate first, DER): as the TLS socket inside the
// WebSocket holds it, or when it holds none, the certificates the errors name.
std::vector<std::vector<std::uint8_t>> HubPeerChain(const QWebSocket& socket,
                                                    const QList<QSslError>& errors);

// TLS 1.2, peers verified against no roots at all.
void UseHubTls(QWebSocket& socket);

// The decision about the chain the hub showed at host:port (HubPeerChain; stores opened
// when closed).
THubCertificateDecision DecideHubPeer(const QWebSocket& socket, const QList<QSslError>& errors,
                                      const std::string& host, std::int32_t port,
                                      THubCertificateStores& stores);
