/*
 * Implements a JSON-RPC 2.0 client over a QWebSocket for the hub tests. Incoming text frames are
 * buffered and cut at line feeds into parsed messages, with unparsable lines kept apart. Answers
 * are matched by request id and notifications by method, each notification handed out once. Every
 * wait pumps the event loop until its condition holds or the time runs out.
 */
#include "HubTestClient.h"

#include "support/PumpEvents.h"

#include <QCryptographicHash>
#include <QSslConfiguration>

namespace {

// Upper-case hex byte pairs joined by colons, so the result compares directly with a trusted value
// written as "AB:CD:...".
std::string Md5(const QSslCertificate& certificate) {
    return QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Md5)
        .toHex(':')
        .toUpper()
        .toStdString();
}

} // namespace

THubTestClient::THubTestClient() {
    QObject::connect(&FSocket, &QWebSocket::textMessageReceived, &FSocket,
                     [this](const QString& frame) { Received(frame); });
    // The first error's certificate fingerprint is recorded either way; errors are ignored only
    // when a non-empty trusted fingerprint matches it, so with no trusted value a wss connection
    // with certificate errors fails.
    QObject::connect(&FSocket, &QWebSocket::sslErrors, &FSocket,
                     [this](const QList<QSslError>& errors) {
                         if (errors.isEmpty())
                             return;
                         FPeerFingerprint = Md5(errors.first().certificate());
                         if (!FTrusted.empty() && FPeerFingerprint == FTrusted)
                             FSocket.ignoreSslErrors();
                     });
}

bool THubTestClient::Open(const std::string& url, const std::string& trustedMd5,
                          std::chrono::milliseconds wait) {
    FTrusted = trustedMd5;
    FSocket.open(QUrl(QString::fromStdString(url)));
    // Waiting ends as soon as the socket either connects or drops back to unconnected, so a
    // refused connection returns false at once rather than after the full wait.
    return PumpUntil(
               [this] {
                   return FSocket.state() == QAbstractSocket::ConnectedState ||
                          FSocket.state() == QAbstractSocket::UnconnectedState;
               },
               wait) &&
           FSocket.state() == QAbstractSocket::ConnectedState;
}

bool THubTestClient::IsOpen() const {
    return FSocket.state() == QAbstractSocket::ConnectedState;
}

bool THubTestClient::WaitClosed(std::chrono::milliseconds wait) {
    return PumpUntil([this] { return FSocket.state() == QAbstractSocket::UnconnectedState; }, wait);
}

// The buffer carries an unterminated tail across frames: frames "{\"a\":1}\n{" and "}\n" yield two
// messages. A line that fails to parse goes to FNotJson instead of throwing.
void THubTestClient::Received(const QString& frame) {
    FFrames.push_back(frame.toStdString());
    FBuffer += FFrames.back();
    std::size_t end;
    while ((end = FBuffer.find('\n')) != std::string::npos) {
        std::string text = FBuffer.substr(0, end);
        FBuffer.erase(0, end + 1);
        try {
            FMessages.push_back(json::parse(text));
        } catch (const json::parse_error&) {
            FNotJson.push_back(text);
        }
    }
}

int THubTestClient::Send(const std::string& method, json params) {
    // Ids start at 1 and rise by one per request, so each answer can be matched to its request.
    const int id = ++FNextId;
    json request = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
    SendFrame(request.dump() + "\n");
    return id;
}

void THubTestClient::SendFrame(const std::string& text) {
    FSocket.sendTextMessage(QString::fromStdString(text));
}

std::optional<THubTestClient::json> THubTestClient::WaitAnswer(int id,
                                                               std::chrono::milliseconds wait) {
    std::optional<json> found;
    PumpUntil(
        [&] {
            // All messages are scanned on every pump, so an answer that arrived earlier is found
            // at once; answers are not marked taken and can be found again.
            for (const auto& m : FMessages)
                if (m.contains("id") && m["id"] == id) {
                    found = m;
                    return true;
                }
            return false;
        },
        wait);
    return found;
}

THubTestClient::json THubTestClient::Call(const std::string& method, json params,
                                          std::chrono::milliseconds wait) {
    return WaitAnswer(Send(method, std::move(params)), wait).value_or(json::object());
}

std::optional<THubTestClient::json>
THubTestClient::WaitNotification(const std::string& method, std::chrono::milliseconds wait) {
    std::optional<json> found;
    PumpUntil(
        [&] {
            for (std::size_t i = 0; i < FMessages.size(); ++i) {
                const json& m = FMessages[i];
                // Only messages without an id count; FTaken's insert succeeds just once per index,
                // so each notification is returned once, earliest first.
                if (!m.contains("id") && m.value("method", "") == method &&
                    FTaken.insert(i).second) {
                    found = m["params"];
                    return true;
                }
            }
            return false;
        },
        wait);
    return found;
}

std::string THubTestClient::PassHash(const std::string& password, const std::string& salt) {
    const auto options = QByteArray::Base64UrlEncoding;
    // The salt is base64url-decoded, its bytes followed by the password's are hashed with SHA-256,
    // and the digest is base64url-encoded.
    QByteArray input = QByteArray::fromBase64(QByteArray::fromStdString(salt), options);
    input += QByteArray::fromStdString(password); // ASCII passwords: code page 1251 alike
    return QCryptographicHash::hash(input, QCryptographicHash::Sha256)
        .toBase64(options)
        .toStdString();
}

THubTestClient::json THubTestClient::Login(const std::string& login, const std::string& password) {
    json start = Call("Auth.Session.start");
    // An error answer, or the empty object after a timeout, is returned as it stands and no login
    // is sent.
    if (!start.contains("result") || !start["result"].is_string())
        return start;
    return Call("Auth.Session.login",
                {login, PassHash(password, start["result"].get<std::string>())});
}
