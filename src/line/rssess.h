#pragma once
// TRSSession: the master of one RS-485 line. A worker thread polls the devices along a
// weighted schedule, searches free addresses, runs the commands callers queue, reads and
// confirms events, and hands every result to the main thread through the session's
// notification form, waiting until the main thread has handled it.

#include "common/StringBytes.h"
#include "line/CommVeltaAbstract.h"
#include "line/ConsoleSession.h"
#include "line/DeviceListForReading.h"
#include "line/DeviceTable.h"
#include "line/LineFrames.h"
#include "line/LineQuality.h"
#include "line/LineSettings.h"
#include "line/LoopMessage.h"
#include "line/RSSessionSettings.h"
#include "line/SessionKeys.h"
#include "line/SessionNotices.h"
#include "line/StopSignal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TRSSFORM;
class TLineMonitor;
namespace LineExchange {
struct TTimeoutSettings;
}
// The timeout settings the transport layer takes, from the session's settings.
LineExchange::TTimeoutSettings TimeoutSettingsOf(const struct TRSSessionSettings& s);
struct TBlockingCall;

enum TStateSearchDevices {
    sterrSearchDevice,
    stNoneProgressSearchDevices,
    stActiveSearchDevices,
    stProgressSearchDevices,
    stFinishSearchDevices
};

// Channel codes of the reserve-channel check.
enum ERSChannelCode {
    CH_MAIN = 418,
    CH_MAIN_LEFT = 419,
    CH_RESERVE_ALIVE = 420,
    CH_RESERVE_DEAD = 421
};

// Session counters (read with GetCounters).
struct TRSSessionCounters {
    std::uint64_t StatSes = 0;
    std::uint64_t StatBadSes = 0;
    std::uint64_t StatDoubleBadSes = 0;
    std::uint64_t StatTotalCommand = 0;
    std::uint64_t StatCommand = 0;
    std::uint64_t StatBadCommand = 0;
    std::uint64_t StatCanceledCommand = 0;
    std::uint64_t StatReInit = 0;
};

class TRSSession {
public:
    // Callbacks, run on the main thread by EventRSS. Set them before the work starts.
    using TRSDeviceProc = std::function<void(TRSSession& rs, std::uint8_t addr)>;
    using TRSNewEventProc = std::function<void(TRSSession& rs, const TStringBytes& frame)>;
    using TRSAnswerAsyncCommand =
        std::function<void(TRSSession& rs, std::uintptr_t postHandle, std::int32_t fast,
                           std::int32_t guid, std::int64_t fullAddress, const TMessage& answer)>;
    using TRSBadLoopProc = std::function<void(TRSSession& rs, const TBadLoopNotice& notice)>;
    using TRSChannelProc = std::function<void(TRSSession& rs, int port, int code)>;
    using TRSProgressProc = std::function<void(TRSSession& rs, const TSearchProgress& progress)>;
    using TRSReaderEventProc = std::function<void(TRSSession& rs, const TReaderEventNotice& ev)>;
    using TRSPortProc = std::function<void(TRSSession& rs, int port)>;
    // Console mode: a console found or lost (hook -1), a device under a console lost (its
    // hook address), a device hooked to a console (or the console itself, hook -1).
    using TRSPKUProc = std::function<void(TRSSession& rs, const TPKUNotice& notice)>;
    using TRSPKUEventProc = std::function<void(TRSSession& rs, const TStructEventFromPKU& ev)>;

    // `sendHandle` receives the notifications on the main thread; it must outlive the
    // session's work (the session may also run without one: results are then dropped).
    explicit TRSSession(TRSSFORM* sendHandle = nullptr);
    virtual ~TRSSession();
    TRSSession(const TRSSession&) = delete;
    TRSSession& operator=(const TRSSession&) = delete;

    // ---- callers' queue (any thread) ----
    // Queues a command frame (address, length, key byte, command, data; no checksum).
    // Returns the command number, or -1 when nothing was queued. `msg` comes back in the
    // answer message.
    std::int32_t CommandRSS(std::uintptr_t postHandle, std::uint32_t msg,
                            const TStringBytes& command, std::int32_t fast,
                            const TCommPackSender* pkuData, std::int64_t fullAddress,
                            std::int32_t genGuid, std::int32_t wParam, std::uint8_t countRequest,
                            void* data);
    std::size_t PendingCommands() const;

