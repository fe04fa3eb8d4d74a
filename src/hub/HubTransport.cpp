/*
 * Runs the JSON-RPC link to a hub over a WebSocket, optionally TLS and optionally through an HTTP
 * proxy. Init stores the target, and SetActive(true) builds a fresh socket and opens it under a
 * connect timer. The socket's signals then drive OnConnected, OnDisconnected, OnSocketError and
 * ReceiveFrame. AddQuery records each request in FCommList with its send time, and ProcessMessage
 * settles the entry when an answer with that id arrives. Raw commands are timed by a single-shot
 * request timer and pings by a periodic ping timer. Every outcome reaches the owner only through
 * the optional callback members.
 */
#include "hub/HubTransport.h"

#include "hub/HubJsonDepth.h"
#include "hub/HubProxyProbe.h"
#include "hub/HubSocketProxy.h"
#include "hub/HubSocketTls.h"
#include "support/LangDataModule.h"

#include <QAbstractSocket>
#include <QNetworkRequest>
#include <QSslError>
#include <QUrl>
#include <QWebSocket>
#include <cmath>
#include <limits>

namespace {

// Once the TCP connection (or the proxy's tunnel) stands, the TLS and WebSocket handshakes
// get at least this long: a peer that accepts and then stays silent must not hold the
// connection attempt for ever.
constexpr std::uint32_t MinHandshakeTimeOutMs = 10000;

// Calls an optional callback only when it is set, so any event member may stay empty.
template <class F, class... Args> void Raise(const F& callback, Args&&... args) {
    if (callback) {
        callback(std::forward<Args>(args)...);
    }
}

// A 32-bit request id from a JSON number; false for anything else.
bool RequestIdOf(const nlohmann::json& value, std::int32_t& id) {
    // Integers must fit a signed 32-bit value; unsigned ones need only the upper check. For
    // example 3 gives 3, and 2147483648 gives false.
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto v = value.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
                return false;
            }
            id = static_cast<std::int32_t>(v);
            return true;
        }
        const auto v = value.get<std::int64_t>();
        if (v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max()) {
            return false;
        }
        id = static_cast<std::int32_t>(v);
        return true;
    }
    // Floats count only when whole and in range: 3.0 gives 3, while 3.5 and 1e10 give false. The
    // negated comparison also rejects NaN.
    if (value.is_number_float()) {
        const double v = value.get<double>();
        if (!(v >= std::numeric_limits<std::int32_t>::min() &&
              v <= std::numeric_limits<std::int32_t>::max()) ||
            std::floor(v) != v) {
            return false;
        }
        id = static_cast<std::int32_t>(v);
        return true;
    }
    return false;
}

// Returns -1 when error is no object, has no code, or its code is not a 32-bit whole number (the
// id conversion is reused).
std::int32_t ErrorCodeOf(const nlohmann::json& error) {
    if (!error.is_object()) {
        return -1;
    }
    const auto code = error.find("code");
    std::int32_t value = -1;
    if (code == error.end() || !RequestIdOf(*code, value)) {
        return -1;
    }
    return value;
}

// Empty text when error is no object or its message is not a string.
std::string ErrorMessageOf(const nlohmann::json& error) {
    if (!error.is_object()) {
        return {};
    }
    const auto message = error.find("message");
    return message != error.end() && message->is_string() ? message->get<std::string>()
                                                          : std::string();
}

} // namespace

THubTransport::THubTransport(QObject* parent) : QObject(parent) {
    // A precise timer keeps ping ticks close to the interval, because OnPingTick compares elapsed
    // times against the same time-out.
    FPingTimer.setTimerType(Qt::PreciseTimer);
    FPingTimer.setInterval(static_cast<int>(FPingTimeOut));
    connect(&FPingTimer, &QTimer::timeout, this, &THubTransport::OnPingTick);
    FConnectTimer.setSingleShot(true);
    connect(&FConnectTimer, &QTimer::timeout, this, &THubTransport::OnConnectTimeOut);
    FRequestTimer.setSingleShot(true);
    connect(&FRequestTimer, &QTimer::timeout, this, &THubTransport::OnRequestTimerTick);
}

