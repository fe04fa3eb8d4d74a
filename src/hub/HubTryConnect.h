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

#include "hub/HubCertificates.h"
#include "hub/HubConfigTypes.h"
#include "hub/HubConnecOptions.h"
#include "hub/HubErrorTexts.h"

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

    THubTryConnect();
    ~THubTryConnect() override;

    // Told once when the test has ended; the outcome is read from the properties.
    std::function<void(THubTryConnect*)> OnFinished;

    void Init(const std::string& Host, std::int32_t Port, bool UseTLS, std::uint32_t ConnectTimeout,
              const THubConnecOptions* aProxy);
    // Throws std::logic_error when Init was not called.
    void StartTry(const std::string& aLogin, const std::string& aPasswd);
    void StopTry();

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
    void TextFrame(const QString& frame);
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
    bool FProbing = false; // asking the proxy why it refused
    EHubTypes FDevHubType = htKT80Hub;
    std::string FHost;
    std::int32_t FPort = 0;
    bool FUseTLS = false;
    std::uint32_t FConnectTimeOutMs = 5000;
    THubConnecOptions FProxy;
};
