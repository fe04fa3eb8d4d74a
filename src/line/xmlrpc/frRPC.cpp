// TfrRPC: the session with the core (subscription, waits) and the data packets.

#include "line/xmlrpc/frRPC.h"

#include "line/xmlrpc/RpcAddress.h"
#include "line/xmlrpc/RpcCallbackServer.h"
#include "line/xmlrpc/RpcClient.h"
#include "line/xmlrpc/RpcLog.h"
#include "line/xmlrpc/RpcPacket.h"

#include <algorithm>
#include <ctime>

namespace {

// Guards the process-wide subscriber name, which SubscriberName reads from any thread, the
// callback thread included.
std::mutex SubscriberNameLock;
std::string SubscriberNameValue = "Mirto";

// Gives each session opened a fresh name under which it subscribes: "Mirto " followed by the local
// date and time.
void StampSubscriberName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local);
    std::lock_guard lock(SubscriberNameLock);
    SubscriberNameValue = std::string("Mirto ") + text;
}

// Rounds a wait up to whole steps: 2000 ms in steps of 10 gives 200, and 15 ms gives 2 (so 20 ms);
// a zero step gives no steps.
std::uint32_t Steps(std::uint32_t wait, std::uint32_t step) {
    return step == 0 ? 0 : (wait + step - 1) / step;
}

} // namespace

std::string TfrRPC::SubscriberName() {
    std::lock_guard lock(SubscriberNameLock);
    return SubscriberNameValue;
}

TfrRPC::TfrRPC()
    : FServer(std::make_unique<TRpcCallbackServer>([this](const std::string& method,
                                                          const std::vector<TRpcItem>& items) {
          // OnData is taken only when there are at least two items and the first two are texts
          // (MAC and data). Any other shape is ignored, as is any method besides OnData and
          // OnState.
          if (method == "OnData") {
              const auto* mac = items.size() >= 2 ? std::get_if<std::string>(&items[0]) : nullptr;
              const auto* data = items.size() >= 2 ? std::get_if<std::string>(&items[1]) : nullptr;
              if (mac != nullptr && data != nullptr) {
                  HandleOnData(*mac, *data);
              }
          } else if (method == "OnState") {
              HandleOnState(items);
          }
      })) {}

TfrRPC::~TfrRPC() {
    CloseXRSession();
}

void TfrRPC::SetDriverIP(const std::string& ClientIP, int ClientPort, const std::string& DriverIP,
                         int DrvPort) {
    // An empty ClientIP leaves the callback host to be found when the session opens.
    std::lock_guard lock(FLock);
    fClientHost = ClientIP;
    fClientPort = ClientPort;
    fServHost = DriverIP;
    fServPort = DrvPort;
}

void TfrRPC::SetError(const std::string& text) {
    std::lock_guard lock(FLock);
    fErrMsg = text;
    fError = true;
}

void TfrRPC::ClearError() {
    std::lock_guard lock(FLock);
    fErrMsg.clear();
    fError = false;
}

void TfrRPC::SetWaits() {
    std::lock_guard lock(FLock);
    fRPCTimeOut = 2000;
    fInitTimeOut = 2000;
    fCloseTimeOut = 1000;
    fTimeLoop = 10;
}

void TfrRPC::Idle(std::uint32_t ms) {
    // Nothing signals this condition but the answers, which an idle wait does not look at:
    // the thread sleeps the whole time without spinning.
    std::unique_lock lock(FLock);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    FAnswered.wait_until(lock, until, [&] { return std::chrono::steady_clock::now() >= until; });
}