THubTransport::~THubTransport() {
    // The owner is going: nothing is reported any more.
    FOnErrorEvent = nullptr;
    FOnTransErrorEvent = nullptr;
    FOnConnectEvent = nullptr;
    FOnGetMsgEvent = nullptr;
    FOnGetSplitMsgEvent = nullptr;
    FOnSendMsgEvent = nullptr;
    FOnJsonAnswer = nullptr;
    FOnNotificationAnswer = nullptr;
    FOnJsonRPCError = nullptr;
    FOnTimeOutEvent = nullptr;
    FOnReadyEvent = nullptr;
    FCheckAnswer = nullptr;
    FCheckEvent = nullptr;
    FPingTimer.stop();
    FConnectTimer.stop();
    FRequestTimer.stop();
    // Signals are cut before the abort so it cannot call back into a transport being destroyed.
    // The socket is a child of this object and is deleted at once.
    if (FSocket) {
        QObject::disconnect(FSocket, nullptr, this, nullptr);
        FSocket->abort();
        delete FSocket.data();
    }
    ReleaseStore();
}

void THubTransport::Init(const std::string& aHost, std::int32_t aPort, bool aUseTLS,
                         std::uint32_t aConnectTimeout, const THubConnecOptions* aProxy) {
    // Re-initialising an open transport first tears the current connection down; a link that was
    // up is reported as lost.
    if (FSocket) {
        SetActive(false);
    }
    FHostIP = aHost;
    FPort = aPort;
    FUseTLS = aUseTLS;
    FConnectTimeOutMs = aConnectTimeout;
    if (aProxy != nullptr) {
        FProxy.Assign(aProxy);
    } else {
        FProxy.Clear();
        // Without options the proxy settings are cleared and given port 3128.
        FProxy.FPort = 3128;
    }
}

bool THubTransport::Active() const {
    return FSocket && FSocket->state() == QAbstractSocket::ConnectedState;
}

void THubTransport::CreateSocket() {
    DropSocket();
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    FSocket = socket;
    // The incoming message limit is derived from the answer buffer's limit. A larger message
    // closes the socket with CloseCodeTooMuchData, which OnDisconnected reports.
    socket->setMaxAllowedIncomingMessageSize(HubWebSocketMessageLimit(FAnswerBuf.Limit()));
    UseHubProxy(*socket, FProxy);
    if (FUseTLS) {
        // Every chain comes to OnSslErrors before the handshake completes.
        UseHubTls(*socket);
        connect(socket, &QWebSocket::sslErrors, this, &THubTransport::OnSslErrors);
    }
    connect(socket, &QWebSocket::connected, this, &THubTransport::OnConnected);
    connect(socket, &QWebSocket::disconnected, this, &THubTransport::OnDisconnected);
    // Each text frame goes to ReceiveFrame as UTF-8, where it is split into line-ended messages.
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this](const QString& frame) { ReceiveFrame(frame.toStdString()); });
    connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError kind) { OnSocketError(static_cast<int>(kind)); });
}

// Signals are cut before the abort so it cannot re-enter OnDisconnected or OnSocketError.
// deleteLater is used because this may run inside one of the socket's own signal handlers.
void THubTransport::DropSocket() {
    if (!FSocket) {
        return;
    }
    QWebSocket* socket = FSocket.data();
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
    FSocket = nullptr;
}

