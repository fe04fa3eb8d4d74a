#pragma once
// The client end of a hub's JSON-RPC 2.0 service over a WebSocket (ws://host:port/wsapi/,
// or wss:// inside TLS), optionally through an HTTP proxy. It numbers and sends requests,
// keeps the requests still waiting for their answer, cuts the incoming text into messages
// at line feeds and hands answers, notifications and errors to its owner (the hub adapter)
// through the callbacks below, keeps the connection alive with a periodic ping, and
// decides itself whether the hub's certificate is trusted, before anything is sent.
//
// Everything runs on the main thread: the socket's events, the timers and the callbacks.
// Every callback may be left unset. A callback may close the transport (SetActive(false))
// but must not destroy it.

#include "common/DateTime.h"
#include "hub/HubCertificates.h"
#include "hub/HubConnecOptions.h"
#include "hub/HubErrorTexts.h"
#include "hub/HubQueryType.h"
#include "hub/HubReceiveBuffer.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

class QWebSocket;
class QSslError;
class THubProxyProbe;

// One request waiting for its answer.
struct THubCommType {
    std::int32_t Id = 0;
    std::uint32_t IdItem = 0; // the device or line the request is about, 0 when none
    TjqType cType = jtqUndefined;
    TDateTime cTime = 0;        // when it was sent
    std::int32_t vTryCount = 1; // pings: ping ticks counted on it
    std::chrono::steady_clock::time_point Sent{};
};

class THubTransport;

// Sender is the transport in every callback.
using TOnErrorEvent =
    std::function<void(THubTransport* Sender, TjqType errType, const std::string& Msg)>;
using TOnTransErrorEvent = std::function<void(THubTransport* Sender, TjqType errType,
                                              const std::string& Msg, std::int32_t IdCommand)>;
using TOnConnectEvent = std::function<void(THubTransport* Sender, bool Connected)>;
using TOnGetMsgEvent = std::function<void(THubTransport* Sender, const std::string& Msg)>;
// json: the message's "result" (or the error object), nullptr when the message has none.
using TJsonObjectEvent =
    std::function<void(THubTransport* Sender, std::int32_t IdCommand, const nlohmann::json* json)>;
using TJsonNotificationEvent =
    std::function<void(THubTransport* Sender, const std::string& name, const nlohmann::json& json)>;
using TOnTimeOutTransportEvent =
    std::function<void(THubTransport* Sender, std::int32_t IdCommand, TjqType qType)>;
using TOnReadyEvent =
    std::function<void(THubTransport* Sender, bool Connected, const std::string& Serial_num)>;
// iComm: the pending request answered, nullptr when no request with that id is pending.
using TCheckAnswerType = std::function<void(
    TjqType jqType, std::int32_t id, const THubCommType* iComm, const nlohmann::json& sResult)>;
using TCheckEventType =
    std::function<void(const std::string& sType, const nlohmann::json& sResult)>;

// How the last connection attempt or connection failed.
struct THubSocketFailure {
    int Kind = -1;    // QAbstractSocket::SocketError, -1 when none
    std::string Text; // the socket's error text
    THTTPConnectionResult Result;
};

class THubTransport : public QObject {
    Q_OBJECT
public:
    // Raw commands a hub leaves unanswered are answered as failed after this time.
    static constexpr std::uint32_t DefaultRequestTimeOutMs = 5000;

    explicit THubTransport(QObject* parent = nullptr);
    ~THubTransport() override;

    // --- Callbacks -------------------------------------------------------------------
    // A socket error ("Error: " + the socket's text; the socket is closed), an exception
    // while talking to the hub ("Exception: " + its message), a rejected certificate
    // (jqtVerifyPeer, the reason), a connection that could not be opened (jqtConnect,
    // "Не удалось подключиться к KT80-Hub host:port"), or a hub error answer to a request
    // of any type but 4, 8 and 37 (the request's type, or jtqUndefined without an id).
    TOnErrorEvent FOnErrorEvent;
    // A hub error answer to a request of type 4 (raw command), 8 or 37, with its id. Also
    // raised for a raw command the hub did not answer within the request time-out, and
    // for every raw command still waiting when the connection is lost: its caller gets a
    // failed read, never silence.
    TOnTransErrorEvent FOnTransErrorEvent;
    // The socket connected (after "DeviceInfo.get" was sent) or, after it had connected,
    // disconnected. A connection that never opened raises jqtConnect instead.
    TOnConnectEvent FOnConnectEvent;
    // A text frame arrived (its raw text).
    TOnGetMsgEvent FOnGetMsgEvent;
    // One complete message was cut from the received text (with its line feed).
    TOnGetMsgEvent FOnGetSplitMsgEvent;
    // A request was sent (its JSON text without the line feed).
    TOnGetMsgEvent FOnSendMsgEvent;
    // Any message with a numeric id; json is its "result" (nullptr when it has none).
    TJsonObjectEvent FOnJsonAnswer;
    // A notification arrived: its method and params.
    TJsonNotificationEvent FOnNotificationAnswer;
    // A message with an "error" member (json = the error object; id 0 without an id).
    TJsonObjectEvent FOnJsonRPCError;
    // A ping stayed unanswered too long and was given up (the owner closes the connection).
    TOnTimeOutTransportEvent FOnTimeOutEvent;
    // An exception arrived while the socket is closed and no certificate was rejected:
    // (false, empty serial).
    TOnReadyEvent FOnReadyEvent;
    // An answer with a "result" to any request but a ping (jqType jtqUndefined and iComm
    // nullptr when no request with that id is pending).
    TCheckAnswerType FCheckAnswer;
    // A notification arrived (after FOnNotificationAnswer).
    TCheckEventType FCheckEvent;

