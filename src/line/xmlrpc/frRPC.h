#pragma once
// TfrRPC: the client side of the core server's line service. An XML-RPC client calls into
// the core (subscription, device packets, lines and devices); a callback server of ours
// receives the core's OnData (device answers) and OnState (state changes).
//
// One data packet is in flight at a time: SendRmtCmd sends it with SendData and waits on a
// condition that the callback thread signals when the answer with the packet's number
// arrives, or until the answer wait runs out. Every packet sent takes a number of its own,
// so that no answer to an earlier packet can pass for the answer to a later one; an answer
// that is not whole or carries another number is dropped and the wait goes on.
//
// Plain XML-RPC over HTTP. The callback server listens on the callback address only and
// takes OnData and OnState from the core's address only.

#include "common/StringBytes.h"
#include "line/xmlrpc/RpcState.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

enum TLineType { ltRS232 = 0, ltEthernet = 1 };
enum TProtoType { ptVelta = 0, ptVeltaPro2 = 1 };

struct TLineData {
    TLineType LineType = ltRS232;
    TProtoType ProtoType = ptVelta;
    int ID = 0;
    int LinePort = 0;
    int BaudRate = 0;
    bool LineAuto = false;
    std::string Subscriber;
    int SearchPort = 0;
    int SearchTimeOut = 0;
    int IDAnswerTimeOut = 0;
    int IDQueryTimeOut = 0;
    int NodeIndex = 0;
};

struct TMACData {
    std::string MAC;
    std::string Subscriber;
    std::uint32_t TypeStr = 0; // 0: from a device answer, 1: from the core's device list
    std::string VersionStr;
    std::string IPPortStr; // host:port
};

using TOnLineChange = std::function<void(int State, const TLineData& LineData)>;
using TOnDeviceStateChange =
    std::function<void(int State, int LineID, const std::string& str1, const std::string& str2,
                       const std::string& str3, const std::string& str4)>;
using TOnLineDevices = std::function<void(const TMACData& MacData)>;

class TRpcCallbackServer;

// A parameter of a call into the core.
using TRpcParam = std::variant<std::int64_t, std::string, bool>;

// The error of a call that DeviceLock, GetMasterKey and SetMasterKey pass to their caller.
class ERpcCallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TfrRPC {
public:
    // Line states of OnLineChange.
    enum {
        LC_LISTED = 100,
        LC_CREATED = 101,
        LC_DELETED = 102,
        LC_LOCK = 103,
        LC_PORT = 105,
        LC_SPEED = 106,
        LC_LOCK_FOR_DEL = 107
    };

    TfrRPC();
    ~TfrRPC();
    TfrRPC(const TfrRPC&) = delete;
    TfrRPC& operator=(const TfrRPC&) = delete;

    // Our callback address as the core sees it and the core's XML-RPC address. Callback
    // port 0: any free port, told to the core when subscribing (CallbackPort()). Callback
    // host empty: the local address of the connection to the core (CallbackHost()).
    void SetDriverIP(const std::string& ClientIP, int ClientPort, const std::string& DriverIP,
                     int DrvPort);

    // 1 when the session opened, 0 otherwise (also when one is open already).
    int InitXRSession();
    // 0 on success or without a session; 1 when DeleteMessageSubscriber failed.
    int CloseXRSession();

    // Sends a request frame (address, L, key, command, data; no checksum) as the current
    // form's packet and waits for its answer. True when the answer came within the wait.
    bool SendRmtCmd(const TStringBytes& s);
    // True when the core took the last packet of SendRmtCmd (answered or not).
    bool LastPacketSent() const;
    // Sends a body in the normal form to a device; waits like SendRmtCmd.
    bool SendCmd(const std::string& MAC, const std::vector<std::uint8_t>& s);
    // A service packet (normal form), no answer awaited.
    void SendService(const std::string& MAC, const std::vector<std::uint8_t>& Data);
    bool CheckConnected(const std::string& MAC);

