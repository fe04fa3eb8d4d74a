/*
 * Runs a one-off connection test against a hub. It opens a WebSocket (ws or wss, through the
 * configured proxy when enabled) and then walks a fixed login dialogue of three requests with ids
 * 56, 23 and 24. The outcome is recorded in FConnectionResult and FErrorText. Init must come
 * before StartTry, and StartTry resets every per-try field, so one object can run many tries.
 * Socket errors, time-outs, certificate rejections and hub answers all end in StopTry, and Finish
 * then calls OnFinished at most once per try.
 */
#include "hub/HubTryConnect.h"

#include "hub/HubJsonDepth.h"
#include "hub/HubJsonText.h"
#include "hub/HubPassHash.h"
#include "hub/HubProxyProbe.h"
#include "hub/HubSocketProxy.h"
#include "hub/HubSocketTls.h"

#include <QSslSocket>
#include <QWebSocket>
#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {

// The hub's message that means a wrong login or password.
constexpr const char* IncorrectInputText = "incorrect input value";

// Lower-cases byte by byte through unsigned char, so bytes above 127 reach std::tolower without a
// negative value. It is used to compare hub and socket error texts without regard to case.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// Both timers are single-shot: the connect timer guards the opening of the socket, and the answer
// timer guards each request sent by Send. The answer timer fails the test only while a try runs
// undecided, so a tick that lands after the outcome changes nothing.
THubTryConnect::THubTryConnect() {
    FConnectTimer.setSingleShot(true);
    QObject::connect(&FConnectTimer, &QTimer::timeout, this, [this] { ConnectTimeOut(); });
    FAnswerTimer.setSingleShot(true);
    QObject::connect(&FAnswerTimer, &QTimer::timeout, this, [this] {
        if (FStarted && !FConcluded) {
            Fail(NoAnswerText);
        }
    });
}

// OnFinished is cleared and the socket's signals detached before abort, so tearing down cannot
// call back into the owner. The socket is deleted at once because its parent is going away.
THubTryConnect::~THubTryConnect() {
    OnFinished = nullptr;
    if (hWEB) {
        QObject::disconnect(hWEB.data(), nullptr, this, nullptr);
        hWEB->abort();
        delete hWEB.data();
    }
    FStores.Release();
}

// Only stores the parameters; no socket exists until StartTry. Without a proxy, the previous proxy
// settings stay but are disabled.
void THubTryConnect::Init(const std::string& Host, std::int32_t Port, bool UseTLS,
                          std::uint32_t ConnectTimeout, const THubConnecOptions* aProxy) {
    FHost = Host;
    FPort = Port;
    FUseTLS = UseTLS;
    FConnectTimeOutMs = ConnectTimeout;
    FVerify = false;
    if (aProxy != nullptr) {
        FProxy.Assign(aProxy);
    } else {
        FProxy.FEnabled = false;
    }
    FInit = true;
}

// Throws std::logic_error if Init was never called. The socket is a child of this object, and its
// incoming message size is capped by MessageLimit.
void THubTryConnect::StartTry(const std::string& aLogin, const std::string& aPasswd) {
    if (!FInit) {
        throw std::logic_error("THubTryConnect: parameters not init!");
    }
    Reset(aLogin, aPasswd);
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    hWEB = socket;
    socket->setMaxAllowedIncomingMessageSize(MessageLimit());
    UseHubProxy(*socket, FProxy);
    if (FUseTLS) {
        // Without TLS support the test ends at once as htcrBadSSL; the socket never connected, so
        // StopTry finishes directly.
        if (!QSslSocket::supportsSsl()) {
            FConnectionResult = {0, htcrBadSSL};
            FErrorText = NoSslText;
            StopTry();
            return;
        }
        // Every chain comes to SslErrors, the decision is ours.
        UseHubTls(*socket);
        QObject::connect(socket, &QWebSocket::sslErrors, this,
                         [this](const QList<QSslError>& errors) { SslErrors(errors); });
    }
    QObject::connect(socket, &QWebSocket::connected, this, [this] { Connected(); });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this] { Disconnected(); });
    QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                     [this](const QString& frame) { ReceiveFrame(frame.toStdString()); });
    QObject::connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                     [this](QAbstractSocket::SocketError kind) { SocketError(kind); });
    FStarted = true;
    const QString url = QString::fromStdString((FUseTLS ? "wss://" : "ws://") + FHost + ":" +
                                               std::to_string(FPort) + "/wsapi/");
    FConnectTimer.start(static_cast<int>(FConnectTimeOutMs));
    socket->open(QUrl(url));
}

