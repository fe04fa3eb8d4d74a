/*
 * Drives one hub connection: the constructor builds the transport and, for each requested service,
 * the list keeper and the login service, whose send hooks queue queries on that transport.
 * Transport callbacks come back here through BindTransport. Answers are dispatched by query type
 * in CheckAnswer and notifications by name in HandleEvent; both update the kept lists, the hub
 * info and the default line settings before raising the owner's events. A successful login answer
 * requests the default timings and options that filling the bus list uses.
 */
#include "hub/HubAdapter.h"

#include "hub/HubCertificates.h"
#include "hub/HubConfigJson.h"
#include "hub/HubJsonText.h"
#include "hub/HubTransport.h"
#include "support/LangDataModule.h"

#include <cmath>

namespace {

// The common base of raw answers and initial-control records.
TStringBytes ErrorBytes() {
    // Each call returns a fresh copy of RawErrorBytes, which OnTransError hands over in place of a
    // failed raw command's answer.
    return TStringBytes(THubAdapter::RawErrorBytes);
}

// Unix seconds as a local date-time.
TDateTime UnixToLocal(std::int64_t seconds) {
    return UtcToLocal(UnixToDateTime(seconds));
}

} // namespace

// Non-arrays and empty arrays give an empty string. Strings, booleans, nulls and nested values add
// nothing. Reading stops at MaxSize bytes, so later elements are dropped.
TStringBytes HubRawBytes(const nlohmann::json& array) {
    TStringBytes bytes;
    // An empty answer is an empty, but initialised, byte string.
    bytes.setSize(0);
    if (!array.is_array()) {
        return bytes;
    }
    for (const auto& value : array) {
        if (bytes.Size() >= TStringBytes::MaxSize) {
            break;
        }
        // Example: 300 gives 44 and -1 gives 255.
        if (value.is_number_integer()) {
            // Two's complement keeps the value modulo 256 for negative numbers too.
            bytes += static_cast<std::uint8_t>(value.get<std::int64_t>() & 0xFF);
        } else if (value.is_number_unsigned()) {
            bytes += static_cast<std::uint8_t>(value.get<std::uint64_t>() & 0xFF);
        } else if (value.is_number_float()) {
            const double d = value.get<double>();
            // The bound keeps the cast to int64 defined by skipping NaN, infinities and huge
            // magnitudes. The cast truncates toward zero, so 2.9 gives 2 and -1.5 gives 255.
            if (std::isfinite(d) && std::fabs(d) < 9.2e18) {
                bytes += static_cast<std::uint8_t>(static_cast<std::int64_t>(d) & 0xFF);
            }
        }
    }
    return bytes;
}

// Services left out of the set leave FAdapter or FAuth null, and the handlers below check for that
// before using them.
THubAdapter::THubAdapter(THubServSet services) : FTransport(std::make_unique<THubTransport>()) {
    BindTransport();
    if (services.contains(hstAdapter)) {
        FAdapter = std::make_unique<THubAdapt>();
        // Absent parameters go out as JSON null; the transport's request id is returned.
        FAdapter->AddQuery = [this](TjqType type, std::uint32_t item,
                                    std::optional<nlohmann::json> params) {
            return FTransport->AddQuery(type, item,
                                        params ? nlohmann::ordered_json(*params)
                                               : nlohmann::ordered_json(nullptr));
        };
        // Entries beyond the address limits reach the owner as an error of the lists.
        FAdapter->OnLimitWarning = [this](const std::string& text) {
            RaiseError(jqtDevList, text);
        };
    }
    if (services.contains(hstAuth)) {
        FAuth = std::make_unique<THubAuth>();
        FAuth->SendStart = [this] { return FTransport->AddQuery(jqtAuStart, 0); };
        // The login goes out as a two-element array: login name, then hash.
        FAuth->SendLogin = [this](const std::string& login, const std::string& hash) {
            return FTransport->AddQuery(jqtAuLogin, 0,
                                        nlohmann::ordered_json::array({login, hash}));
        };
    }
    // Hands the member defaults to the transport, so pinging uses them even if the setters are
    // never called.
    FTransport->SetPingTimeOut(FPingTimeOut, FPingTryCount);
}

THubAdapter::~THubAdapter() {
    // The transport closes its socket; nothing it raises on the way may reach the owner.
    FTransport->FOnConnectEvent = nullptr;
    FTransport->FOnErrorEvent = nullptr;
    FTransport->FOnTransErrorEvent = nullptr;
    // Reset explicitly because, as the first-declared member, it would otherwise be destroyed
    // last, after FAdapter and FAuth, which its bound callbacks reach through this.
    FTransport.reset();
}