int TfrRPC::InitXRSession() {
    // If the session is already open, nothing is done and 0 is returned, as for a failure.
    if (InitXRRes()) {
        return 0;
    }
    try {
        // Each attempt gets a new client, and any previous one is dropped here.
        FClient = std::make_unique<TClient>();
    } catch (const std::exception& e) {
        SetError(e.what());
        RpcLog::Write(std::string("XMLRPCClient Create Except ") + e.what());
        return 0;
    }
    StampSubscriberName();
    {
        std::lock_guard lock(FLock);
        fCrypt = true;
        fInitXRRes = false;
        fSubscriberExist = false;
        fError = false;
        fErrMsg.clear();
        fNum = fOldNum = 0;
        fStrBuf = TStringBytes();
        fLineBusy = false;
        FLastPacketSent = false;
        FSentCount = 0;
        FSilentPackets = 0;
        FSilenceTold = false;
        // Clears the MAC, so the device's MAC has to be set again after each opening.
        CurrentMAC.clear();
    }
    try {
        FClient->Connect(fServHost, fServPort);
    } catch (const std::exception& e) {
        const std::string text = std::string("Client.Connect Except: ") + e.what() + "\r\n";
        SetError(text);
        RpcLog::Write(text);
        return 0;
    }
    // The core calls back where it sees us: without a callback host of the user's, that is
    // the address our connections to the core leave from.
    std::string error;
    if (fClientHost.empty()) {
        const std::string local = RpcAddress::LocalAddressToward(fServHost, fServPort, error);
        if (local.empty()) {
            SetError(error);
            RpcLog::Write("CallbackServer Except: " + error);
            return 0;
        }
        std::lock_guard lock(FLock);
        fClientHost = local;
    }
    // The core may call back as soon as it has the subscription: listen before asking.
    if (!FServer->Start(fClientHost, fClientPort, fServHost, error)) {
        SetError(error);
        RpcLog::Write("CallbackServer Except: " + error);
        return 0;
    }
    // The subscription names the port actually listened on, so a requested port 0 becomes the one
    // chosen. It carries no certificate, because the certificate is its reply.
    const TReply reply = Call("AddMessageSubscriber",
                              {static_cast<std::int64_t>(FServer->Port()), SubscriberName(),
                               std::string("OnData"), std::string("OnState")},
                              false);
    if (!reply.Ok) {
        SetError(reply.Error);
        RpcLog::Write((reply.Threw ? "AddMsgSubscr Except= " : "AddMsgSubscr Error= ") +
                      reply.Error);
        FServer->Stop();
        return 0;
    }
    {
        std::lock_guard lock(FLock);
        // The reply text is the certificate that every later call with withCert set puts first.
        fCert = reply.Text;
        fSubscriberExist = true;
    }
    SetWaits();
    // The session counts as open only after this wait of 2000 ms, so sends are refused until then.
    Idle(Steps(fInitTimeOut, fTimeLoop) * fTimeLoop);
    std::lock_guard lock(FLock);
    fInitXRRes = true;
    return 1;
}

int TfrRPC::CloseXRSession() {
    // A session that is not open still gets its server stopped and its client dropped, so a
    // half-done opening leaves nothing listening.
    if (!InitXRRes()) {
        FServer->Stop();
        FClient.reset();
        return 0;
    }
    // An answer still awaited is waited for, up to the answer wait, before unsubscribing.
    if (LineBusy()) {
        WaitAnswer();
    }
    ReleaseAll();
    int result = 0;
    // Unsubscribes with the certificate. The result is 1 when this fails and 0 when it succeeds,
    // and the session is torn down either way.
    const TReply reply = Call("DeleteMessageSubscriber", {}, true);
    if (reply.Ok) {
        RpcLog::Write("DeleteMsgSubscriber Succes");
    } else {
        RpcLog::Write(
            (reply.Threw ? "DeleteMsgSubscriber Except: " : "DeleteMsgSubscriber Error: ") +
            reply.Error);
        result = 1;
    }
    FServer->Stop();
    FClient.reset();
    {
        std::lock_guard lock(FLock);
        fCrypt = false;
        fInitXRRes = false;
        fSubscriberExist = false;
        fLineBusy = false;
        fStrBuf = TStringBytes();
    }
    SetWaits();
    // Waits 1000 ms after closing before returning.
    Idle(Steps(fCloseTimeOut, fTimeLoop) * fTimeLoop);
    return result;
}