// Detaches and aborts the socket of an earlier try and uses deleteLater, since this may run inside
// one of that socket's signal handlers. Every per-try flag and result is then cleared, so each try
// starts from an empty outcome.
void THubTryConnect::Reset(const std::string& aLogin, const std::string& aPasswd) {
    if (hWEB) {
        QObject::disconnect(hWEB.data(), nullptr, this, nullptr);
        hWEB->abort();
        hWEB->deleteLater();
        hWEB = nullptr;
    }
    FStarted = false;
    FFinished = false;
    FProbing = false;
    FConcluded = false;
    FSocketConnected = false;
    FTypeAccepted = false;
    FLoginSent = false;
    FConnectionResult = {};
    FErrorText.clear();
    FToken.clear();
    FPeerCertificate.clear();
    FLogin = aLogin;
    FPasswd = aPasswd;
}

// Runs the dialogue with no socket. Connected calls Send, which does nothing while hWEB is null
// and then starts no answer timer, so answers fed to ReceiveFrame drive every step.
void THubTryConnect::StartWithoutSocket(const std::string& aLogin, const std::string& aPasswd) {
    Reset(aLogin, aPasswd);
    FStarted = true;
    Connected();
}

std::uint64_t THubTryConnect::MessageLimit() const {
    return HubWebSocketMessageLimit(FReceiveLimit);
}

// Marks the outcome decided, then ends the try. A connected socket is closed gracefully, and
// Disconnected finishes the try later. Any other socket is detached and aborted so that no further
// signals arrive, and Finish runs here.
void THubTryConnect::StopTry() {
    FConcluded = true;
    if (hWEB && hWEB->state() == QAbstractSocket::ConnectedState) {
        hWEB->close(); // the disconnect ends the test
        return;
    }
    if (hWEB) {
        QObject::disconnect(hWEB.data(), nullptr, this, nullptr);
        hWEB->abort();
    }
    FStarted = false;
    Finish();
}

// Can be called more than once: the timers stop every time, but the stores are released and
// OnFinished runs only on the first call of a try.
void THubTryConnect::Finish() {
    FConnectTimer.stop();
    FAnswerTimer.stop();
    FStarted = false;
    if (FFinished) {
        return;
    }
    FFinished = true;
    FStores.Release();
    if (OnFinished) {
        OnFinished(this);
    }
}

// Each message goes out with a trailing line feed, the delimiter ReceiveFrame splits on.
// Restarting the answer timer gives each request a full connect time-out of its own.
void THubTryConnect::Send(const std::string& text) {
    if (hWEB) {
        hWEB->sendTextMessage(QString::fromStdString(text + "\n"));
        // Each request is answered within the connect time-out, or the test ends.
        FAnswerTimer.start(static_cast<int>(FConnectTimeOutMs));
    }
}

void THubTryConnect::Fail(const std::string& text) {
    FConnectionResult.ConnectionResult = htcrBadRPC;
    FErrorText = text;
    StopTry();
}

// Reached from the connected signal or from StartWithoutSocket. Id 56 is the id HandleMessage
// expects for the device info answer.
void THubTryConnect::Connected() {
    FConnectTimer.stop();
    FSocketConnected = true;
    nlohmann::ordered_json request;
    request["jsonrpc"] = "2.0";
    request["id"] = 56;
    request["method"] = "DeviceInfo.get";
    Send(request.dump());
}

// If the socket never connected and no outcome is set, the socket's error or the connect time-out
// still has to decide the result. An outcome already set, for example by a certificate rejection,
// finishes the try here.
void THubTryConnect::Disconnected() {
    if (!FSocketConnected && !FConcluded) {
        return; // a connection that never stood: its error or the time-out ends the test
    }
    if (!FConcluded) {
        // The hub went before the test came to an end: no hub that can be used.
        FConnectionResult.ConnectionResult = htcrBadRPC;
        FErrorText = ClosedText;
        // A close with CloseCodeTooMuchData is reported as an oversized message instead of a plain
        // close. For example, a MessageLimit of 1001 reads "larger than 1000 bytes".
        if (hWEB && hWEB->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData) {
            FErrorText = "the hub sent a WebSocket message larger than " +
                         std::to_string(MessageLimit() - 1) + " bytes";
        }
        FConcluded = true;
    }
    Finish();
}

// Frames outside a running try, or after its outcome, are dropped. Any frame stops the answer
// timer, and a frame of whitespace only fails with AnswerNullText.
void THubTryConnect::ReceiveFrame(const std::string& text) {
    if (!FStarted || FConcluded) {
        return;
    }
    FAnswerTimer.stop();
    if (text.find_first_not_of(" \t\n\r\f\v") == std::string::npos) {
        Fail(AnswerNullText);
        return;
    }
    // Only this frame: text after its last line feed is dropped.
    std::size_t start = 0;
    // The loop handles each message ended by a line feed and stops as soon as one of them decides
    // the outcome. For example, the frame "A\nB\nC" handles A and B, while C has no line feed and
    // is dropped.
    for (std::size_t lf = text.find('\n'); lf != std::string::npos && FStarted && !FConcluded;
         lf = text.find('\n', start)) {
        HandleMessage(text.substr(start, lf - start));
        start = lf + 1;
    }
}

