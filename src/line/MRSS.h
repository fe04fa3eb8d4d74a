#pragma once
// TMRSS: the multi-port manager. Owns one managed session per port with its notification
// form and port property, creates ports 1..6 at start, forwards every notification to the
// data source's callbacks with the port number added, and runs a one-second timer for the
// poll rates and the periodic time and key refresh. Lives on the main thread.

#include "common/DateTime.h"
#include "line/ComPortProperty.h"
#include "line/RSSForm.h"
#include "line/RebuildRss.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QTimer;

using TNEWMRSDeviceProc1 = std::function<void(
    IRebuildRSS* rs, std::uint8_t port, std::uint8_t addr, std::int32_t devType,
    std::int32_t devVersion, std::uint8_t sender, const void* dataPKU, TDateTime dm)>;
using TLOSTMRSDeviceProc1 =
    std::function<void(IRebuildRSS* rs, std::uint8_t port, std::uint8_t addr, std::uint8_t sender,
                       const void* dataPKU, TDateTime dm)>;
using TMRSDeviceProc1 = std::function<void(IRebuildRSS* rs, std::uint8_t port, std::uint8_t addr)>;
using TMRSNewDeviceProc2 =
    std::function<void(IRebuildRSS* rs, std::uint8_t port, TDateTime dmtm,
                       const TStringBytes& event, std::uint8_t sender, const void* dataPKU)>;
using TMRSAnswerAsyncCommand = std::function<void(
    IRebuildRSS* rs, std::uint8_t port, std::uintptr_t postHandle, std::int32_t fast,
    std::int32_t reserv, std::int64_t fullAddress, const TMessage& answer)>;
using TMRSFastSearchEvent = std::function<void(IRebuildRSS* rs, std::uint8_t currAddr)>;
// A device hooked to a KT50 console (addrHook -1: the console itself answered command 3).
using TMRSNewInitializationDeviceConnectToPKU =
    std::function<void(IRebuildRSS* rs, const TTpPKU& pku, std::int32_t addrHook)>;
using TMRSSpeedEvent = std::function<void(int port, int goodPercent)>;

// Sender of a notification: the line itself (direct mode) or a KT50 console.
constexpr std::uint8_t SenderLine = 1;
constexpr std::uint8_t SenderConsole = 2;

class TMRSS {
public:
    static constexpr int DefaultPortCount = 6;

    TMRSS();
    ~TMRSS();
    TMRSS(const TMRSS&) = delete;
    TMRSS& operator=(const TMRSS&) = delete;

    // The property of the port whose session has that number, created when missing.
    TComPortProperty* AddPort(int number);
    void DeletePort(int number);
    TComPortProperty* GetOptionsComPortsFromNumber(int number) const;
    TComPortProperty* GetOptionComPort(int index) const { return FCollComports.GetItem(index); }
    // The extra property objects bound to the sessions of ports 1..6 while they exist.
    TComPortProperty* OptionsComPort(int n) const;
    TCollectComPorts& CollComports() { return FCollComports; }
    int CountPorts() const;
    // Discards every port and creates ports 1..n (at least 6).
    void SetCountCollectPorts(int n);
    TRebuildRss* Session(int number) const;
    void SetOnFastSearchEvent(TMRSFastSearchEvent event) { FOnFastSearchEvent = std::move(event); }

    // One tick of the one-second timer (the timer calls it; tests may too).
    void OnTimer(int intervalMs = 1000);
    // Poll rates of the last second.
    int SpeedLoop(int number) const;
    int BadSpeedLoop(int number) const;
    TDateTime OldTimeSynchr(int port, int addr) const;

    TNEWMRSDeviceProc1 OnMNewDevice;
    TLOSTMRSDeviceProc1 OnMLostDevice;
    TMRSDeviceProc1 OnMFalseDevice;
    TMRSNewDeviceProc2 OnMNewEvent;
    TMRSAnswerAsyncCommand OnMAsynchAnswer;
    TMRSNewInitializationDeviceConnectToPKU OnMNewInitializationDeviceConnectToPKU;
    TMRSSpeedEvent FChangeSpeedLoops;

private:
    struct TPort {
        std::unique_ptr<TRSSFORM> Form;
        std::unique_ptr<TRebuildRss> Session;
        std::uint64_t LastPolls = 0;
        std::uint64_t LastBad = 0;
        int SpeedLoop = 0;
        int BadSpeedLoop = 0;
        int LastGoodPercent = 100;
    };

    TPort* FindPort(int number);
    const TPort* FindPort(int number) const;
    void CreatePort(int number);
    void RemovePortAt(std::size_t index);
    void Connect(TRebuildRss& session);
    // Console mode: consoles found and lost, hooked devices, console events (Sender 2).
    void ConnectConsole(TRebuildRss& session);
    void Route(TRSSFORM* form, const TRSNotice& notice);
    void DeliverEvent(TRebuildRss& rs, const TStringBytes& frame);
    void StampSynchr(int port);
    void FlushDoomed();

    mutable std::recursive_mutex GlobalSection;
    std::vector<TPort> FPorts;
    std::vector<TPort> FDoomed; // removed while one of their notifications was running
    int FDispatchDepth = 0;
    TCollectComPorts FCollComports;
    std::array<std::unique_ptr<TComPortProperty>, DefaultPortCount> FOptionsComPort;
    std::map<int, std::array<TDateTime, 129>> aOldTimeSynchr;
    std::unique_ptr<QTimer> TimerWin;
    TMRSFastSearchEvent FOnFastSearchEvent;
};