// Each lambda captures this, so the owner sees the adapter as the sender. The owner's handlers are
// looked up at call time, so they may be set or changed after construction.
void THubAdapter::BindTransport() {
    THubTransport& t = *FTransport;
    t.FOnErrorEvent = [this](THubTransport*, TjqType type, const std::string& msg) {
        OnError(type, msg);
    };
    t.FOnTransErrorEvent = [this](THubTransport*, TjqType type, const std::string& msg,
                                  std::int32_t id) { OnTransError(type, msg, id); };
    t.FOnConnectEvent = [this](THubTransport*, bool connected) { OnConnect(connected); };
    t.FOnTimeOutEvent = [this](THubTransport*, std::int32_t id, TjqType type) {
        OnTimeOut(id, type);
    };
    // The transport's text is dropped; the owner gets the serial number from the last accepted
    // device-info answer instead.
    t.FOnReadyEvent = [this](THubTransport*, bool connected, const std::string&) {
        if (FOnReadyEvent) {
            FOnReadyEvent(this, connected, FSelfInfo.serial_num);
        }
    };
    t.FCheckAnswer = [this](TjqType type, std::int32_t id, const THubCommType* entry,
                            const nlohmann::json& result) { CheckAnswer(type, id, entry, result); };
    t.FCheckEvent = [this](const std::string& name, const nlohmann::json& params) {
        CheckEvent(name, params);
    };
    t.FOnGetMsgEvent = [this](THubTransport*, const std::string& msg) {
        if (FOnGetMsgEvent) {
            FOnGetMsgEvent(this, msg);
        }
    };
    t.FOnGetSplitMsgEvent = [this](THubTransport*, const std::string& msg) {
        if (FOnGetSplitMsgEvent) {
            FOnGetSplitMsgEvent(this, msg);
        }
    };
    t.FOnSendMsgEvent = [this](THubTransport*, const std::string& msg) {
        if (FOnSendMsgEvent) {
            FOnSendMsgEvent(this, msg);
        }
    };
    t.FOnJsonAnswer = [this](THubTransport*, std::int32_t id, const nlohmann::json* json) {
        if (FOnJsonAnswer) {
            FOnJsonAnswer(this, id, json);
        }
    };
    t.FOnJsonRPCError = [this](THubTransport*, std::int32_t id, const nlohmann::json* json) {
        if (FOnJsonRPCError) {
            FOnJsonRPCError(this, id, json);
        }
    };
    t.FOnNotificationAnswer = [this](THubTransport*, const std::string& name,
                                     const nlohmann::json& json) {
        if (FOnNotificationAnswer) {
            FOnNotificationAnswer(this, name, json);
        }
    };
}

void THubAdapter::Init(const std::string& aHost, std::int32_t aPort, bool aUseTLS,
                       std::uint32_t aConnectTimeout, const THubConnecOptions* aProxy) {
    FIPStr = aHost;
    FPort = aPort;
    FUseIp = IsIPv4Address(aHost);
    FTransport->Init(aHost, aPort, aUseTLS, aConnectTimeout, aProxy);
}

bool THubAdapter::Active() const {
    return FTransport->Active();
}

void THubAdapter::SetActive(bool value) {
    FTransport->SetActive(value);
}

bool THubAdapter::UseTLS() const {
    return FTransport->UseTLS();
}

void THubAdapter::SetUseTLS(bool value) {
    FTransport->SetUseTLS(value);
}

void THubAdapter::SetPingTimeOut(std::uint32_t value) {
    FPingTimeOut = value;
    // Both ping setters pass the pair, so changing one keeps the other.
    FTransport->SetPingTimeOut(FPingTimeOut, FPingTryCount);
}

void THubAdapter::SetPingTryCount(std::int32_t value) {
    FPingTryCount = value;
    FTransport->SetPingTimeOut(FPingTimeOut, FPingTryCount);
}

void THubAdapter::SetRequestTimeOut(std::uint32_t ms) {
    FTransport->SetRequestTimeOut(ms);
}

void THubAdapter::RaiseError(TjqType type, const std::string& msg) {
    if (FOnErrorEvent) {
        FOnErrorEvent(this, type, msg);
    }
}

// The owner hears of the change before pinging is requested. Pinging is requested on every call
// while FPingEnabled is set.
void THubAdapter::OnConnect(bool connected) {
    if (FOnConnectEvent) {
        FOnConnectEvent(this, connected);
    }
    if (FPingEnabled) {
        FTransport->StartPing();
    }
}

// Any timeout, whatever its id and type, is taken as a lost link: the error goes out under jqtPing
// and the connection is closed.
void THubAdapter::OnTimeOut(std::int32_t, TjqType) {
    RaiseError(jqtPing, TLangDataModule::GetInstance().GetTextOrDefault(LinkLostKey));
    FTransport->SetActive(false);
}