void THubTransport::SetActive(bool Value) {
    if (Value) {
        // A socket still connecting or connected is left alone, so repeated activation does not
        // restart an attempt.
        if (FSocket && FSocket->state() != QAbstractSocket::UnconnectedState) {
            return;
        }
        CreateSocket();
        // Per-link state is reset before opening: any partial message, the certificate decision
        // and the last failure from the previous link.
        FAnswerBuf.Clear();
        FConnected = false;
        FCertificateDecided = false;
        FLastFailure = {};
        if (FUseTLS) {
            FStores.Open();
        }
        QUrl url;
        url.setScheme(FUseTLS ? "wss" : "ws");
        url.setHost(QString::fromStdString(FHostIP));
        url.setPort(FPort);
        url.setPath("/wsapi/");
        FSocket->open(QNetworkRequest(url));
        // The time-out bounds the TCP connection; the handshakes on it get their own.
        if (auto* tcp =
                FSocket->findChild<QAbstractSocket*>(QString(), Qt::FindDirectChildrenOnly)) {
            // When TCP connects, the connect timer restarts with at least 10 s for the handshakes.
            // A 3000 ms connect time-out thus allows 10000 ms from TCP connect on, while 15000
            // keeps 15000.
            connect(tcp, &QAbstractSocket::connected, this, [this] {
                FConnectTimer.start(
                    static_cast<int>(std::max(FConnectTimeOutMs, MinHandshakeTimeOutMs)));
            });
        }
        // This first start covers only the TCP connection, including a proxy tunnel.
        FConnectTimer.start(static_cast<int>(FConnectTimeOutMs));
        return;
    }
    FConnectTimer.stop();
    if (FSocket) {
        QWebSocket* socket = FSocket.data();
        // Only a connected socket gets a closing frame, which is flushed from the TCP socket
        // before the abort drops it.
        if (socket->state() == QAbstractSocket::ConnectedState) {
            socket->close();
            if (auto* tcp =
                    socket->findChild<QAbstractSocket*>(QString(), Qt::FindDirectChildrenOnly)) {
                tcp->flush();
            }
        }
        socket->abort();
        // The loss is reported directly so the owner hears it and raw commands fail even if no
        // socket signal follows. A second call is a no-op because FConnected is cleared.
        if (FConnected) {
            OnDisconnected();
        }
    }
    FPingTimer.stop();
}

void THubTransport::OnConnected() {
    FConnectTimer.stop();
    // FCertificateDecided is set only in OnSslErrors. A TLS link that connects without it is
    // dropped before FConnected is set, so nothing is ever sent on it.
    if (FUseTLS && !FCertificateDecided) {
        // Never talk to a hub whose certificate the program has not judged.
        DropSocket();
        RaiseException("the hub's certificate was not checked");
        return;
    }
    FConnected = true;
    // With FDeviceInfoOnConnect, a device info request is the first request of every link.
    if (FDeviceInfoOnConnect) {
        AddQuery(jqtDevInfoGet, 0);
    }
    Raise(FOnConnectEvent, this, true);
}

void THubTransport::OnDisconnected() {
    FConnectTimer.stop();
    // Only a link reported up is reported down. Socket signal, SetActive, socket errors and Refuse
    // can all call this, yet each link yields one report.
    if (!FConnected) {
        return;
    }
    FConnected = false;
    // Raising FConnection lets ReceiveFrame stop handling the rest of a frame whose link has just
    // ended.
    ++FConnection;
    FAnswerBuf.Clear();
    if (FSocket && FSocket->state() != QAbstractSocket::UnconnectedState) {
        FSocket->abort();
    }
    // The close code is read before the failure callbacks run.
    const bool tooLarge =
        FSocket && FSocket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData;
    // Only timed requests (raw commands) fail here, all of them whatever their age. Other entries
    // stay in FCommList.
    FailPendingRequests(TLangDataModule::GetInstance().GetTextOrDefault("hub_link_lost_requests"),
                        false);
    Raise(FOnConnectEvent, this, false);
    if (tooLarge) {
        const std::string text = "a WebSocket message was larger than " +
                                 std::to_string(HubWebSocketMessageLimit(FAnswerBuf.Limit()) - 1) +
                                 " bytes";
        // Kind -1, as in Refuse, marks a failure found by the transport rather than a socket error
        // code.
        FLastFailure = {-1, text, {}};
        Raise(FOnErrorEvent, this, jqtWSError, "Error: " + text);
    }
}

