#pragma once
// A WebSocket server on loopback for the hub transport's tests, plain or over TLS with a
// given certificate chain. It records every connection and every text message it received
// and answers through a script: a function called with each received message that returns
// the frames to send back (none, one, several, or parts of messages).

#include "support/TestCertificates.h"

#include <QList>
#include <QPointer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TWebSocketTestServer {
public:
    using TScript = std::function<std::vector<std::string>(const std::string& message)>;

    // Plain WebSocket.
    TWebSocketTestServer();
    // TLS with the certificate (and its key) presented, followed by the chain certificates.
    TWebSocketTestServer(const TTestCertificate& certificate,
                         const std::vector<TTestCertificate>& chain);
    ~TWebSocketTestServer();

    quint16 Port() const;
    void SetScript(TScript script) { FScript = std::move(script); }

    // Sends a frame to every open connection.
    void SendToAll(const std::string& frame);
    // Closes every connection from the server's side.
    void CloseAll();

    int Connections() const { return FConnections; }
    // Every text message received, in order (each with its line feed).
    const std::vector<std::string>& Received() const { return FReceived; }
    // TLS errors the server saw in its handshakes.
    int TlsErrors() const { return FTlsErrors; }

private:
    void Start();
    void Accept();

    std::unique_ptr<QWebSocketServer> FServer;
    QList<QPointer<QWebSocket>> FClients;
    TScript FScript;
    std::vector<std::string> FReceived;
    int FConnections = 0;
    int FTlsErrors = 0;
};
