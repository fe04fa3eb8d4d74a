#pragma once
// velta-sim as a network hub: the hub's JSON-RPC 2.0 service on a WebSocket (inside TLS when
// asked) at ws(s)://HOST:PORT/wsapi/, with its operator login, its port, line and device
// lists, raw commands answered by simulated devices, notifications, and faults. Runs on
// the Qt event loop of the thread that created it; tests run it in-process:
//
//   THubSim hub(DefaultSimHub(), {.FTls = THubSimOptions::TLS_SELF_SIGNED});
//   hub.Start();                       // false + error text when it cannot listen
//   QWebSocket ... open(hub.Url())     // talk to it (events of the same thread run it)
//   hub.Command("lose 3");             // the control language (SimHelp, ControlHelp())
//
// Every message either way is one compact JSON text and a line feed; a message may span
// frames and a frame may hold several.

#include "SimHubCertificate.h"
#include "SimHubDevices.h"
#include "SimHubScenario.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

class QTimer;
class QWebSocket;
class QWebSocketServer;

struct THubSimOptions {
    std::string FHost = "127.0.0.1";
    int FPort = 0; // 0 = any free port
    enum ETls { TLS_NONE, TLS_FILES, TLS_SELF_SIGNED } FTls = TLS_NONE;
    std::string FCertFile, FKeyFile; // TLS_FILES: PEM files
};

struct THubSimCounters {
    std::uint64_t FConnections = 0; // accepted WebSocket connections
    std::uint64_t FRequests = 0;    // messages received
    std::uint64_t FLogins = 0;      // logins accepted
    std::uint64_t FLoginsRefused = 0;
    std::uint64_t FRawCommands = 0;
    std::uint64_t FPingsIgnored = 0;
    std::uint64_t FNotifications = 0; // notification messages sent (per connection)
    std::uint64_t FEvents = 0;        // of them device events (per connection)
    std::uint64_t FDropped = 0;       // connections the hub dropped on purpose
};

class THubSim {
public:
    THubSim(TSimHub hub, THubSimOptions options);
    THubSim(const THubSim&) = delete;
    THubSim& operator=(const THubSim&) = delete;
    ~THubSim();

    bool Start(std::string* error = nullptr);
    void Stop();

    int Port() const;
    // ws://HOST:PORT/wsapi/ or wss://...
    std::string Url() const;
    // MD5 fingerprint of the certificate served ("AB:CD:..."), empty without TLS.
    std::string Fingerprint() const;
    const QSslCertificate& Certificate() const { return FCertificate.FCertificate; }

    // One line of the control language; false with a reason when it is not understood.
    bool Command(const std::string& line, std::string* error = nullptr);
    static const char* ControlHelp();

    const THubSimCounters& Counters() const { return FCounters; }
    // Connections open now, and those logged in.
    int Connections() const;
    int LoggedIn() const;
    TSimHubDevices& Devices() { return FDevices; }
    const TSimHub& Hub() const { return FHub; }

private:
    struct TConnection;
    struct TSchedule {
        double FNextSec = 0;
        int FLeft = 0; // -1 = without end
    };

    void Accept();
    void Received(TConnection& c, const QString& frame);
    void Handle(TConnection& c, const std::string& text);
    void Answer(TConnection& c, const TSimHubJson& id, TSimHubJson result);
    void Fail(TConnection& c, const TSimHubJson& id, int code, const std::string& message = {});
    void Send(TConnection& c, const std::string& text);
    void FlushMerged();
    void Notify(const std::string& method, TSimHubJson params);
    void DropConnection(TConnection& c);
    void DropAll();
    void SendToAll(const std::string& text);
    void Forget(QWebSocket* socket);
    void Tick();
    void Login(TConnection& c, const TSimHubJson& id, const TSimHubJson& params);
    void RawCommand(TConnection& c, const TSimHubJson& id, const TSimHubJson& params);
    // Presence changes and collected events go out as notifications.
    void Publish();

    TSimHub FHub;
    THubSimOptions FOptions;
    TSimHubDevices FDevices;
    TSimHubFaults FFaults;
    TSimHubCertificate FCertificate;
    std::unique_ptr<QWebSocketServer> FServer;
    std::unique_ptr<QTimer> FTicker;
    std::unique_ptr<QTimer> FMergeTimer;
    std::vector<std::unique_ptr<TConnection>> FConnections;
    std::vector<TSchedule> FSchedules;
    std::mt19937 FRandom;
    THubSimCounters FCounters;
};