// The error and its classification are stored first, so the owner can read them from inside the
// error callbacks.
void THubTransport::OnSocketError(int kind) {
    const std::string text = FSocket ? FSocket->errorString().toStdString() : std::string();
    FLastFailure.Kind = kind;
    FLastFailure.Text = text;
    FLastFailure.Result = {};
    ClassifySocketError(kind, text, FLastFailure.Result);
    // An error on an established link counts as a loss: the disconnect is reported first, then the
    // error.
    if (FConnected) {
        if (FSocket) {
            FSocket->abort();
        }
        OnDisconnected();
        Raise(FOnErrorEvent, this, jqtWSError, "Error: " + text);
        return;
    }
    // The error ends the attempt, so the connect timer must not report a second failure.
    FConnectTimer.stop();
    if (FSocket) {
        FSocket->abort();
    }
    if (FProxy.FEnabled && kind == QAbstractSocket::ProxyProtocolError) {
        // Qt does not say what the proxy answered; its status line tells a refused login.
        auto* probe = new THubProxyProbe(
            FProxy, FHostIP, FPort,
            [this](const std::string& statusLine) {
                // An empty status line means the probe learned nothing, and the socket's
                // classification stands. Otherwise the line is appended and classified again. Both
                // 401 and 407 count as a refused proxy login: "HTTP/1.1 407 Proxy Authentication
                // Required" gives {407, htcrBadProxy}.
                if (!statusLine.empty()) {
                    FLastFailure.Text += " (" + statusLine + ")";
                    ClassifySocketError(FLastFailure.Kind, FLastFailure.Text, FLastFailure.Result);
                    const int status = THubProxyProbe::StatusCodeOf(statusLine);
                    if (status == 401 || status == 407) {
                        FLastFailure.Result = {407, htcrBadProxy};
                    }
                }
                // The connect failure is reported only once the probe has answered.
                ReportConnectFailure();
            },
            this);
        // Kept so ReportConnectFailure can release the probe.
        FProbe = probe;
        return;
    }
    ReportConnectFailure();
}

void THubTransport::ReportConnectFailure() {
    // The probe is deleted later because this may run inside the probe's own callback.
    if (FProbe) {
        FProbe->deleteLater();
        FProbe = nullptr;
    }
    Raise(FOnErrorEvent, this, jqtConnect,
          TLangDataModule::GetInstance().GetTextOrDefault("hub_connect_failed") + FHostIP + ":" +
              std::to_string(FPort));
}

// A tick that comes after connecting, or after the socket is gone, does nothing.
void THubTransport::OnConnectTimeOut() {
    if (FConnected || !FSocket) {
        return;
    }
    // Dropped without signals, so the report below is this attempt's only one.
    DropSocket();
    FLastFailure.Kind = QAbstractSocket::SocketTimeoutError;
    FLastFailure.Text = "connect timed out";
    FLastFailure.Result = {};
    ClassifySocketError(FLastFailure.Kind, FLastFailure.Text, FLastFailure.Result);
    ReportConnectFailure();
}

void THubTransport::OnSslErrors(const QList<QSslError>& errors) {
    if (!FSocket) {
        return;
    }
    const THubCertificateDecision decision =
        DecideHubPeer(*FSocket, errors, FHostIP, FPort, FStores);
    // Marked decided whether the chain is accepted or not, so OnConnected passes only judged
    // links.
    FCertificateDecided = true;
    if (decision.Accepted) {
        // Ignoring the errors lets the handshake finish.
        FSocket->ignoreSslErrors();
        return;
    }
    // Not ignoring the errors ends the handshake before any byte of ours goes out.
    FVerify = true;
    // The refused certificate and its fingerprint stay in the transport for the owner to read.
    FRejectedFingerprint = decision.Fingerprint;
    FRejectedCertificate = decision.Certificate;
    Raise(FOnErrorEvent, this, jqtVerifyPeer, decision.Text);
}

void THubTransport::ReleaseStore() {
    FStores.Release();
}

void THubTransport::SetPingTimeOut(std::uint32_t VTimeOut, std::int32_t VTryCount) {
    FPingTimeOut = VTimeOut;
    FPingTryCount = VTryCount;
    FPingTimer.setInterval(static_cast<int>(VTimeOut));
}

void THubTransport::StartPing() {
    // Pings left from an earlier link are dropped so they are not counted as timed out on this
    // one.
    FCommList.remove_if([](const THubCommType& entry) { return entry.cType == jqtPing; });
    FPingTimer.start();
}

void THubTransport::SetRequestTimeOut(std::uint32_t ms) {
    FRequestTimeOutMs = ms;
    // Re-arming at once applies the new limit to raw commands already waiting; 0 stops the timer.
    ArmRequestTimer();
}

