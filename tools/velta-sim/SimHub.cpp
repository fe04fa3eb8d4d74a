#include "SimHub.h"

#include "SimHubLogin.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSslConfiguration>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>
#include <chrono>

namespace {

constexpr int TickMs = 100;
constexpr int MergeWindowMs = 30; // messages going out within this window share one frame

constexpr int ErrAccessDenied = 1;
constexpr int ErrBadArguments = 2;
constexpr int ErrNotImplemented = 800;
constexpr int ErrSequence = 801;
constexpr int ErrInvalidParams = 1001;
constexpr int ErrParse = -32700;
constexpr int ErrInvalidRequest = -32600;

std::string ErrorMessage(int code) {
    switch (code) {
    case ErrAccessDenied:
        return "Access denied";
    case ErrBadArguments:
        return "Incorrect input value";
    case ErrNotImplemented:
        return "Method not implemented";
    case ErrSequence:
        return "Wrong sequence of calls";
    case ErrInvalidParams:
        return "Invalid parameters";
    case 1104:
        return "Device did not answer or answered with a wrong length";
    case 1105:
        return "Device lost";
    case 1200:
        return "No object with this id";
    case ErrParse:
        return "Parse error";
    case ErrInvalidRequest:
        return "Invalid request";
    default:
        return "Error " + std::to_string(code);
    }
}

} // namespace

struct THubSim::TConnection {
    QWebSocket* FSocket = nullptr;
    std::string FBuffer; // received text after the last line feed
    std::string FSalt;   // the salt handed out last; one login may use it
    bool FAuthorized = false;
    bool FGone = false; // the socket has ended; the entry waits to be cleared
    int FReceived = 0;
    std::string FMerged; // messages waiting for the merged frame
};

THubSim::THubSim(TSimHub hub, THubSimOptions options)
    : FHub(std::move(hub)), FOptions(std::move(options)), FDevices(FHub), FFaults(FHub.FFaults),
      FRandom(FHub.FSeed) {
    for (const auto& s : FHub.FSchedule) {
        TSchedule schedule;
        schedule.FNextSec = s.FAtSec;
        schedule.FLeft = s.FEverySec > 0 ? (s.FCount > 0 ? s.FCount : -1) : 1;
        FSchedules.push_back(schedule);
    }
}

THubSim::~THubSim() {
    Stop();
}

bool THubSim::Start(std::string* error) {
    Stop();
    const bool secure = FOptions.FTls != THubSimOptions::TLS_NONE;
    if (FOptions.FTls == THubSimOptions::TLS_FILES &&
        !LoadSimHubCertificate(FOptions.FCertFile, FOptions.FKeyFile, FCertificate, error))
        return false;
    if (FOptions.FTls == THubSimOptions::TLS_SELF_SIGNED &&
        !MakeSelfSignedSimHubCertificate(FOptions.FHost, FCertificate, error))
        return false;

    FServer = std::make_unique<QWebSocketServer>(QStringLiteral("velta-sim hub"),
                                                 secure ? QWebSocketServer::SecureMode
                                                        : QWebSocketServer::NonSecureMode);
    if (secure) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(FCertificate.FCertificate);
        tls.setPrivateKey(FCertificate.FKey);
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        FServer->setSslConfiguration(tls);
    }

    QHostAddress address(QString::fromStdString(FOptions.FHost));
    if (address.isNull()) {
        QHostInfo info = QHostInfo::fromName(QString::fromStdString(FOptions.FHost));
        if (info.addresses().isEmpty()) {
            if (error)
                *error = "cannot resolve " + FOptions.FHost;
            return false;
        }
        address = info.addresses().first();
        for (const QHostAddress& a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                address = a; // "localhost" serves where a client tries first
                break;
            }
    }
    if (!FServer->listen(address, static_cast<quint16>(FOptions.FPort))) {
        if (error)
            *error = "cannot listen on " + FOptions.FHost + ":" + std::to_string(FOptions.FPort) +
                     ": " + FServer->errorString().toStdString();
        FServer.reset();
        return false;
    }
    QObject::connect(FServer.get(), &QWebSocketServer::newConnection, FServer.get(),
                     [this] { Accept(); });

    FTicker = std::make_unique<QTimer>();
    QObject::connect(FTicker.get(), &QTimer::timeout, FTicker.get(), [this] { Tick(); });
    FTicker->start(TickMs);
    FMergeTimer = std::make_unique<QTimer>();
    FMergeTimer->setSingleShot(true);
    QObject::connect(FMergeTimer.get(), &QTimer::timeout, FMergeTimer.get(),
                     [this] { FlushMerged(); });
    return true;
}