void THubAdapter::OnTransError(TjqType type, const std::string& msg, std::int32_t id) {
    if (type != jqtrawCmd) {
        return; // this program sends no other request of that kind
    }
    // The pending raw request is answered first, under its id, so the owner can settle it before
    // the error text arrives.
    if (FOnGetRawEvent) {
        FOnGetRawEvent(this, id, ErrorBytes());
    }
    RaiseError(jqtrawCmd, msg);
}

void THubAdapter::OnError(TjqType type, const std::string& msg) {
    RaiseError(type, msg);
}

void THubAdapter::CheckAnswer(TjqType jqType, std::int32_t id, const THubCommType*,
                              const nlohmann::json& result) {
    // Query types without a case of their own only notify the owner through FOnGetEvent.
    switch (jqType) {
    case jqtportList:
    case jqtbusList:
    case jqtDevList:
        // A non-array answer, or an adapter built without hstAdapter, stores nothing and raises no
        // event.
        if (!result.is_array() || !FAdapter) {
            return;
        }
        if (jqType == jqtportList) {
            FAdapter->FillPortList(result);
        } else if (jqType == jqtbusList) {
            // Bus entries take the defaults fetched after login; until those answers arrive, they
            // get the fields' initial values.
            FAdapter->FillBusList(result, FDefBusTimings, FDefBusOptions);
        } else {
            FAdapter->FillDevList(result);
        }
        if (FOnGetEvent) {
            FOnGetEvent(this, id, jqType);
        }
        return;
    case jqtrawCmd:
        if (FOnGetRawEvent) {
            FOnGetRawEvent(this, id, HubRawBytes(result));
        }
        return;
    case jqtAuStart:
        if (result.is_string() && FAuth) {
            // The salt arrives JSON-escaped. StartAuth hashes the kept password with it and sends
            // the login, whose answer comes back as jqtAuLogin.
            const std::string salt = JsonUnescape(result.get<std::string>());
            const std::string error = FAuth->StartAuth(salt);
            if (!error.empty()) {
                RaiseError(jqtAuStart, error);
            }
        }
        return;
    case jqtAuLogin:
    case jqtAuToken:
        LoginAnswer(result);
        return;
    case jqtDevInfoGet:
        // Fires only when ReadHubInfo accepts the answer.
        if (ReadHubInfo(result, FSelfInfo) && FOnReadyEvent) {
            FOnReadyEvent(this, FTransport->Active(), FSelfInfo.serial_num);
        }
        return;
    case jqtPing:
        return;
    case jqtDefTimings:
        ReadHubTimings(result, FDefBusTimings);
        // An answer with an "error" member is read and then the request is sent again; each
        // further error answer repeats this.
        if (result.is_object() && result.contains("error")) {
            FTransport->GetDefTimings();
        }
        return;
    case jqtDefOptions:
        ReadHubOptions(result, FDefBusOptions);
        // Same retry rule as for the timings.
        if (result.is_object() && result.contains("error")) {
            FTransport->GetDefOptions();
        }
        return;
    default:
        if (FOnGetEvent) {
            FOnGetEvent(this, id, jqType);
        }
        return;
    }
}

// A string answer is itself the token and succeeds even when empty. An object needs a non-empty
// "token", so {"token":"abc"} authorises while {} does not. A refusal clears FAuthorized and
// raises no event.
void THubAdapter::LoginAnswer(const nlohmann::json& result) {
    std::string token;
    if (result.is_string()) {
        token = result.get<std::string>();
        FAuthorized = true;
    } else {
        token = HubJsonString(result, "token").value_or("");
        FAuthorized = !token.empty();
    }
    if (FAuthorized && FAuth) {
        FAuth->SetAuthToken(token);
    }
    if (!FAuthorized) {
        return;
    }
    // The defaults are requested before the owner hears of the login; their answers fill
    // FDefBusTimings and FDefBusOptions later.
    FTransport->GetDefTimings();
    FTransport->GetDefOptions();
    if (FOnAuthEvent) {
        FOnAuthEvent(this, true);
    }
}

// Exceptions from handling, including nlohmann type errors and ones thrown by the owner's
// handlers, become a jqtError error whose text is the prefix plus what().
void THubAdapter::CheckEvent(const std::string& name, const nlohmann::json& params) {
    try {
        HandleEvent(name, params);
    } catch (const std::exception& e) {
        RaiseError(jqtError, std::string(CheckEventFailedText) + e.what());
    }
}

void THubAdapter::RaiseDeviceState(std::uint32_t id, THubDeviceState state, THubDevType* entry) {
    if (FOnDeviceState) {
        FOnDeviceState(this, id, state, entry);
    }
}