void THubTransport::SetReceiveLimit(std::size_t bytes) {
    FAnswerBuf.SetLimit(bytes);
    // An open socket takes the new limit at once; a later socket reads it in CreateSocket.
    if (FSocket) {
        FSocket->setMaxAllowedIncomingMessageSize(HubWebSocketMessageLimit(bytes));
    }
}

// Only raw device commands are subject to the request time-out.
bool THubTransport::IsTimed(TjqType type) const {
    return type == jqtrawCmd;
}

std::int32_t THubTransport::AddQuery(TjqType qType, std::uint32_t IdItem,
                                     const nlohmann::ordered_json& params) {
    // The id counter is not reset by SetActive, so ids keep rising across reconnections.
    const std::int32_t id = ++FIdQuery;
    THubCommType entry;
    entry.Id = id;
    entry.IdItem = IdItem;
    entry.cType = qType;
    entry.cTime = Now();
    entry.vTryCount = 1;
    entry.Sent = std::chrono::steady_clock::now();
    // Recorded before sending so an answer arriving at once finds its entry.
    FCommList.push_back(entry);

    nlohmann::ordered_json request;
    request["jsonrpc"] = "2.0";
    request["id"] = id;
    request["method"] = std::string(HubMethodName(qType));
    // params always becomes an array: null gives [], an array stays as it is, and any other value
    // is wrapped, so {"a":1} becomes [{"a":1}].
    if (params.is_null()) {
        request["params"] = nlohmann::ordered_json::array();
    } else if (params.is_array()) {
        request["params"] = params;
    } else {
        request["params"] = nlohmann::ordered_json::array({params});
    }
    // Invalid UTF-8 in a value is replaced rather than failing the whole request.
    const std::string text =
        request.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (FConnected && FSocket) {
        // The line feed ends the request as one message, matching the line-ended messages the hub
        // sends.
        FSocket->sendTextMessage(QString::fromStdString(text + "\n"));
        Raise(FOnSendMsgEvent, this, text);
        if (IsTimed(qType)) {
            // Re-arming keeps the request timer aimed at the oldest timed request.
            ArmRequestTimer();
        }
    } else if (IsTimed(qType)) {
        // Nothing can answer it: its caller hears so at once, but not from inside this call.
        QTimer::singleShot(0, this, [this, id] {
            // Looked up again because the entry may have been settled or failed before this runs.
            const auto it = FindPending(id);
            if (it == FCommList.end()) {
                return;
            }
            const TjqType type = it->cType;
            FCommList.erase(it);
            Raise(FOnTransErrorEvent, this, type,
                  TLangDataModule::GetInstance().GetTextOrDefault("hub_request_not_sent_1") +
                      std::to_string(id) +
                      TLangDataModule::GetInstance().GetTextOrDefault("hub_request_not_sent_2"),
                  id);
        });
    }
    // The id is returned even when the request could not be sent.
    return id;
}

// Sends caller-built JSON without an FCommList entry, so its answer is checked as one to an
// unknown id.
bool THubTransport::SendText(const std::string& json) {
    if (!FConnected || !FSocket) {
        return false;
    }
    FSocket->sendTextMessage(QString::fromStdString(json + "\n"));
    Raise(FOnSendMsgEvent, this, json);
    return true;
}

std::list<THubCommType>::iterator THubTransport::FindPending(std::int32_t id) {
    for (auto it = FCommList.begin(); it != FCommList.end(); ++it) {
        if (it->Id == id) {
            return it;
        }
    }
    return FCommList.end();
}

// With a 5000 ms time-out and the oldest raw command sent 4200 ms ago, the timer is set to 801 ms.
// The extra millisecond makes the tick find the request expired rather than just short of it. An
// overdue request gives 1 ms.
void THubTransport::ArmRequestTimer() {
    if (FRequestTimeOutMs == 0) {
        FRequestTimer.stop();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    for (const THubCommType& entry : FCommList) {
        if (!IsTimed(entry.cType)) {
            continue;
        }
        // Entries are in sending order: the first timed one expires first.
        const auto due = entry.Sent + std::chrono::milliseconds(FRequestTimeOutMs);
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - now);
        FRequestTimer.start(static_cast<int>(std::max<std::int64_t>(0, wait.count()) + 1));
        return;
    }
    FRequestTimer.stop();
}

