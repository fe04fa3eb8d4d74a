#include "support/WebSocketTestServer.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <stdexcept>

TWebSocketTestServer::TWebSocketTestServer()
    : FServer(std::make_unique<QWebSocketServer>("hub", QWebSocketServer::NonSecureMode)) {
    Start();
}

TWebSocketTestServer::TWebSocketTestServer(const TTestCertificate& certificate,
                                           const std::vector<TTestCertificate>& chain)
    : FServer(std::make_unique<QWebSocketServer>("hub", QWebSocketServer::SecureMode)) {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> certificates;
    certificates << QSslCertificate(QByteArray::fromStdString(certificate.CertificatePem));
    for (const auto& c : chain) {
        certificates << QSslCertificate(QByteArray::fromStdString(c.CertificatePem));
    }
    ssl.setLocalCertificateChain(certificates);
    ssl.setPrivateKey(QSslKey(QByteArray::fromStdString(certificate.KeyPem), QSsl::Ec));
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    FServer->setSslConfiguration(ssl);
    QObject::connect(FServer.get(), &QWebSocketServer::sslErrors,
                     [this](const QList<QSslError>&) { ++FTlsErrors; });
    Start();
}

TWebSocketTestServer::~TWebSocketTestServer() {
    for (const auto& client : FClients) {
        if (client) {
            client->abort();
            delete client.data();
        }
    }
    FServer->close();
}

void TWebSocketTestServer::Start() {
    if (!FServer->listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("the test WebSocket server cannot listen");
    }
    QObject::connect(FServer.get(), &QWebSocketServer::newConnection, [this] { Accept(); });
}

void TWebSocketTestServer::Accept() {
    while (FServer->hasPendingConnections()) {
        QWebSocket* client = FServer->nextPendingConnection();
        ++FConnections;
        FClients << client;
        QObject::connect(client, &QWebSocket::textMessageReceived, client,
                         [this, client](const QString& message) {
                             const std::string text = message.toStdString();
                             FReceived.push_back(text);
                             if (!FScript) {
                                 return;
                             }
                             for (const std::string& frame : FScript(text)) {
                                 client->sendTextMessage(QString::fromStdString(frame));
                             }
                         });
    }
}

quint16 TWebSocketTestServer::Port() const {
    return FServer->serverPort();
}

void TWebSocketTestServer::SendToAll(const std::string& frame) {
    for (const auto& client : FClients) {
        if (client && client->state() == QAbstractSocket::ConnectedState) {
            client->sendTextMessage(QString::fromStdString(frame));
        }
    }
}

void TWebSocketTestServer::CloseAll() {
    for (const auto& client : FClients) {
        if (client) {
            client->close();
        }
    }
}