    // ---- run state (main thread) ----
    // On: opens the port and starts the worker; stays off when the port cannot be opened.
    void SetWork(bool value);
    bool GetWork() const { return fWork.load(); }
    // Closes the port and opens it again with the settings now in force (speed, stop bits)
    // at the worker's next step. A port whose work is off is only closed: starting the work
    // opens it afresh.
    void ReopenPort();
    // Port number 1..255 (others give 1): stops, closes, switches and restores the work.
    void SetComPort(int value);
    int GetMainComPort() const { return fComPort.load(); }
    // The reserve port while in reserve mode, else the main one.
    int getComPort() const;
    void SetReservComPort(int value);
    bool GetReservMode() const { return FReservMode.load(); }
    int GetLoopInterface() const { return LoopInterface.load(); }
    void SetLoopInterface(int value) { LoopInterface = value; }
    // Empties the device table and reloads the settings; closes the port.
    void Init();
    // Rebuilds the poll schedule from the device table.
    void Rebuild();
    // Stops the worker for good (also done by the destructor).
    void Stop();
    // The name of the port's device: the device path of its transport settings, else
    // /dev/ttyS<n-1>.
    std::string GetComName() const;
    // True when the port exists but cannot be opened now (another program holds it).
    bool CheckBusyPort();
    bool IsPortOpen() const { return FPortOpen.load(); }

    // ---- settings ----
    TRSSessionSettings GetSettings() const;
    void SetSettings(const TRSSessionSettings& settings);
    template <class F> void ChangeSettings(F&& change) {
        std::lock_guard lock(PostCritSect);
        change(FSettings);
    }
    // How the port reaches its line; taken when the port is next opened.
    TLineTransportSettings GetTransportSettings() const;
    void SetTransportSettings(const TLineTransportSettings& transport);
    // The settings ReloadParams gives a session that no port property manages (nothing:
    // the defaults).
    void SetGlobalSettings(std::optional<TRSSessionSettings> settings);
    // Restores the global settings unless NotReloadParams is set.
    void ReloadParams();
    void setNotReloadParams(bool value) { NotReloadParams = value; }
    bool GetCodeSession() const { return FCodeSession.load(); }
    void SetCodeSession(bool value) { FCodeSession = value; }
    bool GetNoAcknowledge() const { return NoAcknowledge.load(); }
    void setNoAcknowledge(bool value) { NoAcknowledge = value; }
    bool GetSearchLostDevices() const { return FPSearchLostDevices.load(); }
    void SetSearchLostDevices(bool value) { FPSearchLostDevices = value; }
    // Baud rate of the port: the given value in console mode, always 9600 in direct mode.
    void SetPortBaud(int baud);
    int GetPortBaud() const;

    // ---- device table (any thread; locked) ----
    std::uint16_t GetDeviceType(int addr) const;
    void SetDeviceType(int addr, std::uint16_t type);
    std::uint32_t GetDeviceVersions(int addr) const;
    void SetDeviceVersions(int addr, std::uint32_t version);
    bool GetDeviceInLoader(int addr) const;
    std::uint8_t getDevices(int addr) const;
    void setDevices(int addr, std::uint8_t weight);
    bool getPostLostDevice(int addr) const;
    void setPostLostDevice(int addr, bool lost);
    std::uint16_t GetKey(int addr) const;
    void ClearKey(int addr);
    std::vector<std::uint8_t> GetMainSequence() const;
    std::uint8_t GetSearchPriority() const;
    void SetSearchPriority(std::uint8_t value);
    TDeviceListForReading& getDeviceListForReading() { return FReadingList; }

    // ---- search (Part of the device table's upkeep) ----
    void SetFastSearch(bool value);
    bool GetFastSearch() const { return FFastSearch.load(); }
    TStateSearchDevices GetStateSearchLostDev() const { return FStateSearchLostDev.load(); }
    int GetLastSearchDev() const { return LastSearchDev.load(); }
    // Foreground check of one address from the calling thread (pauses the poll).
    bool TestAddress(int addr, bool readLastEvent);
    // Search on request: background marks the addresses for polling with weight 2;
    // foreground probes them at once. addr 0 = every address.
    void SearchDevices(bool backGround, int addr);
    void CancelSearchDevices();
    void ClearLoopDevices(int addr);

    // ---- keys and clocks (queued as the engine's own commands) ----
    // Offers a new session key to the address (or every present device without one when
    // addr is 0); devices of type 25 up to version 1.05 are always re-keyed.
    void AssignCryptKey(int addr);
    // Queues a set-time request to the address (0 = broadcast to every device).
    void AssignTime(int addr);

    // ---- statistics ----
    TRSSessionCounters GetCounters() const;
    // The frame tap (nullptr: none). Returns when the worker no longer uses the old one.
    void SetMonitor(TLineMonitor* monitor);
    // Line-quality counters per address and for the line (any thread).
    TLineQualitySnapshot GetQuality() const { return FQuality.Snapshot(); }

