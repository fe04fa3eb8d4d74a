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

// TLS 1.2, peers verified against no roots at all.
void UseHubTls(QWebSocket& socket);

// The decision about the chain the hub showed at host:port (stores opened when closed):
// the chain as the TLS socket inside the WebSocket holds it (the hub's own certificate
// first), or when it holds none, the certificates the errors name.
THubCertificateDecision DecideHubPeer(const QWebSocket& socket, const QList<QSslError>& errors,
                                      const std::string& host, std::int32_t port,
                                      THubCertificateStores& stores);