bool TfrRPC::WaitAnswer() {
    std::unique_lock lock(FLock);
    const auto wait = std::chrono::milliseconds(Steps(fRPCTimeOut, fTimeLoop) * fTimeLoop);
    // HandleOnData clears fLineBusy and notifies when the matching answer arrives; after SetWaits
    // the wait is 200 steps of 10 ms.
    const bool answered = FAnswered.wait_for(lock, wait, [&] { return !fLineBusy; });
    // Cleared in either case, so an answer that arrives after the wait ran out no longer matches
    // and is dropped.
    fLineBusy = false;
    return answered;
}

void TfrRPC::NoteSilence() {
    std::string text;
    {
        std::lock_guard lock(FLock);
        // Counts packets the core took without any callback. Only the UnreachableAfter-th packet
        // of such a run is reported, and just once, until a callback resets the count.
        if (++FSilentPackets < UnreachableAfter || FSilenceTold) {
            return;
        }
        FSilenceTold = true;
        text = "No callback from the core " + fServHost + ":" + std::to_string(fServPort) +
               " for " + std::to_string(FSilentPackets) + " packets it took: the callback " +
               fClientHost + ":" + std::to_string(FServer->Port()) +
               " is probably unreachable from the core";
    }
    // Asked outside FLock; the server keeps the refused address under its own lock.
    if (const std::string from = FServer->LastRefused(); !from.empty()) {
        text += " (calls from " + from + " were refused: only the core's address is heard)";
    }
    RpcLog::Write(text);
    // The notice runs without FLock held.
    if (OnNotice) {
        OnNotice(text);
    }
}

std::uint16_t TfrRPC::TakeNumber() {
    // Every packet a number of its own, answered or not: an answer to an earlier packet,
    // however late, never matches a later one.
    return fNum++;
}

bool TfrRPC::SendPacket(const std::vector<std::uint8_t>& packet, const std::string* mac,
                        std::uint16_t number) {
    std::vector<TRpcParam> params;
    // With a MAC the parameters are MAC then hex; Call puts the certificate before both.
    if (mac != nullptr) {
        params.emplace_back(*mac);
    }
    params.emplace_back(RpcPacket::ToHex(packet));
    {
        std::lock_guard lock(FLock);
        // Set before the call: the core may call back before its reply to SendData is read.
        fOldNum = number;
        FLastPacketSent = false;
        // A ring of the last SentKept numbers and send times, which LatencyOf reads to time the
        // answers.
        FSent[FSentCount++ % SentKept] = {number, std::chrono::steady_clock::now()};
    }
    const TReply reply = Call("SendData", params, true);
    // A refused or failed SendData frees the line at once and leaves FLastPacketSent false, so the
    // writer does not count the bytes as written.
    if (!reply.Ok) {
        SetError(reply.Error);
        RpcLog::Write((reply.Threw ? "SendData Except: " : "SendData Error: ") + reply.Error);
        std::lock_guard lock(FLock);
        fLineBusy = false;
        return false;
    }
    {
        std::lock_guard lock(FLock);
        // Records that the core took the packet, whether or not an answer follows.
        FLastPacketSent = true;
    }
    const bool answered = WaitAnswer();
    if (!answered) {
        NoteSilence();
    }
    return answered;
}

bool TfrRPC::SendRmtCmd(const TStringBytes& s) {
    std::uint16_t number;
    bool retranslator;
    std::string mac;
    {
        std::lock_guard lock(FLock);
        // Cleared even on refusal, so a refused frame never reads as sent.
        FLastPacketSent = false;
        // Refused while the session is not open or while another packet awaits its answer.
        if (!fInitXRRes || fLineBusy) {
            return false;
        }
        fLineBusy = true;
        fStrBuf = TStringBytes();
        number = TakeNumber();
        retranslator = RetranslatorMode;
        mac = CurrentMAC;
    }
    const std::vector<std::uint8_t> packet = RpcPacket::BuildRequest(s, number, retranslator);
    // A frame too short or too long for a packet frees the line again without making a call.
    if (packet.empty()) {
        std::lock_guard lock(FLock);
        fLineBusy = false;
        return false;
    }
    if (!retranslator) {
        RpcLog::Write("SendData MAC=" + mac + " Data=" + RpcPacket::ToHex(packet));
    }
    return SendPacket(packet, retranslator ? nullptr : &mac, number);
}