// A message must be a JSON object with a numeric id. An "error" member ends the test before the
// result is read, and the id together with the step flags picks the dialogue step it answers.
void THubTryConnect::HandleMessage(const std::string& text) {
    nlohmann::json message;
    try {
        message = ParseHubJson(text);
    } catch (const std::exception& e) {
        // A parse failure ends the test as htcrBadRPC, with the exception's message as the text.
        Fail(e.what());
        return;
    }
    if (!message.is_object() || !message.contains("id")) {
        Fail(BadCommandText);
        return;
    }
    const auto& id = message["id"];
    if (!id.is_number()) {
        Fail(TagNotNumberText);
        return;
    }
    if (const auto error = message.find("error"); error != message.end()) {
        FConnectionResult.ConnectionResult = htcrBadRPC;
        // A missing or non-integer code becomes -1 and a missing message becomes an empty text, so
        // the error text can read "(-1) ".
        const int code =
            error->is_object() && error->contains("code") && (*error)["code"].is_number_integer()
                ? (*error)["code"].get<int>()
                : -1;
        const std::string text =
            error->is_object() && error->contains("message") && (*error)["message"].is_string()
                ? (*error)["message"].get<std::string>()
                : std::string();
        // "incorrect input value", in any case, gives htcrBadLogin with the hub's own text. Any
        // other error gives "(code) message", for example "(-32601) Method not found".
        if (Lower(text) == IncorrectInputText) {
            FConnectionResult.ConnectionResult = htcrBadLogin;
            FErrorText = text;
        } else {
            FErrorText = "(" + std::to_string(code) + ") " + text;
        }
        StopTry();
        return;
    }
    const auto result = message.find("result");
    if (result == message.end() || result->is_null()) {
        Fail(ResultNullText);
        return;
    }
    // An id that is numeric but not an integer, such as 56.0, becomes -1 and matches no step, so
    // it fails with BadCommandText.
    const std::int64_t number = id.is_number_integer() ? id.get<std::int64_t>() : -1;
    // The step flags let each answer count only once and in order: 56 before the type is accepted,
    // 23 after it and before the login, and 24 after the login was sent.
    if (number == 56 && !FTypeAccepted) {
        if (!result->is_object() || !result->contains("hardware_type") ||
            !(*result)["hardware_type"].is_string()) {
            FConnectionResult.ConnectionResult = htcrBadRPC;
            // The whole received message becomes the error text when hardware_type is missing or
            // not a string.
            FErrorText = text;
            StopTry();
            return;
        }
        const std::string type = (*result)["hardware_type"].get<std::string>();
        // An accepted type is kept and the session start (id 23) follows. An unknown type ends the
        // test as htcrBadDevice, with the type as the text.
        if (const auto accepted = FindHubType(type)) {
            FDevHubType = *accepted;
            FTypeAccepted = true;
            nlohmann::ordered_json request;
            request["jsonrpc"] = "2.0";
            request["id"] = 23;
            request["method"] = "Auth.Session.start";
            Send(request.dump());
        } else {
            FConnectionResult.ConnectionResult = htcrBadDevice;
            FErrorText = type;
            StopTry();
        }
    } else if (number == 23 && FTypeAccepted && !FLoginSent) {
        // The session start's result is the salt: a string is passed as it is, and anything else
        // as its JSON text.
        LoginStep(result->is_string() ? result->get<std::string>() : result->dump());
    } else if (number == 24 && FLoginSent) {
        // The token is the result itself or its "token" member.
        const nlohmann::json* token = &*result;
        if (result->is_object()) {
            const auto member = result->find("token");
            token = member != result->end() ? &*member : nullptr;
        }
        // A missing token member, a non-string or an empty string fails with NoTokenText. Only a
        // non-empty string token gives htcrOK.
        if (token == nullptr || !token->is_string() || token->get<std::string>().empty()) {
            Fail(NoTokenText);
            return;
        }
        FConnectionResult.ConnectionResult = htcrOK;
        FToken = token->get<std::string>();
        FErrorText.clear();
        StopTry();
    } else {
        Fail(BadCommandText);
    }
}

