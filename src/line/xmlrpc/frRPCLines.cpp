// TfrRPC: the core's line and device management calls.

#include "line/xmlrpc/RpcClient.h"
#include "line/xmlrpc/RpcLog.h"

namespace {

// A member of a structure reply, or nothing of that type.
std::optional<xmlrpc_c::value> Member(const xmlrpc_c::value& item, const std::string& name) {
    // Returns nothing when the item is not a structure or has no member of that name; the members
    // are copied into a local map on each lookup.
    if (item.type() != xmlrpc_c::value::TYPE_STRUCT) {
        return std::nullopt;
    }
    const std::map<std::string, xmlrpc_c::value> members = xmlrpc_c::value_struct(item);
    const auto it = members.find(name);
    if (it == members.end()) {
        return std::nullopt;
    }
    return it->second;
}

// Gives 0 both when the member is missing and when it is not an integer, so a 0 here cannot tell a
// real 0 from an absent field.
int IntMember(const xmlrpc_c::value& item, const std::string& name) {
    const auto v = Member(item, name);
    return v && v->type() == xmlrpc_c::value::TYPE_INT ? static_cast<int>(xmlrpc_c::value_int(*v))
                                                       : 0;
}

// False when the member is missing or is not a boolean.
bool BoolMember(const xmlrpc_c::value& item, const std::string& name) {
    const auto v = Member(item, name);
    return v && v->type() == xmlrpc_c::value::TYPE_BOOLEAN
               ? static_cast<bool>(xmlrpc_c::value_boolean(*v))
               : false;
}

// An empty string when the member is missing or is not a string.
std::string TextMember(const xmlrpc_c::value& item, const std::string& name) {
    const auto v = Member(item, name);
    return v && v->type() == xmlrpc_c::value::TYPE_STRING
               ? static_cast<std::string>(xmlrpc_c::value_string(*v))
               : std::string();
}

// A reply that is not an array yields no items, so the list calls below then report nothing and
// still count as success.
std::vector<xmlrpc_c::value> Items(const xmlrpc_c::value& v) {
    if (v.type() != xmlrpc_c::value::TYPE_ARRAY) {
        return {};
    }
    return xmlrpc_c::value_array(v).vectorValueValue();
}

} // namespace

// Without an open session this returns false at once and never calls the core. A failed call
// records the error and also returns false, as does any reply that is not a boolean.
bool TfrRPC::CheckConnected(const std::string& MAC) {
    if (!InitXRRes()) {
        return false;
    }
    RpcLog::Write("Connected Method Call, ID=" + MAC);
    const TReply reply = Call("Connected", {MAC}, true);
    if (!reply.Ok) {
        SetError(reply.Error);
        RpcLog::Write((reply.Threw ? "Connected Method Except: " : "Connected Method Error: ") +
                      reply.Error);
        return false;
    }
    return reply.Value.type() == xmlrpc_c::value::TYPE_BOOLEAN &&
           static_cast<bool>(xmlrpc_c::value_boolean(reply.Value));
}

int TfrRPC::GetLinesList() {
    // The log line carries the error text left from the previous call, not one from this call.
    RpcLog::Write("Lines Method Call... " + ErrMsg());
    const TReply reply = Call("Lines", {}, true);
    if (!reply.Ok) {
        SetError(reply.Error);
        RpcLog::Write((reply.Threw ? "Lines Method Except= " : "Lines Method Error= ") +
                      reply.Error);
        return 0;
    }
    // Each item becomes one LC_LISTED event. Missing fields fall back to 0, false or an empty
    // string. The result is 1 even when the list is empty.
    for (const xmlrpc_c::value& item : Items(reply.Value)) {
        TLineData line;
        line.ID = IntMember(item, "ID");
        line.LinePort = IntMember(item, "Port");
        line.LineAuto = BoolMember(item, "Auto");
        line.Subscriber = TextMember(item, "Subscriber");
        // Only a Type of exactly "RS232" counts as serial and reads ComSpeed. Any other or missing
        // Type is taken as Ethernet, and BaudRate stays 0.
        if (TextMember(item, "Type") == "RS232") {
            line.LineType = ltRS232;
            line.BaudRate = IntMember(item, "ComSpeed");
        } else {
            line.LineType = ltEthernet;
        }
        // The protocol is set to ptVeltaPro2 for every listed line, whatever the reply holds.
        line.ProtoType = ptVeltaPro2;
        RpcLog::Write("Interface Lines, ID=" + std::to_string(line.ID) +
                      " Port=" + std::to_string(line.LinePort));
        if (OnLineChange) {
            OnLineChange(LC_LISTED, line);
        }
    }
    return 1;
}