bool TfrRPC::LastPacketSent() const {
    std::lock_guard lock(FLock);
    return FLastPacketSent;
}

bool TfrRPC::SendCmd(const std::string& MAC, const std::vector<std::uint8_t>& s) {
    std::uint16_t number;
    {
        std::lock_guard lock(FLock);
        if (!fInitXRRes || fLineBusy) {
            return false;
        }
        fLineBusy = true;
        fStrBuf = TStringBytes();
        number = TakeNumber();
    }
    // Unlike SendRmtCmd, the body goes into the packet as it stands, and a MAC is always sent.
    const std::vector<std::uint8_t> packet = RpcPacket::BuildNormal(s, number);
    RpcLog::Write("SendData MAC=" + MAC + " Data=" + RpcPacket::ToHex(packet));
    return SendPacket(packet, &MAC, number);
}

void TfrRPC::SendService(const std::string& MAC, const std::vector<std::uint8_t>& Data) {
    std::uint16_t number;
    {
        std::lock_guard lock(FLock);
        number = TakeNumber();
    }
    const std::string hex = RpcPacket::ToHex(RpcPacket::BuildNormal(Data, number));
    RpcLog::Write("SendService  MAC= " + MAC + " Data=" + hex);
    // After the certificate the parameters are MAC, hex and false. Nothing is awaited, and the
    // line's busy flag is left alone.
    const TReply reply = Call("SendService", {MAC, hex, false}, true);
    if (reply.Ok) {
        RpcLog::Write("SendService Succes ");
    } else {
        SetError(reply.Error);
        RpcLog::Write((reply.Threw ? "SendService Except: " : "SendService Error: ") + reply.Error);
    }
}

std::string TfrRPC::LatencyOf(const std::vector<std::uint8_t>& packet) const {
    // A packet shorter than a header has no number to look up.
    if (packet.size() < 4) {
        return " (no number)";
    }
    const auto number = static_cast<std::uint16_t>(packet[2] | (packet[3] << 8));
    const auto now = std::chrono::steady_clock::now();
    // The newest packet of that number: numbers come round again only after 65536.
    for (std::size_t back = 1; back <= std::min(FSentCount, SentKept); ++back) {
        const auto& [sent, at] = FSent[(FSentCount - back) % SentKept];
        if (sent == number) {
            return RpcLog::Interval(now - at);
        }
    }
    return " (packet " + std::to_string(number) + " not sent lately)";
}