// Fails every expired raw command, then aims the timer at the next one.
void THubTransport::OnRequestTimerTick() {
    FailPendingRequests(TLangDataModule::GetInstance().GetTextOrDefault("hub_no_answer"), true);
    ArmRequestTimer();
}

void THubTransport::FailPendingRequests(const std::string& reason, bool onlyExpired) {
    // Callbacks may send or close: look the list up afresh after each one.
    while (true) {
        const auto now = std::chrono::steady_clock::now();
        auto it = FCommList.begin();
        for (; it != FCommList.end(); ++it) {
            if (!IsTimed(it->cType)) {
                continue;
            }
            // With onlyExpired false, every timed entry fails, oldest first.
            if (!onlyExpired || now - it->Sent >= std::chrono::milliseconds(FRequestTimeOutMs)) {
                break;
            }
        }
        if (it == FCommList.end()) {
            return;
        }
        const std::int32_t id = it->Id;
        const TjqType type = it->cType;
        // Erased before the callback, so a callback that looks the id up no longer finds it.
        FCommList.erase(it);
        Raise(FOnTransErrorEvent, this, type, reason + " Id=" + std::to_string(id), id);
    }
}

// Acts only when more than FPingTimeOut has passed since FPingTime; the very first tick only sets
// FPingTime.
void THubTransport::OnPingTick() {
    const auto now = std::chrono::steady_clock::now();
    const auto limit = std::chrono::milliseconds(FPingTimeOut);
    if (FPingTime == std::chrono::steady_clock::time_point{}) {
        FPingTime = now;
    }
    if (now - FPingTime <= limit) {
        return;
    }
    // The oldest ping decides; every one given up before it is reported on its own.
    bool scanning = true;
    while (scanning) {
        scanning = false;
        for (auto it = FCommList.begin(); it != FCommList.end(); ++it) {
            if (it->cType != jqtPing) {
                continue;
            }
            // Only the first ping in the list is examined in each pass. It is kept while younger
            // than the limit or not tried more than FPingTryCount times, and each keep raises its
            // count. With FPingTryCount 3, an overdue ping is kept at counts 1 to 3 and given up
            // once its count is 4.
            if (now - it->Sent <= limit || it->vTryCount <= FPingTryCount) {
                ++it->vTryCount;
                break;
            }
            const std::int32_t id = it->Id;
            // After a ping is given up the scan restarts, because erasing invalidates the
            // iterator.
            FCommList.erase(it);
            Raise(FOnTimeOutEvent, this, id, jqtPing);
            scanning = true;
            break;
        }
    }
    // Each acting tick sends a new ping while connected, so several pings may be outstanding at
    // once.
    if (FConnected) {
        AddQuery(jqtPing, 0);
    }
    FPingTime = now;
}

// Releases the certificate stores. The owner is told the transport is not ready unless the link is
// up or a certificate was refused, then the exception text is reported.
void THubTransport::RaiseException(const std::string& message) {
    ReleaseStore();
    if (!Active() && !FVerify) {
        Raise(FOnReadyEvent, this, false, std::string());
    }
    Raise(FOnErrorEvent, this, jqtWSExcept, "Exception: " + message);
}

void THubTransport::ReceiveFrame(const std::string& frame) {
    if (frame.empty()) {
        return;
    }
    // The raw frame is reported before splitting, so the owner sees it even if the link is then
    // refused.
    Raise(FOnGetMsgEvent, this, frame);
    std::vector<std::string> messages;
    // Append fails when text without a line feed would pass the buffer limit; the link is then
    // refused.
    if (!FAnswerBuf.Append(frame, messages)) {
        Refuse("the hub sent more than " + std::to_string(FAnswerBuf.Limit()) +
               " bytes without a line feed");
        return;
    }
    const std::uint32_t connection = FConnection;
    for (const std::string& message : messages) {
        // The owner closed the connection while handling an earlier message: the rest of
        // the frame belongs to a connection that is gone.
        if (FConnection != connection) {
            break;
        }
        // Measured before anyone sees it: the owner and the traffic log get only messages
        // every part of the program can walk.
        if (JsonNestingDepth(message) > HubJsonMaxDepth) {
            Refuse(HubJsonTooDeepText());
            break;
        }
        Raise(FOnGetSplitMsgEvent, this, message);
        // One broken message costs only itself; the ones after it are still handled.
        try {
            ProcessMessage(message);
        } catch (const std::exception& e) {
            RaiseException(e.what());
        }
    }
}