void THubAdapter::HandleEvent(const std::string& name, const nlohmann::json& params) {
    // Names match case-insensitively but in full: "adapter.device.READY" matches,
    // "Adapter.Device.ready2" does not.
    const auto is = [&name](const char* text) {
        return name.size() == std::char_traits<char>::length(text) &&
               std::equal(name.begin(), name.end(), text, [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    };
    if (is("Adapter.Device.ready")) {
        if (const auto id = HubJsonUInt(params, "deviceId")) {
            // The event fires even with a null entry, when the list service is absent or
            // checkListDevItem returns none.
            THubDevType* entry = FAdapter ? FAdapter->checkListDevItem(params, hdsReady) : nullptr;
            RaiseDeviceState(*id, hdsReady, entry);
        }
    } else if (is("Adapter.Device.lost")) {
        if (const auto id = HubJsonUInt(params, "deviceId")) {
            // Only a listed device has its state changed; an unknown id is still reported.
            THubDevType* entry = FAdapter ? FAdapter->GetDevById(*id) : nullptr;
            if (entry != nullptr) {
                entry->dState = hdsLost;
            }
            RaiseDeviceState(*id, hdsLost, entry);
        }
    } else if (is("Adapter.Device.onChange")) {
        // Here the event needs an entry, and it carries the entry's own id and state.
        if (THubDevType* entry =
                FAdapter ? FAdapter->checkListDevItem(params, hdsOffline) : nullptr) {
            RaiseDeviceState(entry->Id, entry->dState, entry);
        }
    } else if (is("Adapter.Device.onRemove")) {
        if (!params.is_array()) {
            return;
        }
        // Non-integers and values outside 0..UINT32_MAX are skipped: [5, -1, "7"] removes and
        // reports 5 only.
        for (const auto& value : params) {
            if (!value.is_number_integer() || value.get<std::int64_t>() < 0 ||
                value.get<std::int64_t>() > UINT32_MAX) {
                continue;
            }
            const auto id = static_cast<std::uint32_t>(value.get<std::int64_t>());
            if (FAdapter) {
                FAdapter->DelDevItem(id);
            }
            RaiseDeviceState(id, hdsRemoved, nullptr);
        }
    } else if (is("Adapter.Device.changeRsAddress")) {
        const auto id = HubJsonUInt(params, "deviceId");
        // Needs a deviceId and a listed entry. The event fires even when "newRS" is missing, and
        // then the address is kept.
        THubDevType* entry = id && FAdapter ? FAdapter->GetDevById(*id) : nullptr;
        if (entry != nullptr) {
            if (const auto address = HubJsonInt(params, "newRS")) {
                entry->Addr = *address;
            }
            RaiseDeviceState(*id, entry->dState, entry);
        }
    } else if (is("Adapter.Line.onChange")) {
        if (THubBusType* bus =
                FAdapter ? FAdapter->checkListBusItem(params, FDefBusTimings, FDefBusOptions)
                         : nullptr) {
            if (FOnChangeBusEvent) {
                FOnChangeBusEvent(this, bus->Id, bus);
            }
        }
    } else if (is("Adapter.Line.onRemove")) {
        // The owner hears of the removal whether or not a list service held the line.
        if (const auto id = HubJsonInt(params, "lineID")) {
            if (FAdapter) {
                FAdapter->DelBusItem(*id);
            }
            if (FOnDelBusEvent) {
                FOnDelBusEvent(this, *id, true);
            }
        }
    } else if (is("Adapter.Line.initialControl")) {
        const auto id = HubJsonUInt(params, "deviceId");
        // Without a deviceId and a "raw" array, the record is dropped.
        if (!id || !params.contains("raw") || !params["raw"].is_array()) {
            return;
        }
        // A time the hub cannot mean (out of range, no number) is the reception time.
        TDateTime time = Now();
        if (const auto seconds = HubJsonUnixSeconds(params, "time")) {
            time = UnixToLocal(*seconds);
        }
        if (FOnGetInitialEvent) {
            FOnGetInitialEvent(this, *id, HubRawBytes(params["raw"]), time);
        }
    } else if (is("Updater.Status")) {
        const auto value = HubJsonString(params, "value");
        if (!value) {
            return;
        }
        // Every status word is reported. "update" carries its percent (0 when missing). "success"
        // and "failure" both close the connection, and finish is true only on success. Unknown
        // words give (0, false). Example: {"value":"UPDATE","percent":40} gives (40, false).
        std::int32_t percent = 0;
        bool finish = false;
        std::string lower;
        for (const char c : *value) {
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (lower == "update") {
            percent = HubJsonInt(params, "percent").value_or(0);
        } else if (lower == "success") {
            FIsUpdating = false;
            FTransport->SetActive(false);
            finish = true;
        } else if (lower == "failure") {
            FIsUpdating = false;
            FTransport->SetActive(false);
            RaiseError(jqtUpdWrite, "");
        }
        if (FOnUpdaterStatus) {
            FOnUpdaterStatus(this, percent, finish);
        }
    }
    // "Adapter.Line.event", "Adapter.Device.onSave" and other names: nothing to do.
}