    // ---- notifications (main thread) ----
    // Turns a notice into the matching callback.
    virtual void EventRSS(const TRSNotice& notice);
    TRSSFORM* GetSendHandle() const { return SendHandle.load(); }
    void SetSendHandle(TRSSFORM* form);

    TRSDeviceProc fNewDevice;
    TRSDeviceProc fLostDevice;
    TRSDeviceProc fFalseDevice;
    TRSNewEventProc fNewEventProc;
    TRSAnswerAsyncCommand FRSAnswerAsyncCommand;
    TRSDeviceProc FOnFastSearch;
    TRSProgressProc FProgressSearchDevice;
    TRSBadLoopProc FRSDeviceBadLoopProc;
    TRSChannelProc FChannelEv;
    TRSReaderEventProc FReaderEvent;
    TRSPortProc FChangeNumPort;
    TRSPKUProc FRSNewPKU;
    TRSPKUProc FRSLostPKU;
    TRSPKUEventProc FRSNewEventPKU;
    TRSPKUProc FInitializationDeviceConnectToPKU;

    // ---- console mode (LoopInterface 2) ----
    TConsoleMode& Console() { return *FConsole; }
    const TConsoleMode& Console() const { return *FConsole; }

protected:
    // ---- port I/O (worker thread, or a caller holding the send lock) ----
    // Opens the port of the current channel; false when it cannot be opened.
    virtual bool InitPort();
    virtual void ClosePortFile();
    // True while the port cannot be used (not open, or failed since).
    virtual bool PortUnusable();
    // Writes one sealed request; when `awaitAnswer`, reads the answer bytes (empty when
    // none arrived in time). Returns false when the port failed.
    virtual bool WriteRead(const LineFrames::TSealedRequest& request, const TCommTimeouts& timeouts,
                           bool awaitAnswer, std::vector<std::uint8_t>& received);
    // After WriteRead of `request` read an answer: reads the next one that arrives within
    // `timeouts` (empty when none). Returns false when nothing more can be read.
    virtual bool ReadMore(const LineFrames::TSealedRequest& request, const TCommTimeouts& timeouts,
                          std::vector<std::uint8_t>& received);
    // Last system error of the port, for the log.
    virtual int PortError() const;
    // The transport the transport settings ask for.
    TObmenType ChooseWorkType() const;
    TPortDC PortDC;
    TObmenType FWorkType = ObmenComPort;

    // ---- hooks for the managed session ----
    // Called on the main thread when a device was found / lost / false, before the callback.
    virtual void OnDeviceFound(std::uint8_t addr) { (void)addr; }
    virtual void OnDeviceLost(std::uint8_t addr) { (void)addr; }
    virtual void OnFalseDevice(std::uint8_t addr) { (void)addr; }

    // Queues a command the engine sends itself (no answer message).
    void QueueOwnCommand(const TStringBytes& frame, bool forced);

    // Deliver a notice on the main thread and wait until it was handled (or the session
    // stops).
    void Notify(TRSNotice notice);

    // lFlag of the commands the engine queues itself: they get no answer message.
    static constexpr std::uint8_t OwnCommandFlag = 1;

    // Command log ("LogCommand<port>.txt") and queue log ("logCmd.txt"); only with LogCommand.
    void Log(const std::string& text);
    void LogCmd(const std::string& text);
    std::string Stamp() const;

    mutable std::recursive_mutex PostCritSect; // caller queue, schedule, table, settings
    TRSSessionSettings FSettings;
    std::optional<TRSSessionSettings> FGlobalSettings;
    TLineTransportSettings FTransport;
    TDeviceTable FTable;
    TSessionKeys FKeys;

private:
    friend class TConsoleMode;
    std::unique_ptr<TConsoleMode> FConsole = std::make_unique<TConsoleMode>(*this);

    // ---- worker ----
    void ThreadMain();
    void RunPass(bool first);
    void ReopenLoop();
    void LostAllDevices();
    void ReserveChannelCheck();
    bool CheckAliveLine();
    void ReportChannel(int code);
    // Sleeps up to ms, waking early when the session stops. False when stopping.
    bool Pause(int ms);
    bool PauseUs(long long us);
    bool PauseUntil(std::chrono::steady_clock::time_point deadline);
    // Keeps the line quiet for ms from now; the next request waits until then.
    void KeepQuiet(int ms);
    // Reads and drops the answers a device still sends for requests already settled.
    void DropOwedAnswers(const LineFrames::TSealedRequest& request, const TCommTimeouts& timeouts,
                         std::chrono::milliseconds wait);
    bool Stopping() const { return FTerminated.load(); }
    bool WorkOn() const { return fWork.load() && !FTerminated.load(); }
    void WaitForWork();
    void Wake();

