#pragma once
// THubTryConnect: the connect test the hub dialog runs before it adds or changes a hub.
// On a connection of its own it checks that the device is a hub of an accepted type, logs
// in with the operator's login and password, and ends with one result code and a text:
//   connect -> "DeviceInfo.get" (id 56) -> "Auth.Session.start" (23)
//           -> "Auth.Session.login" (24) -> htcrOK with the session token.
// One attempt, never retried; a new attempt is a new test object.
//
// The test is driven by its socket's events on the main thread; OnFinished is told once
// when it has ended (where a waiting thread would have ended). The certificate is decided
// as for the hub connection itself; a rejected one ends the test with htcrSSLCertAsk, the
// fingerprint as text and its index in the trusted-certificate list as ErrorCode.
//
// Only a hub ends it with htcrOK: an accepted hardware type first, then a login answer
// with a token. A peer that closes, answers out of turn or without a token ends it with
// htcrBadRPC and the reason, and so does one that leaves a request unanswered for the
// connect time-out. What the hub sends is held to the transport's limits: the
// same cap on one WebSocket message, and no message nested deeper than HubJsonMaxDepth.

#include "hub/HubCertificates.h"
#include "hub/HubConfigTypes.h"
#include "hub/HubConnecOptions.h"
#include "hub/HubErrorTexts.h"
#include "hub/HubReceiveBuffer.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWebSocket;
class QSslError;

class THubTryConnect : public QObject {
public:
    static constexpr const char* AnswerNullText = "Answer is null!";
    static constexpr const char* BadCommandText = "Bad command!";
    static constexpr const char* TagNotNumberText = "Tag is not Number!";
    static constexpr const char* ResultNullText = "Result tag is null";
    static constexpr const char* NoSslText = "SSL library not loaded!";
    static constexpr const char* NoTokenText = "Token is null!";
    static constexpr const char* ClosedText = "Connection closed before login!";
    static constexpr const char* NoAnswerText = "No answer in time!";

    THubTryConnect();
    ~THubTryConnect() override;

    // Told once when the test has ended; the outcome is read from the properties.
    std::function<void(THubTryConnect*)> OnFinished;

    void Init(const std::string& Host, std::int32_t Port, bool UseTLS, std::uint32_t ConnectTimeout,
              const THubConnecOptions* aProxy);
    // Throws std::logic_error when Init was not called.
    void StartTry(const std::string& aLogin, const std::string& aPasswd);
    void StopTry();
    // Starts the exchange as if the socket had just connected, without one: frames come
    // from ReceiveFrame and what the test would send goes nowhere (for the fuzz target).
    void StartWithoutSocket(const std::string& aLogin, const std::string& aPasswd);
    // Handles one text frame as if it came from the socket.
    void ReceiveFrame(const std::string& frame);

    // The cap on text waiting for a line feed the transport uses (16 MiB by default); one
    // WebSocket message is refused beyond HubWebSocketMessageLimit of it.
    void SetReceiveLimit(std::size_t bytes) { FReceiveLimit = bytes; }
    std::uint64_t MessageLimit() const;

    bool Started() const { return FStarted; }
    THubTryConnectResult TryResult() const { return FConnectionResult.ConnectionResult; }
    std::uint32_t ErrorCode() const { return FConnectionResult.ErrorCode; }
    const std::string& ErrorText() const { return FErrorText; }
    const std::string& Token() const { return FToken; }
    EHubTypes DevHUBType() const { return FDevHubType; }
    // The hub's own certificate (DER) when the test ended with htcrSSLCertAsk, so that the
    // user sees what they are asked to trust; empty otherwise.
    const std::vector<std::uint8_t>& PeerCertificate() const { return FPeerCertificate; }

private:
    void Connected();
    void Disconnected();
    void Reset(const std::string& aLogin, const std::string& aPasswd);
    void HandleMessage(const std::string& text);
    void LoginStep(const std::string& saltText);
    void SslErrors(const QList<QSslError>& errors);
    void SocketError(int kind);
    void ConnectTimeOut();
    void Fail(const std::string& text);
    void Send(const std::string& text);
    void Finish();

    QPointer<QWebSocket> hWEB;
    QTimer FConnectTimer;
    QTimer FAnswerTimer;
    bool FInit = false;
    bool FStarted = false;
    bool FFinished = false;
    THTTPConnectionResult FConnectionResult;
    std::string FLogin, FPasswd;
    std::string FErrorText;
    std::string FToken;
    std::vector<std::uint8_t> FPeerCertificate;
    THubCertificateStores FStores;
    bool FVerify = false;
    bool FProbing = false;   // asking the proxy why it refused
    bool FConcluded = false; // the outcome is decided; a close after it changes nothing
    bool FSocketConnected = false;
    bool FTypeAccepted = false;
    bool FLoginSent = false;
    std::size_t FReceiveLimit = THubReceiveBuffer::DefaultLimit;
    EHubTypes FDevHubType = htKT80Hub;
    std::string FHost;
    std::int32_t FPort = 0;
    bool FUseTLS = false;
    std::uint32_t FConnectTimeOutMs = 5000;
    THubConnecOptions FProxy;
};