// Unescapes the salt, hashes the password with it and sends Auth.Session.login (id 24) with the
// login and the escaped hash. An empty password skips hashing and sends an empty hash. An empty
// hash for a non-empty password ends the test as htcrBadSSL.
void THubTryConnect::LoginStep(const std::string& saltText) {
    try {
        const std::string salt = JsonUnescape(saltText);
        std::string hash;
        if (!FPasswd.empty()) {
            hash = MakePassHash(FPasswd, salt);
            if (hash.empty()) {
                FConnectionResult.ConnectionResult = htcrBadSSL;
                FErrorText = NoSslText;
                StopTry();
                return;
            }
        }
        nlohmann::ordered_json request;
        request["jsonrpc"] = "2.0";
        request["id"] = 24;
        request["method"] = "Auth.Session.login";
        request["params"] = nlohmann::ordered_json::array({FLogin, JsonEscape(hash)});
        // The replace error handler writes invalid UTF-8 in the login as U+FFFD instead of
        // throwing.
        Send(request.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
        // Set only after the send, so an id 24 answer counts only once the login request has gone
        // out.
        FLoginSent = true;
    } catch (const std::exception& e) {
        // Any exception from unescaping, hashing or serialising ends the test as htcrUnknown, with
        // its message as the text.
        FConnectionResult.ConnectionResult = htcrUnknown;
        FErrorText = e.what();
        StopTry();
    }
}

// DecideHubPeer judges the chain for this host and port. An accepted chain lets the handshake
// continue by ignoring the errors.
void THubTryConnect::SslErrors(const QList<QSslError>& errors) {
    if (!hWEB) {
        return;
    }
    const THubCertificateDecision decision = DecideHubPeer(*hWEB, errors, FHost, FPort, FStores);
    if (decision.Accepted) {
        hWEB->ignoreSslErrors();
        return;
    }
    // Not ignoring the errors ends the handshake; the user is asked about the fingerprint.
    FVerify = true;
    FConnectionResult.ConnectionResult = htcrSSLCertAsk;
    FErrorText = decision.Fingerprint;
    if (auto chain = HubPeerChain(*hWEB, errors); !chain.empty()) {
        FPeerCertificate = std::move(chain.front());
    }
    FConnectionResult.ErrorCode = static_cast<std::uint32_t>(
        TUserTrustedCertificateList::Instance().AddCert(decision.Fingerprint, FHost, FPort));
}

void THubTryConnect::SocketError(int kind) {
    if (FConcluded) {
        return; // the close that follows an outcome changes nothing
    }
    const std::string text = hWEB ? hWEB->errorString().toStdString() : std::string();
    // The socket's text becomes the outcome only when no certificate was rejected. A text
    // containing "error connecting with ssl" gives htcrBadSSL, and ClassifySocketError then
    // refines the result from the error kind.
    if (!FVerify) {
        FConnectionResult.ConnectionResult = htcrUnknown;
        FErrorText = text;
        if (Lower(text).find("error connecting with ssl") != std::string::npos) {
            FConnectionResult.ConnectionResult = htcrBadSSL;
        }
    }
    ClassifySocketError(kind, text, FConnectionResult);
    if (FProxy.FEnabled && kind == QAbstractSocket::ProxyProtocolError && !FProbing) {
        // Qt does not say what the proxy answered; its status line tells a refused login.
        FProbing = true;
        // A proxy protocol error is probed only once per try. The socket is abandoned first, so
        // none of its later signals reach this object while the probe runs.
        if (hWEB) {
            QObject::disconnect(hWEB.data(), nullptr, this, nullptr);
            hWEB->abort();
        }
        new THubProxyProbe(
            FProxy, FHost, FPort,
            [this, kind](const std::string& statusLine) {
                if (!statusLine.empty()) {
                    FErrorText += " (" + statusLine + ")";
                    ClassifySocketError(kind, FErrorText, FConnectionResult);
                    const int status = THubProxyProbe::StatusCodeOf(statusLine);
                    // A proxy status of 401 or 407 becomes htcrBadProxy with code 407, whatever
                    // the classification gave.
                    if (status == 401 || status == 407) {
                        FConnectionResult = {407, htcrBadProxy};
                    }
                }
                // The try ends here whether or not the probe returned a status line.
                StopTry();
            },
            this);
        return;
    }
    StopTry();
}

void THubTryConnect::ConnectTimeOut() {
    // Ignored when there is no socket or it has connected, so a late tick cannot end a working
    // test. Detaching before abort keeps the socket's error and disconnected signals from
    // reporting too. A rejected certificate keeps its outcome, and the time-out is classified as
    // SocketTimeoutError.
    if (!hWEB || hWEB->state() == QAbstractSocket::ConnectedState) {
        return;
    }
    QObject::disconnect(hWEB.data(), nullptr, this, nullptr);
    hWEB->abort();
    const std::string text = "connect timed out";
    if (!FVerify) {
        FConnectionResult.ConnectionResult = htcrUnknown;
        FErrorText = text;
    }
    ClassifySocketError(QAbstractSocket::SocketTimeoutError, text, FConnectionResult);
    StopTry();
}