void THubSim::Stop() {
    FTicker.reset();
    FMergeTimer.reset();
    auto connections = std::move(FConnections);
    FConnections.clear();
    for (auto& c : connections) {
        if (c->FGone) {
            continue; // its socket is deleted already, or will be (Forget)
        }
        c->FSocket->disconnect();
        c->FSocket->abort();
        c->FSocket->deleteLater();
    }
    if (FServer)
        FServer->close();
    FServer.reset();
}

int THubSim::Port() const {
    return FServer ? FServer->serverPort() : 0;
}

std::string THubSim::Url() const {
    const char* scheme = FOptions.FTls == THubSimOptions::TLS_NONE ? "ws" : "wss";
    return std::string(scheme) + "://" + FOptions.FHost + ":" + std::to_string(Port()) + "/wsapi/";
}

std::string THubSim::Fingerprint() const {
    if (FOptions.FTls == THubSimOptions::TLS_NONE)
        return {};
    return SimHubFingerprint(FCertificate.FCertificate);
}

int THubSim::Connections() const {
    return static_cast<int>(std::count_if(FConnections.begin(), FConnections.end(),
                                          [](const auto& c) { return !c->FGone; }));
}

int THubSim::LoggedIn() const {
    return static_cast<int>(std::count_if(FConnections.begin(), FConnections.end(),
                                          [](const auto& c) { return c->FAuthorized; }));
}

void THubSim::Accept() {
    while (FServer && FServer->hasPendingConnections()) {
        QWebSocket* socket = FServer->nextPendingConnection();
        const QString path = socket->requestUrl().path();
        if (path != QLatin1String("/wsapi/") && path != QLatin1String("/wsapi")) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                          QStringLiteral("no service at this path"));
            socket->deleteLater();
            continue;
        }
        ++FCounters.FConnections;
        auto c = std::make_unique<TConnection>();
        c->FSocket = socket;
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                         [this, socket](const QString& frame) {
                             for (auto& each : FConnections)
                                 if (each->FSocket == socket && !each->FGone) {
                                     Received(*each, frame);
                                     return;
                                 }
                         });
        QObject::connect(socket, &QWebSocket::disconnected, socket,
                         [this, socket] { Forget(socket); });
        FConnections.push_back(std::move(c));
    }
}

void THubSim::Forget(QWebSocket* socket) {
    // A socket may report its end while the hub walks its connections (a send that fails):
    // the entry is only marked here and cleared from the event loop.
    for (auto& c : FConnections)
        if (c->FSocket == socket) {
            c->FGone = true;
            c->FAuthorized = false;
        }
    socket->deleteLater();
    QTimer::singleShot(0, FServer.get(), [this] {
        std::erase_if(FConnections, [](const auto& c) { return c->FGone; });
    });
}

void THubSim::DropConnection(TConnection& c) {
    ++FCounters.FDropped;
    // Abort: the hub vanishes without a closing handshake, as when it restarts.
    c.FSocket->abort();
}

void THubSim::DropAll() {
    std::vector<QWebSocket*> sockets;
    for (auto& c : FConnections)
        if (!c->FGone)
            sockets.push_back(c->FSocket);
    for (QWebSocket* s : sockets) {
        ++FCounters.FDropped;
        s->abort(); // may forget the connection at once
    }
}

void THubSim::SendToAll(const std::string& text) {
    for (auto& c : FConnections)
        Send(*c, text);
}

void THubSim::Received(TConnection& c, const QString& frame) {
    c.FBuffer += frame.toStdString();
    std::size_t end;
    while ((end = c.FBuffer.find('\n')) != std::string::npos) {
        std::string text = c.FBuffer.substr(0, end);
        c.FBuffer.erase(0, end + 1);
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.find_first_not_of(" \t") == std::string::npos)
            continue;
        ++FCounters.FRequests;
        ++c.FReceived;
        if (FFaults.FDropAfter > 0 && c.FReceived >= FFaults.FDropAfter) {
            DropConnection(c); // the connection is gone after this
            return;
        }
        Handle(c, text);
    }
}