void TfrRPC::GetDevicesList(const TLineData& Line) {
    RpcLog::Write("Devices Method Call...");
    const TReply reply = Call("Devices", {static_cast<std::int64_t>(Line.ID)}, true);
    if (!reply.Ok) {
        SetError(reply.Error);
        RpcLog::Write((reply.Threw ? "Devices Method Except= " : "Devices Method Error= ") +
                      reply.Error);
        return;
    }
    for (const xmlrpc_c::value& item : Items(reply.Value)) {
        TMACData data;
        data.MAC = TextMember(item, "MAC");
        data.Subscriber = TextMember(item, "Subscriber");
        data.VersionStr = TextMember(item, "Version");
        data.IPPortStr = TextMember(item, "Host") + ":" + std::to_string(IntMember(item, "Port"));
        // A TypeStr of 1 marks the entry as coming from the core's device list rather than from a
        // device answer.
        data.TypeStr = 1;
        if (OnLineDevices) {
            // An exception from the handler is logged, and the loop goes on with the next device,
            // so one bad entry does not cut the list short.
            try {
                OnLineDevices(data);
            } catch (const std::exception& e) {
                RpcLog::Write(std::string("OnLineDevices Except= ") + e.what());
            }
        }
    }
}

void TfrRPC::CreateLine(TLineData& Line) {
    // The parameters, in order, are type name, port, auto flag, search port, search timeout, ID
    // answer timeout and ID query timeout. Their order must match what AddLine expects.
    std::vector<TRpcParam> params{std::string(Line.LineType == ltEthernet ? "ETHERNET" : "RS232"),
                                  static_cast<std::int64_t>(Line.LinePort),
                                  Line.LineAuto,
                                  static_cast<std::int64_t>(Line.SearchPort),
                                  static_cast<std::int64_t>(Line.SearchTimeOut),
                                  static_cast<std::int64_t>(Line.IDAnswerTimeOut),
                                  static_cast<std::int64_t>(Line.IDQueryTimeOut)};
    if (Line.LineType == ltRS232) {
        // The eighth parameter, sent for RS-232 only, is this object's ComSpeed (9600 unless
        // changed), not Line.BaudRate.
        params.emplace_back(static_cast<std::int64_t>(ComSpeed));
    }
    const TReply reply = Call("AddLine", params, true);
    if (!reply.Ok) {
        SetError(reply.Error);
        RpcLog::Write((reply.Threw ? "Except CreateLine: " : "Error CreateLine: ") + reply.Error);
        return;
    }
    // The new line's ID comes from an integer reply; any other reply type leaves it 0. The
    // caller's Line is then stamped with our subscriber before LC_CREATED is raised.
    Line.ID = reply.Value.type() == xmlrpc_c::value::TYPE_INT
                  ? static_cast<int>(xmlrpc_c::value_int(reply.Value))
                  : 0;
    Line.Subscriber = SubscriberName();
    if (OnLineChange) {
        OnLineChange(LC_CREATED, Line);
    }
}

void TfrRPC::DeleteLine(const TLineData& Line) {
    // On failure no LC_DELETED event is raised, so the caller's list keeps the line.
    const TReply reply = Call("DeleteLine", {static_cast<std::int64_t>(Line.ID)}, true);
    if (!reply.Ok) {
        SetError(reply.Error);
        RpcLog::Write((reply.Threw ? "DeleteLine Except= " : "DeleteLine Error= ") + reply.Error);
        return;
    }
    RpcLog::Write("DeleteLine Success ");
    if (OnLineChange) {
        OnLineChange(LC_DELETED, Line);
    }
}

// This overload only records the error, with a leading CRLF. It writes no log line and raises no
// event.
void TfrRPC::LineLock(int LineID, bool Lock) {
    const TReply reply = Call("LineLock", {static_cast<std::int64_t>(LineID), Lock}, true);
    if (!reply.Ok) {
        SetError("\r\n" + reply.Error);
    }
}

void TfrRPC::LineLock(TLineData& Line, bool Lock) {
    const TReply reply = Call("LineLock", {static_cast<std::int64_t>(Line.ID), Lock}, true);
    if (!reply.Ok) {
        SetError("\r\n" + reply.Error);
        return;
    }
    // Only a lock stamps our subscriber name. An unlock leaves Line.Subscriber as it was, yet both
    // raise LC_LOCK.
    if (Lock) {
        Line.Subscriber = SubscriberName();
    }
    if (OnLineChange) {
        OnLineChange(LC_LOCK, Line);
    }
}

void TfrRPC::LineLockForDel(const TLineData& Line) {
    // This always sends a lock (true) and raises LC_LOCK_FOR_DEL instead of LC_LOCK.
    // Line.Subscriber is left unchanged.
    const TReply reply = Call("LineLock", {static_cast<std::int64_t>(Line.ID), true}, true);
    const std::string id = std::to_string(Line.ID);
    if (!reply.Ok) {
        SetError(reply.Error);
        RpcLog::Write(reply.Threw ? "Except LineLockForDel, LineID=" + id + " Except=" + reply.Error
                                  : "Error LineLockForDel, LineID=" + id + " Error=" + reply.Error);
        return;
    }
    RpcLog::Write("LineLockForDel Success");
    if (OnLineChange) {
        OnLineChange(LC_LOCK_FOR_DEL, Line);
    }
}