void TfrRPC::HandleOnData(const std::string& MAC, const std::string& Data) {
    const std::vector<std::uint8_t> packet = RpcPacket::FromHex(Data);
    const std::optional<RpcPacket::TAnswer> answer = RpcPacket::DecodeAnswer(packet);
    std::string latency;
    {
        std::lock_guard lock(FLock);
        // The core reaches us: the callback is fine, whatever the packet holds.
        FSilentPackets = 0;
        FSilenceTold = false;
        latency = LatencyOf(packet);
    }
    const std::string hex = RpcPacket::ToHex(packet);
    RpcLog::Write("Receive, MAC=" + MAC + " Data=" + hex + " " + latency);
    // An undecodable packet whose type is not a data type is dropped with only the receipt line
    // logged.
    if (!answer) {
        const bool dataType = packet.size() >= 2 && (packet[1] == 3 || packet[1] == 4 ||
                                                     packet[1] == 7 || packet[1] == 8);
        if (dataType) {
            // Cut on the way: not the device's answer. The wait goes on; when it runs out,
            // the session asks again.
            RpcLog::Write("Receive ignored, not whole: Data=" + hex);
        }
        return;
    }
    // A version report reaches OnLineDevices before the number is matched, so it is passed on even
    // when the answer comes late.
    if (const auto version = RpcPacket::DeviceVersionReport(packet); version && OnLineDevices) {
        TMACData data;
        data.MAC = MAC;
        data.VersionStr = *version;
        data.TypeStr = 0;
        OnLineDevices(data);
    }
    std::unique_lock lock(FLock);
    // Only the answer to the packet in flight is taken. A decoded answer with no code stores an
    // empty frame, which Buf() reports as no answer.
    if (fLineBusy && answer->Number == fOldNum) {
        fStrBuf = answer->Frame;
        fLineBusy = false;
        // Wakes WaitAnswer; it also wakes any Idle, which goes back to sleep.
        FAnswered.notify_all();
        return;
    }
    // A late answer or one with a number never sent: dropped; the packet in flight still
    // waits for its own.
    const std::string waiting = fLineBusy ? std::to_string(fOldNum) : std::string("none");
    // Unlocked before logging so the log write does not hold up the sender.
    lock.unlock();
    RpcLog::Write("Receive dropped, packet " + std::to_string(answer->Number) +
                  ", in flight: " + waiting);
}

void TfrRPC::HandleOnState(const std::vector<TRpcItem>& items) {
    {
        std::lock_guard lock(FLock);
        // Any callback, a state callback included, shows that the core can reach us.
        FSilentPackets = 0;
        FSilenceTold = false;
    }
    RpcLog::Write("OnDeviceState In Method...");
    RpcLog::Write(RpcState::LogLine(items));
    const std::optional<TDeviceStateChange> change = RpcState::FromItems(items);
    if (!change || !OnDeviceStateChange) {
        return;
    }
    // An exception from the receiver is logged here and never reaches the callback server's
    // thread.
    try {
        OnDeviceStateChange(change->State, change->LineID, change->str1, change->str2, change->str3,
                            change->str4);
    } catch (const std::exception& e) {
        RpcLog::Write(std::string("OnDeviceState Except: ") + e.what());
    }
}

bool TfrRPC::ValidClient(const std::string& Subscriber) const {
    std::string host;
    int port;
    {
        // Host and port are copied under FLock; SubscriberName takes its own lock, so the
        // comparison runs without FLock held.
        std::lock_guard lock(FLock);
        host = fClientHost;
        port = fClientPort;
    }
    return RpcPacket::ValidClient(Subscriber, SubscriberName(), host, port);
}

bool TfrRPC::InitXRRes() const {
    std::lock_guard lock(FLock);
    return fInitXRRes;
}

bool TfrRPC::LineBusy() const {
    std::lock_guard lock(FLock);
    return fLineBusy;
}

bool TfrRPC::Buf() const {
    std::lock_guard lock(FLock);
    return !fStrBuf.IsEmpty();
}

TStringBytes TfrRPC::StrBuf() const {
    std::lock_guard lock(FLock);
    return fStrBuf;
}

TStringBytes TfrRPC::TakeStrBuf() {
    // Read and cleared under one lock, so each answer is taken once.
    std::lock_guard lock(FLock);
    TStringBytes taken = fStrBuf;
    fStrBuf = TStringBytes();
    return taken;
}

std::uint16_t TfrRPC::Number() const {
    // The number the next packet will get.
    std::lock_guard lock(FLock);
    return fNum;
}

int TfrRPC::CallbackPort() const {
    return FServer->Port();
}

std::string TfrRPC::CallbackHost() const {
    std::lock_guard lock(FLock);
    return fClientHost;
}

std::string TfrRPC::Cert() const {
    std::lock_guard lock(FLock);
    return fCert;
}

std::string TfrRPC::ErrMsg() const {
    std::lock_guard lock(FLock);
    return fErrMsg;
}

bool TfrRPC::Error() const {
    std::lock_guard lock(FLock);
    return fError;
}