void THubSim::Handle(TConnection& c, const std::string& text) {
    TSimHubJson message;
    try {
        message = TSimHubJson::parse(text);
    } catch (const TSimHubJson::parse_error&) {
        Fail(c, nullptr, ErrParse);
        return;
    }
    if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) {
        Fail(c, message.is_object() && message.contains("id") ? message["id"] : TSimHubJson(),
             ErrInvalidRequest);
        return;
    }
    if (!message.contains("id"))
        return; // a notification to the hub needs no answer
    const TSimHubJson id = message["id"];
    const std::string method = message["method"].get<std::string>();
    const TSimHubJson params =
        message.contains("params") ? message["params"] : TSimHubJson::array();

    if (method == "RPC.ping") {
        if (FFaults.FIgnorePings) {
            ++FCounters.FPingsIgnored;
            return;
        }
        Answer(c, id, "pong");
    } else if (method == "DeviceInfo.get") {
        const TSimHubInfo& i = FHub.FInfo;
        Answer(c, id,
               {{"build_date", std::to_string(i.FBuildDate)},
                {"hardware_type", i.FHardwareType},
                {"hardware_version", i.FHardwareVersion},
                {"serial_number", i.FSerialNumber},
                {"software_version", i.FSoftwareVersion},
                {"recovery", i.FRecovery}});
    } else if (method == "Auth.Session.start") {
        c.FSalt = SimHubNewSalt(FRandom);
        Answer(c, id, c.FSalt);
    } else if (method == "Auth.Session.login") {
        Login(c, id, params);
    } else if (!c.FAuthorized) {
        Fail(c, id, ErrAccessDenied);
    } else if (method == "Adapter.Port.getList") {
        Answer(c, id, FDevices.PortList());
    } else if (method == "Adapter.Line.getList") {
        Answer(c, id, FDevices.LineList());
    } else if (method == "Adapter.Device.getList") {
        Answer(c, id, FDevices.DeviceList());
    } else if (method == "Adapter.Line.getDefaultTiming") {
        const TSimHubTiming& t = FHub.FDefaultTiming;
        Answer(c, id,
               {{"ack_pause", t.FAckPause},
                {"broadcast_pause", t.FBroadcastPause},
                {"request_command", t.FRequestCommand},
                {"request_event", t.FRequestEvent},
                {"session_pause", t.FSessionPause}});
    } else if (method == "Adapter.Line.getDefaultOptions") {
        const TSimHubLineOptions& o = FHub.FDefaultOptions;
        Answer(c, id,
               {{"enableLogging", o.FEnableLogging},
                {"enableCrypto", o.FEnableCrypto},
                {"enableRelay", o.FEnableRelay},
                {"noAnswerCountAllow", o.FNoAnswerCountAllow}});
    } else if (method == "Adapter.Device.sendCommand") {
        RawCommand(c, id, params);
    } else {
        Fail(c, id, ErrNotImplemented);
    }
}

void THubSim::Login(TConnection& c, const TSimHubJson& id, const TSimHubJson& params) {
    if (!params.is_array() || params.size() != 2 || !params[0].is_string() ||
        !params[1].is_string()) {
        Fail(c, id, ErrInvalidParams);
        return;
    }
    if (c.FSalt.empty()) {
        Fail(c, id, ErrSequence);
        return;
    }
    const std::string salt = std::exchange(c.FSalt, std::string());
    const std::string login = params[0].get<std::string>();
    const std::string hash = params[1].get<std::string>();
    bool good = login == FHub.FLogin && hash == SimHubPassHash(FHub.FPassword, salt);
    // A client may send an empty password without hashing it.
    good = good || (login == FHub.FLogin && FHub.FPassword.empty() && hash.empty());
    if (!good || FFaults.FRefuseLogin) {
        ++FCounters.FLoginsRefused;
        Fail(c, id, ErrBadArguments);
        return;
    }
    ++FCounters.FLogins;
    c.FAuthorized = true;
    std::string token = SimHubNewToken(FRandom);
    if (FFaults.FDeepLogin > 0) {
        // Written as text: a value this deep is never built or written as a JSON value.
        const auto depth = static_cast<std::size_t>(FFaults.FDeepLogin);
        Send(c, R"({"jsonrpc":"2.0","id":)" + id.dump() + R"(,"result":{"token":")" + token +
                    R"(","user":)" + std::string(depth, '[') + std::string(depth, ']') + "}}");
        return;
    }
    if (FHub.FPlainToken)
        Answer(c, id, token);
    else
        Answer(c, id, {{"token", token}, {"user", {{"name", login}, {"role", "admin"}}}});
    Publish(); // events the devices kept while nobody was logged in
}