    // --- Operations ------------------------------------------------------------------
    // Closes an open socket, then sets the endpoint, TLS (1.2), the connect time-out and
    // the proxy (copied from aProxy when given; else no proxy, port 3128).
    void Init(const std::string& aHost, std::int32_t aPort, bool aUseTLS,
              std::uint32_t aConnectTimeout, const THubConnecOptions* aProxy);
    bool Active() const;
    // Opens or closes the socket; closing also stops the ping timer.
    void SetActive(bool Value);
    bool UseTLS() const { return FUseTLS; }
    void SetUseTLS(bool Value) { FUseTLS = Value; }

    // Ping interval (and answer limit) in ms and the ping ticks a ping may stay unanswered;
    // does not start the ping.
    void SetPingTimeOut(std::uint32_t VTimeOut, std::int32_t VTryCount);
    // Drops every pending ping and starts the ping timer.
    void StartPing();
    bool PingRunning() const { return FPingTimer.isActive(); }

    // Sends one request and returns its id (1, 2, 3 ... over the transport's life).
    // params: a JSON array of the method's positional values; null sends [].
    std::int32_t AddQuery(TjqType qType, std::uint32_t IdItem,
                          const nlohmann::ordered_json& params = nullptr);
    std::int32_t GetDefTimings() { return AddQuery(jqtDefTimings, 0); }
    std::int32_t GetDefOptions() { return AddQuery(jqtDefOptions, 0); }

    // Sends one message written by the caller (a JSON text without its line feed) outside
    // the numbered requests: the connect test uses its own ids. False when not connected.
    bool SendText(const std::string& json);
    // Whether "DeviceInfo.get" goes out by itself on connect (on by default; the connect
    // test sends its own).
    void SetDeviceInfoOnConnect(bool value) { FDeviceInfoOnConnect = value; }

    // Closes the certificate stores of the last handshake.
    void ReleaseStore();

    // Time after which an unanswered raw command fails (0: never).
    void SetRequestTimeOut(std::uint32_t ms);
    std::uint32_t RequestTimeOut() const { return FRequestTimeOutMs; }
    // The limit of received text waiting for its line feed (16 MiB by default); beyond it
    // the connection is closed with a socket error. One WebSocket message is refused by the
    // WebSocket layer beyond four times this limit. A message nested deeper than
    // HubJsonMaxDepth closes the connection the same way, before anyone is told of it.
    void SetReceiveLimit(std::size_t bytes);

    // Handles one received text frame as if it came from the socket (the receive path on
    // its own, for the fuzz target and for tests of the framing).
    void ReceiveFrame(const std::string& frame);

    // State for the owner and for tests.
    const std::list<THubCommType>& CommList() const { return FCommList; }
    std::int32_t LastId() const { return FIdQuery; }
    bool CertificateRejected() const { return FVerify; }
    const std::string& Host() const { return FHostIP; }
    std::int32_t Port() const { return FPort; }
    bool ProxyEnabled() const { return FProxy.FEnabled; }
    // The socket failure last seen, classified into the connect test's codes.
    const THubSocketFailure& LastSocketFailure() const { return FLastFailure; }
    // The MD5 fingerprint of the hub certificate rejected last (empty when none was), the
    // one the user would have to trust for this host and port.
    const std::string& RejectedFingerprint() const { return FRejectedFingerprint; }

private:
    void CreateSocket();
    void DropSocket();
    void OnConnected();
    void OnDisconnected();
    void OnSocketError(int kind);
    void OnSslErrors(const QList<QSslError>& errors);
    void OnConnectTimeOut();
    void ReportConnectFailure();
    void OnPingTick();
    void OnRequestTimerTick();
    void ProcessMessage(const std::string& text);
    // Closes the connection for something the hub sent: "Error: " + text to the owner.
    void Refuse(const std::string& text);
    void RaiseException(const std::string& message);
    void FailPendingRequests(const std::string& reason, bool onlyExpired);
    void ArmRequestTimer();
    std::list<THubCommType>::iterator FindPending(std::int32_t id);
    bool IsTimed(TjqType type) const;

    QPointer<QWebSocket> FSocket;
    QPointer<THubProxyProbe> FProbe;
    THubReceiveBuffer FAnswerBuf;
    THubCertificateStores FStores;
    std::string FHostIP;
    std::int32_t FPort = 0;
    bool FUseTLS = false;
    std::uint32_t FConnectTimeOutMs = 5000;
    THubConnecOptions FProxy;
    std::list<THubCommType> FCommList;
    QTimer FPingTimer;
    QTimer FConnectTimer;
    QTimer FRequestTimer;
    std::int32_t FIdQuery = 0;
    std::uint32_t FPingTimeOut = 10000;
    std::int32_t FPingTryCount = 1;
    bool FVerify = false;
    std::chrono::steady_clock::time_point FPingTime{}; // epoch: no ping sent yet
    std::uint32_t FRequestTimeOutMs = DefaultRequestTimeOutMs;
    bool FConnected = false; // the WebSocket handshake completed
    bool FCertificateDecided = false;
    bool FDeviceInfoOnConnect = true;
    std::uint32_t FConnection = 0; // counts connections ended, so a frame stops with its own
    THubSocketFailure FLastFailure;
    std::string FRejectedFingerprint;
};