// Ends the link for a breach by the hub: the failure is stored, the socket aborted and the buffer
// cleared. The loss is reported, then the error.
void THubTransport::Refuse(const std::string& text) {
    FLastFailure = {-1, text, {}};
    if (FSocket) {
        FSocket->abort();
    }
    FAnswerBuf.Clear();
    OnDisconnected();
    Raise(FOnErrorEvent, this, jqtWSError, "Error: " + text);
}

void THubTransport::ProcessMessage(const std::string& text) {
    // Its depth was measured in ReceiveFrame, so it is parsed without measuring again.
    const nlohmann::json message = nlohmann::json::parse(text);
    if (!message.is_object()) {
        return;
    }
    const auto idMember = message.find("id");
    const bool hasId = idMember != message.end();
    std::int32_t id = 0;
    // A message whose id is not a 32-bit whole number is ignored entirely, as with "id":"7" or
    // 7.5.
    if (hasId && !RequestIdOf(*idMember, id)) {
        return;
    }
    // Every answer settles its request, whatever happens while it is handled.
    struct TSettle {
        THubTransport* Transport;
        bool Active;
        std::int32_t Id;
        // Runs on every exit, a throw from a callback included. It looks the id up again because a
        // callback may already have erased the entry.
        ~TSettle() {
            if (Active) {
                const auto it = Transport->FindPending(Id);
                if (it != Transport->FCommList.end()) {
                    Transport->FCommList.erase(it);
                }
            }
        }
    } settle{this, hasId, id};

    const auto resultMember = message.find("result");
    const nlohmann::json* result = resultMember != message.end() ? &*resultMember : nullptr;
    // FOnJsonAnswer also hears answers that carry only an error; their result is null.
    if (hasId) {
        Raise(FOnJsonAnswer, this, id, result);
        if (result != nullptr) {
            const auto it = FindPending(id);
            // An id no longer awaited (settled, failed, or sent through SendText) is checked with
            // undefined type and no entry.
            if (it == FCommList.end()) {
                Raise(FCheckAnswer, jtqUndefined, id, nullptr, *result);
            } else if (it->cType != jqtPing) {
                // Copied because the check callback may change FCommList.
                const THubCommType entry = *it;
                Raise(FCheckAnswer, entry.cType, id, &entry, *result);
            }
        }
    } else {
        const auto method = message.find("method");
        const auto params = message.find("params");
        // A message without id is a notification only with both method and params. A non-string
        // method drops the message, its error included.
        if (method != message.end() && params != message.end()) {
            if (!method->is_string()) {
                return;
            }
            const std::string name = method->get<std::string>();
            Raise(FOnNotificationAnswer, this, name, *params);
            Raise(FCheckEvent, name, *params);
        }
    }

    const auto errorMember = message.find("error");
    if (errorMember == message.end()) {
        return;
    }
    const std::int32_t code = ErrorCodeOf(*errorMember);
    const std::string hubMessage = ErrorMessageOf(*errorMember);
    if (!hasId) {
        Raise(FOnErrorEvent, this, jtqUndefined, HubErrorText(code, hubMessage, jtqUndefined, 0));
    } else if (const auto it = FindPending(id); it != FCommList.end()) {
        const TjqType type = it->cType;
        const std::string text = HubErrorText(code, hubMessage, type, id);
        if (type == jqtrawCmd || type == jqtChageAddr || type == jqtLogGetData) {
            Raise(FOnTransErrorEvent, this, type, text, id);
        } else {
            Raise(FOnErrorEvent, this, type, text);
        }
    }
    // Every error member reaches FOnJsonRPCError, with id 0 when the message has none.
    Raise(FOnJsonRPCError, this, hasId ? id : 0, &*errorMember);
}