void THubSim::RawCommand(TConnection& c, const TSimHubJson& id, const TSimHubJson& params) {
    ++FCounters.FRawCommands;
    if (!params.is_array() || params.size() != 2 || !params[0].is_number_unsigned() ||
        !params[1].is_array()) {
        Fail(c, id, ErrInvalidParams);
        return;
    }
    std::vector<std::uint8_t> command;
    for (const auto& b : params[1]) {
        if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) {
            Fail(c, id, ErrInvalidParams);
            return;
        }
        command.push_back(static_cast<std::uint8_t>(b.get<std::uint64_t>()));
    }
    auto result = FDevices.Raw(params[0].get<std::uint32_t>(), command);
    if (result.FError != 0) {
        Fail(c, id, result.FError);
        return;
    }
    Answer(c, id, result.FAnswer);
}

void THubSim::Answer(TConnection& c, const TSimHubJson& id, TSimHubJson result) {
    TSimHubJson m = {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
    Send(c, m.dump());
}

void THubSim::Fail(TConnection& c, const TSimHubJson& id, int code, const std::string& message) {
    TSimHubJson m = {
        {"jsonrpc", "2.0"},
        {"id", id},
        {"error", {{"code", code}, {"message", message.empty() ? ErrorMessage(code) : message}}}};
    Send(c, m.dump());
}

void THubSim::Send(TConnection& c, const std::string& text) {
    if (c.FGone)
        return;
    const std::string message = text + "\n";
    if (FFaults.FMergeMessages) {
        c.FMerged += message;
        if (FMergeTimer && !FMergeTimer->isActive())
            FMergeTimer->start(MergeWindowMs);
        return;
    }
    if (FFaults.FSplitFrames && message.size() > 1) {
        // Cut between characters: a text frame must hold whole UTF-8 sequences.
        std::size_t half = message.size() / 2;
        while (half < message.size() - 1 &&
               (static_cast<unsigned char>(message[half]) & 0xC0) == 0x80)
            ++half;
        c.FSocket->sendTextMessage(QString::fromStdString(message.substr(0, half)));
        c.FSocket->sendTextMessage(QString::fromStdString(message.substr(half)));
        return;
    }
    c.FSocket->sendTextMessage(QString::fromStdString(message));
}

void THubSim::FlushMerged() {
    for (auto& c : FConnections) {
        if (c->FMerged.empty() || c->FGone)
            continue;
        c->FSocket->sendTextMessage(QString::fromStdString(c->FMerged));
        c->FMerged.clear();
    }
}

void THubSim::Notify(const std::string& method, TSimHubJson params) {
    const bool event = method == "Adapter.Line.initialControl";
    TSimHubJson m = {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
    const std::string text = m.dump();
    for (auto& c : FConnections)
        if (c->FAuthorized) {
            ++FCounters.FNotifications;
            if (event)
                ++FCounters.FEvents;
            Send(*c, text);
        }
}

void THubSim::Publish() {
    for (const auto& change : FDevices.Advance()) {
        if (change.FPresent)
            Notify("Adapter.Device.ready", *FDevices.DeviceObject(change.FDeviceId));
        else
            Notify("Adapter.Device.lost", {{"deviceId", change.FDeviceId}});
    }
    if (LoggedIn() == 0)
        return; // the devices keep their events until someone listens
    const auto now = std::chrono::system_clock::to_time_t(FDevices.Now().FWall);
    for (const auto& e : FDevices.TakeEvents())
        Notify(
            "Adapter.Line.initialControl",
            {{"deviceId", e.FDeviceId}, {"raw", e.FRaw}, {"time", static_cast<std::int64_t>(now)}});
}

void THubSim::Tick() {
    const double since = FDevices.Now().FSinceStart;
    for (std::size_t i = 0; i < FSchedules.size(); ++i) {
        TSchedule& s = FSchedules[i];
        const TSimHubScheduled& plan = FHub.FSchedule[i];
        if (s.FLeft == 0 || s.FNextSec > since)
            continue;
        std::string error;
        if (!Command(plan.FCommand, &error))
            std::fprintf(stderr, "velta-sim: scheduled \"%s\": %s\n", plan.FCommand.c_str(),
                         error.c_str());
        if (s.FLeft > 0)
            --s.FLeft;
        // A late tick runs the command once, not once per missed period.
        s.FNextSec = plan.FEverySec > 0 ? std::max(s.FNextSec + plan.FEverySec, since) : s.FNextSec;
    }
    Publish();
}