void TfrRPC::ChangeLinePort(const TLineData& Line) {
    // Sends Line.LinePort as the new port. LC_PORT is raised only after the core accepts it.
    const TReply reply =
        Call("LinePort",
             {static_cast<std::int64_t>(Line.ID), static_cast<std::int64_t>(Line.LinePort)}, true);
    if (!reply.Ok) {
        SetError("\r\n" + reply.Error);
        return;
    }
    if (OnLineChange) {
        OnLineChange(LC_PORT, Line);
    }
}

void TfrRPC::ChangeLineSpeed(const TLineData& Line) {
    // Here the speed comes from Line.BaudRate, unlike CreateLine, which sends ComSpeed.
    const TReply reply =
        Call("LineSpeed",
             {static_cast<std::int64_t>(Line.ID), static_cast<std::int64_t>(Line.BaudRate)}, true);
    if (!reply.Ok) {
        SetError("\r\n" + reply.Error);
        return;
    }
    if (OnLineChange) {
        OnLineChange(LC_SPEED, Line);
    }
}

void TfrRPC::DeviceLock(const std::string& MAC, bool Lock, bool GetEvent,
                        const std::string& MasterKey) {
    RpcLog::Write("DeviceLock Method Call, MAC=" + MAC + " MasterKey=" + MasterKey + " Lock=" +
                  (Lock ? "True" : "False") + " GetEvent=" + (GetEvent ? "True" : "False"));
    // GetEvent and the key go out only when locking, and the key only when it is non-empty. An
    // unlock sends 2 parameters, a lock without a key 3, and a lock with a key 4.
    std::vector<TRpcParam> params{MAC, Lock};
    if (Lock) {
        params.emplace_back(GetEvent);
        if (!MasterKey.empty()) {
            params.emplace_back(MasterKey);
        }
    }
    const TReply reply = Call("DeviceLock", params, true);
    // A call that threw is rethrown as ERpcCallError before SetError runs, so Error() stays as it
    // was. A failure the core reports only records the error.
    if (reply.Threw) {
        throw ERpcCallError(reply.Error);
    }
    if (!reply.Ok) {
        SetError(reply.Error);
        RpcLog::Write("Error DeviceLock=" + MAC + " - " + reply.Error);
    }
}

std::string TfrRPC::GetMasterKey(const std::string& MAC) {
    // Reads the key through the same MasterKey method, giving only the MAC. A failed call returns
    // an empty string, which looks just like an empty key.
    const TReply reply = Call("MasterKey", {MAC}, true);
    if (reply.Threw) {
        throw ERpcCallError(reply.Error);
    }
    if (!reply.Ok) {
        SetError(reply.Error);
        return std::string();
    }
    return reply.Text;
}

void TfrRPC::SetMasterKey(const std::string& MAC, const std::string& MasterKey) {
    RpcLog::Write("MAC=" + MAC + ", MasterKey=" + MasterKey);
    // Passing the key as a second parameter makes the same MasterKey method store it instead of
    // reading it.
    const TReply reply = Call("MasterKey", {MAC, MasterKey}, true);
    if (reply.Threw) {
        throw ERpcCallError(reply.Error);
    }
    if (!reply.Ok) {
        SetError(reply.Error);
        RpcLog::Write("Error MasterKey MAC=" + MAC + ", MasterKey=" + MasterKey + " - " +
                      reply.Error);
    }
}

void TfrRPC::AddDevice(int LineID, TLineType LineType, const std::string& MAC,
                       const std::string& Host, const std::string& MasterKey, int Port,
                       const std::string& PrimaryIP, int PrimaryID, int ShortAddr) {
    (void)ShortAddr; // the core takes no short address: an RS-232 device gets 0
    // The parameters are LineID, MAC and false. Ethernet then adds PrimaryID, Host, Port and
    // PrimaryIP, and anything else adds a single 0. MasterKey always comes last, so RS-232 sends 5
    // parameters and Ethernet sends 8.
    std::vector<TRpcParam> params{static_cast<std::int64_t>(LineID), MAC, false};
    if (LineType == ltEthernet) {
        params.emplace_back(static_cast<std::int64_t>(PrimaryID));
        params.emplace_back(Host);
        params.emplace_back(static_cast<std::int64_t>(Port));
        params.emplace_back(PrimaryIP);
    } else {
        params.emplace_back(static_cast<std::int64_t>(0));
    }
    params.emplace_back(MasterKey);
    const TReply reply = Call("AddDevice", params, true);
    if (!reply.Ok) {
        SetError(reply.Error);
        RpcLog::Write((reply.Threw ? "AddDevice Except: " : "AddDevice Error: ") + reply.Error);
    }
}

bool TfrRPC::ReleaseAll() {
    // True only when the core accepted the call. On failure the error is recorded and logged.
    const TReply reply = Call("ReleaseLinesAndDevices", {}, true);
    if (!reply.Ok) {
        SetError(reply.Error);
        RpcLog::Write(
            (reply.Threw ? "ReleaseLinesAndDevices Except: " : "ReleaseLinesAndDevices Error: ") +
            reply.Error);
        return false;
    }
    RpcLog::Write("ReleaseLinesAndDevices Succes");
    return true;
}