    int GetLinesList();
    void GetDevicesList(const TLineData& Line);
    void CreateLine(TLineData& Line);
    void DeleteLine(const TLineData& Line);
    void LineLock(int LineID, bool Lock);
    void LineLock(TLineData& Line, bool Lock);
    void LineLockForDel(const TLineData& Line);
    void ChangeLinePort(const TLineData& Line);
    void ChangeLineSpeed(const TLineData& Line);
    // These three pass a failed call on as ERpcCallError.
    void DeviceLock(const std::string& MAC, bool Lock, bool GetEvent, const std::string& MasterKey);
    std::string GetMasterKey(const std::string& MAC);
    void SetMasterKey(const std::string& MAC, const std::string& MasterKey);
    void AddDevice(int LineID, TLineType LineType, const std::string& MAC, const std::string& Host,
                   const std::string& MasterKey, int Port, const std::string& PrimaryIP,
                   int PrimaryID, int ShortAddr);
    bool ReleaseAll();
    bool ValidClient(const std::string& Subscriber) const;

    // ---- state ----
    bool InitXRRes() const;
    bool LineBusy() const;
    bool Buf() const;
    TStringBytes StrBuf() const;
    // The answer, taken out: the frame holds none afterwards.
    TStringBytes TakeStrBuf();
    std::uint16_t Number() const;
    int CallbackPort() const;
    // The address the callback server listens on.
    std::string CallbackHost() const;
    std::string Cert() const;
    std::string ErrMsg() const;
    bool Error() const;

    std::string CurrentMAC;
    bool RetranslatorMode = false;
    std::uint8_t CurrentVeltaAddr = 0;
    int ComSpeed = 9600;

    TOnLineChange OnLineChange;
    TOnDeviceStateChange OnDeviceStateChange;
    TOnLineDevices OnLineDevices;
    // A note for the user, on the sending thread: the core takes packets but no callback
    // reaches us.
    std::function<void(const std::string& text)> OnNotice;

    // Packets the core took in a row without any callback reaching us, after which the
    // callback counts as probably unreachable.
    static constexpr int UnreachableAfter = 3;

    // The subscriber name every frame of the process uses.
    static std::string SubscriberName();

    // ---- the callbacks, as the callback server hands them over ----
    void HandleOnData(const std::string& MAC, const std::string& Data);
    void HandleOnState(const std::vector<TRpcItem>& items);

private:
    struct TClient;
    struct TReply;

    // Calls the core with fCert first (unless withCert is false) and then params.
    TReply Call(const std::string& method, const std::vector<TRpcParam>& params, bool withCert);
    // Sends a packet with SendData and waits for its answer.
    bool SendPacket(const std::vector<std::uint8_t>& packet, const std::string* mac,
                    std::uint16_t number);
    bool WaitAnswer();
    // After a packet the core took and nobody answered: tells once per silent spell that
    // the callback is probably unreachable.
    void NoteSilence();
    // The next packet's number, taken (under FLock).
    std::uint16_t TakeNumber();
    // " S, mS::<s>:<ms>" since the packet that an answer names went out (under FLock).
    std::string LatencyOf(const std::vector<std::uint8_t>& packet) const;
    void SetError(const std::string& text);
    void ClearError();
    void SetWaits();
    // A wait of at most ms that nothing ends early.
    void Idle(std::uint32_t ms);

    std::unique_ptr<TClient> FClient;
    std::unique_ptr<TRpcCallbackServer> FServer;

    std::string fServHost;
    int fServPort = 0;
    std::string fClientHost;
    int fClientPort = 0;

    mutable std::mutex FLock; // everything the callback thread shares with the sender
    std::condition_variable FAnswered;
    std::string fCert;
    bool fCrypt = false;
    std::uint16_t fNum = 0;
    std::uint16_t fOldNum = 0;
    TStringBytes fStrBuf;
    bool fInitXRRes = false;
    bool fLineBusy = false;
    bool fSubscriberExist = false;
    bool FLastPacketSent = false;
    std::uint32_t fRPCTimeOut = 2000, fInitTimeOut = 2000, fCloseTimeOut = 1000, fTimeLoop = 10;
    std::string fErrMsg;
    bool fError = false;
    // When the last packets went out, by number, for the latency of their answers.
    static constexpr std::size_t SentKept = 16;
    std::array<std::pair<std::uint16_t, std::chrono::steady_clock::time_point>, SentKept> FSent{};
    std::size_t FSentCount = 0;
    // Packets taken without a callback since the last one heard; whether that was told.
    int FSilentPackets = 0;
    bool FSilenceTold = false;
};
