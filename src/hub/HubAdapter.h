#pragma once
// THubAdapter: one connection to one hub with the services built on it. It owns the
// transport, logs in when its owner asks, fetches the hub's default line timings and
// options once logged in, keeps the configuration lists up to date from answers and
// notifications, gives up the connection when pings stay unanswered, and turns raw device
// answers and raw-command failures into byte strings for its owner.
//
// All on the main thread. A handler of an event may close the connection (SetActive
// false) but must not destroy the adapter.

#include "common/DateTime.h"
#include "common/StringBytes.h"
#include "hub/HubAdapt.h"
#include "hub/HubAuth.h"
#include "hub/HubConfigTypes.h"
#include "hub/HubQueryType.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

class THubTransport;
class THubConnecOptions;
struct THubCommType;

// Services an adapter can carry; this program builds the lists and the login only.
enum THubServType : std::uint8_t {
    hstAdapter = 0,
    hstNetCnfg = 1,
    hstConfig = 2,
    hstAuth = 3,
    hstLog = 4,
    hstCert = 5,
    hstUpd = 6
};

class THubServSet {
public:
    THubServSet(std::initializer_list<THubServType> services) {
        for (const auto s : services) {
            FSet.set(s);
        }
    }
    bool contains(THubServType s) const { return FSet.test(s); }

private:
    std::bitset<7> FSet;
};

class THubAdapter {
public:
    static constexpr const char* LinkLostKey = "hub_ping_lost"; // main language module
    static constexpr const char* CheckEventFailedText = "Except CheckEvent: ";
    // What a failed raw command answers.
    static constexpr const char* RawErrorBytes = "error";

    explicit THubAdapter(THubServSet services);
    ~THubAdapter();
    THubAdapter(const THubAdapter&) = delete;
    THubAdapter& operator=(const THubAdapter&) = delete;

    // --- Events (each may be unset) ---------------------------------------------------
    std::function<void(THubAdapter*, bool Connected)> FOnConnectEvent;
    // A login answer carried a token.
    std::function<void(THubAdapter*, bool Connected)> FOnAuthEvent;
    // A list answer was stored, or an answer of a type without handling of its own came.
    std::function<void(THubAdapter*, std::int32_t IdCommand, TjqType evType)> FOnGetEvent;
    // A raw command was answered (its bytes) or failed (the bytes of "error").
    std::function<void(THubAdapter*, std::int32_t IdCommand, const TStringBytes& Cmd)>
        FOnGetRawEvent;
    // vDev: the list entry, nullptr when the device is not (or no longer) listed.
    std::function<void(THubAdapter*, std::uint32_t IdDevice, THubDeviceState State,
                       THubDevType* vDev)>
        FOnDeviceState;
    std::function<void(THubAdapter*, std::int32_t IdBus, THubBusType* vBus)> FOnChangeBusEvent;
    std::function<void(THubAdapter*, std::int32_t IdBus, bool Deleted)> FOnDelBusEvent;
    std::function<void(THubAdapter*, std::uint32_t IdDev, const TStringBytes& Cmd,
                       TDateTime InitTime)>
        FOnGetInitialEvent;
    std::function<void(THubAdapter*, std::int32_t percent, bool finish)> FOnUpdaterStatus;
    std::function<void(THubAdapter*, TjqType errType, const std::string& Msg)> FOnErrorEvent;
    std::function<void(THubAdapter*, bool Connected, const std::string& Serial_num)> FOnReadyEvent;
    std::function<void(THubAdapter*, const std::string& Msg)> FOnGetMsgEvent;
    std::function<void(THubAdapter*, const std::string& Msg)> FOnGetSplitMsgEvent;
    std::function<void(THubAdapter*, const std::string& Msg)> FOnSendMsgEvent;
    std::function<void(THubAdapter*, std::int32_t IdCommand, const nlohmann::json* json)>
        FOnJsonAnswer;
    std::function<void(THubAdapter*, std::int32_t IdCommand, const nlohmann::json* json)>
        FOnJsonRPCError;
    std::function<void(THubAdapter*, const std::string& name, const nlohmann::json& json)>
        FOnNotificationAnswer;

    // --- Operations -------------------------------------------------------------------
    void Init(const std::string& aHost, std::int32_t aPort, bool aUseTLS,
              std::uint32_t aConnectTimeout, const THubConnecOptions* aProxy);
    bool Active() const;
    void SetActive(bool value);
    bool UseTLS() const;
    void SetUseTLS(bool value);
    void SetPingTimeOut(std::uint32_t value);
    void SetPingTryCount(std::int32_t value);
    void SetPingEnabled(bool value) { FPingEnabled = value; }
    bool PingEnabled() const { return FPingEnabled; }
    // Raw commands unanswered this long fail (0: never).
    void SetRequestTimeOut(std::uint32_t ms);

    THubTransport& Transport() { return *FTransport; }
    THubAdapt* Adapter() { return FAdapter.get(); }
    THubAuth* Auth() { return FAuth.get(); }
    const std::string& Host() const { return FIPStr; }
    std::int32_t Port() const { return FPort; }
    bool UseIp() const { return FUseIp; }
    const THubInfo& Info() const { return FSelfInfo; }
    const TBubBusTimings& DefBusTimings() const { return FDefBusTimings; }
    const TBusOptions& DefBusOptions() const { return FDefBusOptions; }
    bool Authorized() const { return FAuthorized; }
    bool IsUpdating() const { return FIsUpdating; }

    // The transport's reports, public for tests that drive the adapter without a socket.
    void CheckAnswer(TjqType jqType, std::int32_t id, const THubCommType* entry,
                     const nlohmann::json& result);
    void CheckEvent(const std::string& name, const nlohmann::json& params);

private:
    void BindTransport();
    void OnConnect(bool connected);
    void OnTimeOut(std::int32_t id, TjqType type);
    void OnTransError(TjqType type, const std::string& msg, std::int32_t id);
    void OnError(TjqType type, const std::string& msg);
    void LoginAnswer(const nlohmann::json& result);
    void HandleEvent(const std::string& name, const nlohmann::json& params);
    void RaiseError(TjqType type, const std::string& msg);
    void RaiseDeviceState(std::uint32_t id, THubDeviceState state, THubDevType* entry);

    std::unique_ptr<THubTransport> FTransport;
    std::unique_ptr<THubAdapt> FAdapter;
    std::unique_ptr<THubAuth> FAuth;
    std::string FIPStr;
    std::int32_t FPort = 0;
    std::uint32_t FPingTimeOut = 10000;
    std::int32_t FPingTryCount = 1;
    bool FUseIp = false;
    THubInfo FSelfInfo;
    TBubBusTimings FDefBusTimings;
    TBusOptions FDefBusOptions;
    bool FAuthorized = false;
    bool FIsUpdating = false;
    bool FPingEnabled = true;
};

// Bytes from the numeric elements of a JSON array (each modulo 256, others skipped), at
// most 255.
TStringBytes HubRawBytes(const nlohmann::json& array);