    // One request-answer on the line with the pacing and the answer rules: returns the
    // accepted answer whole (empty when none). `address0` requests read no answer.
    struct TExchangeResult {
        TStringBytes Answer;
        bool PortFailed = false;
        bool IsEvent = false;
    };
    TExchangeResult Exchange(TStringBytes request, bool forced, int waitMs, bool noConfirmation,
                             std::uint8_t keyByte);

    // Poll slot, the queue, command sessions.
    void LoopProc();
    void PollAddress(std::uint8_t addr);
    void ExecuteQueue();
    void RunQueuedCommand(TLoopMessage& entry);
    // Returns the answer (empty on failure).
    TStringBytes CommandSession(const TStringBytes& frame, bool forced, int waitMs,
                                bool* wasSent = nullptr);
    void NoteMiss(std::uint8_t addr);
    void CheckLoss(std::uint8_t addr);
    void MarkFalse(std::uint8_t addr);

    // Search and identification.
    void SearchLostDevice();
    bool IdentifyAddress(std::uint8_t addr, bool testAddressWeights);
    void ClearStatistic(std::uint8_t addr);

    // Events.
    void HandleEventAnswer(const TStringBytes& answer);
    void RelayEvent(const TStringBytes& answer);

    std::atomic<TRSSFORM*> SendHandle{nullptr};
    std::unique_ptr<TCommVeltaAbstract> FCommVelta;

    std::atomic<int> fComPort{1};
    std::atomic<int> FReservComPort{0};
    std::atomic<bool> FReservMode{false};
    std::atomic<bool> fWork{false};
    std::atomic<int> LoopInterface{1};
    std::atomic<bool> FCodeSession{true};
    std::atomic<bool> NoAcknowledge{false};
    std::atomic<bool> FPSearchLostDevices{true};
    std::atomic<bool> FFastSearch{false};
    std::atomic<bool> isFirstSeach{false};
    std::atomic<int> LastSearchDev{127};
    std::atomic<TStateSearchDevices> FStateSearchLostDev{stNoneProgressSearchDevices};
    std::atomic<bool> FPortOpen{false};
    std::atomic<bool> FFirstPass{true};
    std::atomic<bool> FClosePortRequest{false};
    std::atomic<bool> FReopenRequest{false};
    std::atomic<int> FPortBaud{9600};
    bool NotReloadParams = false;

    // Schedule (under PostCritSect).
    std::vector<std::uint8_t> MainSequence{0};
    int MainSequenceCount = 0;
    int PrioritySum = 0;
    std::uint8_t fSearchPriority = 1;

    // Worker-only state.
    int LoopIndex = 0;
    bool StatLastWasBad = false;
    std::vector<TLoopMessage> PostMessageLoop;
    int FReopenFailures = 0;
    int FSlotsSinceProbe = 0;
    int FCommandsSinceSlot = 0;
    int FLastChannelCode[2] = {0, 0};
    std::uint8_t CounterRetranslateEvent = 0;

    // The line stays quiet until then: the pause the devices get after an answer or a
    // broadcast. The next request waits it out, together with its own pause before sending
    // (the worker's and TestAddress's on the caller's thread alike).
    std::atomic<std::chrono::steady_clock::time_point> FQuietUntil{};

    TCallerQueue FCallerQueue;
    TDeviceListForReading FReadingList;

    mutable std::mutex FCountersLock;
    TRSSessionCounters FCounters;
    TLineQuality FQuality;
    // The address of the last request that got no answer in time, until the next request.
    std::atomic<std::uint8_t> FLastAwaited{0};
    // The address of the last request that got no accepted answer: that device may still
    // send the answer it owes, until an answer of its own is accepted.
    std::atomic<std::uint8_t> FAnswerOwedBy{0};

    std::mutex FSendLock; // the port: the worker per request, TestAddress for its duration
    std::atomic<TLineMonitor*> FMonitor{nullptr}; // used under FSendLock

    // Worker thread and its wake-ups.
    std::thread FThread;
    std::atomic<bool> FTerminated{false};
    std::mutex FWakeMutex;
    std::condition_variable FWakeCv;
    TStopSignal FStopSignal; // raised while stopping: ends the pauses between frames
    std::mutex FCallLock;
    std::shared_ptr<TBlockingCall> FCurrentCall;
};
