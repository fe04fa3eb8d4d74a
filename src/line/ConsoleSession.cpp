#include "line/ConsoleSession.h"

#include "common/DateTime.h"
#include "line/LineExchange.h"
#include "line/rssess.h"

#include <algorithm>
#include <cstdio>
#include <random>

using namespace ConsoleLink;
using TClock = std::chrono::steady_clock;

namespace {
constexpr int ContactsPerPass = 2;
constexpr int DataPacketsInARow = 10;
constexpr int AckPauseMs = 10;
constexpr std::uint32_t MissesBeforeLoss = 6;
constexpr int CommandAttempts = 3;
constexpr int MinAnswerWaitMs = 2000;
constexpr int BackgroundSearchEvery = 50; // passes between two listed addresses
// Late replies to earlier packets passed over while the reply to ours is awaited.
constexpr int LatePacketsPassedOver = 4;
constexpr double TwoMinutes = 2.0 / (24 * 60);

std::uint8_t RandomCounter() {
    static thread_local std::mt19937 random{std::random_device{}()};
    return static_cast<std::uint8_t>(1 + random() % 254);
}

// Timeouts of one read of a console packet. Before the packet begins: its first byte within
// the poll time-out (what is left of it). Once it began: each further byte within the
// interval time-out (the poll time-out when none is set), a read of n bytes at most n byte
// times (rounded up to whole milliseconds) plus that interval. A long packet at a low
// speed then takes as long as it needs, and a packet that stalls ends the read soon.
TCommTimeouts ReadTimeouts(bool begun, long long firstByteLeftMs, int intervalMs, int pollMs,
                           long long byteUs) {
    TCommTimeouts t;
    t.WriteTotalTimeoutConstant = 1000;
    if (!begun) {
        t.ReadTotalTimeoutConstant = static_cast<std::uint32_t>(std::max(firstByteLeftMs, 1LL));
        return t;
    }
    const auto gap = static_cast<std::uint32_t>(std::max(intervalMs > 0 ? intervalMs : pollMs, 1));
    t.ReadIntervalTimeout = gap;
    t.ReadTotalTimeoutMultiplier = static_cast<std::uint32_t>(std::max((byteUs + 999) / 1000, 1LL));
    t.ReadTotalTimeoutConstant = gap;
    return t;
}

LineExchange::TExchangeSettings ExchangeSettingsOf(const TRSSessionSettings& s) {
    LineExchange::TExchangeSettings es;
    es.SmartPI = s.SmartPI;
    es.IsOneWriteFile = true; // a console packet goes whole
    es.TailInUS = s.TailinUS;
    return es;
}

std::string Text(const char* format, int a, int b = 0) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}
} // namespace

TConsoleMode::TConsoleMode(TRSSession& session) : S(session) {
    FReceiver.SetKeys(&FKeys);
}

// ---------------------------------------------------------------- table access

TTpPKU TConsoleMode::GetPKU(int addr) const {
    std::lock_guard lock(FLock);
    return addr >= 1 && addr <= 127 ? FPult[static_cast<std::size_t>(addr)] : TTpPKU{};
}

TAdvPKUData TConsoleMode::GetAPKU(int addr) const {
    std::lock_guard lock(FLock);
    return addr >= 1 && addr <= 127 ? FAdv[static_cast<std::size_t>(addr)] : TAdvPKUData{};
}

std::vector<std::uint8_t> TConsoleMode::Consoles() const {
    std::lock_guard lock(FLock);
    std::vector<std::uint8_t> list;
    for (int a = 1; a <= 127; ++a) {
        if (FPult[static_cast<std::size_t>(a)].Status == 1) {
            list.push_back(static_cast<std::uint8_t>(a));
        }
    }
    return list;
}

void TConsoleMode::Contact(int addr) {
    std::lock_guard lock(FLock);
    for (int a = 1; a <= 127; ++a) {
        if ((addr == 0 && FPult[static_cast<std::size_t>(a)].Addr == 0) || a == addr) {
            FAdv[static_cast<std::size_t>(a)].fConfig |= TAdvPKUData::CF_CONTACT;
        }
    }
}

void TConsoleMode::Clear() {
    std::lock_guard lock(FLock);
    FPult.fill(TTpPKU{});
    FAdv.fill(TAdvPKUData{});
    FKeys.fill(0);
}

std::uint8_t TConsoleMode::KeyOf(std::uint8_t addr) const {
    std::lock_guard lock(FLock);
    return FKeys[addr & 0x7F];
}

void TConsoleMode::QueueOwn(std::uint8_t addr, std::vector<std::uint8_t> command,
                            std::uint8_t request) {
    TPending p;
    p.Own = true;
    p.Console = addr;
    p.Command = command.empty() ? 0 : command[0];
    p.Entry.mMessage.Msg = ConsoleCommandMessage;
    p.Entry.Request = request;
    p.Entry.lFlag = 1;
    p.Entry.HasPackSender = true;
    p.Entry.PackSender = {addr, PK_CONSOLE_COMMAND};
    p.Packet = Marker(addr, 0, PT_COMMAND);
    p.Packet.Append(DT_CONSOLE_COMMAND);
    p.Packet.Append(std::uint8_t{0}); // nums, set when sent
    p.Packet.Append(command);
    FOwnQueue.push_back(std::move(p));
}

void TConsoleMode::QueueConsoleCommand(std::uint8_t addr, std::vector<std::uint8_t> command,
                                       std::uint8_t request) {
    std::lock_guard lock(FLock);
    if (addr != 0) {
        QueueOwn(addr, std::move(command), request);
        return;
    }
    // Once for each console that was contacted; the time command and commands 1, 6 and 7
    // then carry Request 8.
    const std::uint8_t code = command.empty() ? 0 : command[0];
    const bool eight = code == ConsoleTable::CC_TIME || code == ConsoleTable::CC_KEY ||
                       code == ConsoleTable::CC_CONNECTED || code == ConsoleTable::CC_DEVICE;
    for (int a = 1; a <= 127; ++a) {
        if (FPult[static_cast<std::size_t>(a)].State != 0) {
            QueueOwn(static_cast<std::uint8_t>(a), command, eight ? 8 : request);
        }
    }
}

void TConsoleMode::OfferKeys(std::uint8_t addr) {
    if (!S.GetCodeSession()) {
        return;
    }
    std::lock_guard lock(FLock);
    for (int a = 1; a <= 127; ++a) {
        TTpPKU& pku = FPult[static_cast<std::size_t>(a)];
        if ((addr != 0 && a != addr) || pku.State == 0 || pku.Shifr != 0 || pku.BeforeShifr != 0) {
            continue;
        }
        if (pku.LastKey == 0) {
            pku.LastKey = RandomCounter();
        }
        pku.BeforeShifr = pku.LastKey;
        QueueOwn(static_cast<std::uint8_t>(a), {ConsoleTable::CC_KEY, pku.LastKey},
                 addr == 0 ? 8 : 1);
    }
}

void TConsoleMode::SetClock(std::uint8_t addr) {
    if (S.GetSettings().NoTime) {
        return;
    }
    const TDateTime t = Now() + 1.0 / 86400; // the command reaches the console a moment later
    QueueConsoleCommand(addr, ConsoleTable::TimeCommand(DecodeDateTime(t)));
}

// ---------------------------------------------------------------- link I/O

bool TConsoleMode::Write(const TPacket& packet, std::uint8_t key, TClock::time_point* listenFrom) {
    const TWire wire = Encode(packet, key);
    if (wire.Size == 0) {
        return false;
    }
    const LineExchange::TExchangeSettings es = ExchangeSettingsOf(S.GetSettings());
    std::lock_guard send(S.FSendLock);
    if (!S.FCommVelta || S.FCommVelta->IsInvalidHandleValue()) {
        return false;
    }
    // Whatever came late for an earlier packet must not pass for the reply to this one.
    S.FCommVelta->PurgeComm(PURGE_RXABORT | PURGE_RXCLEAR);
    const bool ok = LineExchange::Transmit(*S.FCommVelta, wire.View(), es.IsOneWriteFile, es,
                                           listenFrom) == LineExchange::EX_OK;
    if (!ok) {
        S.Log(S.Stamp() + ":error port:" + std::to_string(S.getComPort()));
    }
    return ok;
}

ELinkResult TConsoleMode::Read(TClock::time_point listenFrom, const TAwaited& awaited,
                               TPacket& packet, bool& scrambled) {
    const TRSSessionSettings s = S.GetSettings();
    const LineExchange::TExchangeSettings es = ExchangeSettingsOf(s);
    std::lock_guard send(S.FSendLock);
    if (!S.FCommVelta || S.FCommVelta->IsInvalidHandleValue()) {
        return LR_PORT;
    }
    TPortDC dc;
    S.FCommVelta->GetCommState(dc);
    const long long byteUs = LineExchange::WireTimeUs(1, dc);
    const auto pollTimeout = std::chrono::milliseconds(std::max(s.TimeoutConstant, 1));
    auto firstByteBy = listenFrom + pollTimeout;
    auto firstByteLeftMs = [&] {
        const auto left = firstByteBy - TClock::now();
        return (std::chrono::duration_cast<std::chrono::microseconds>(left).count() + 999) / 1000;
    };
    FReceiver.Reset();
    S.FCommVelta->SetCommTimeOuts(
        ReadTimeouts(false, firstByteLeftMs(), s.IntervalTimeout, s.TimeoutConstant, byteUs));
    if (!S.FCommVelta->Recv()) {
        return LR_PORT;
    }
    auto done = [&](ELinkResult r) {
        LineExchange::AfterAnswer(*S.FCommVelta, es);
        return r;
    };
    std::array<std::uint8_t, MaxWireBytes> buffer{};
    bool begun = false;
    int passedOver = 0;
    for (;;) {
        if (!begun && firstByteLeftMs() <= 0) {
            return done(LR_NO_ANSWER);
        }
        S.FCommVelta->SetCommTimeOuts(
            ReadTimeouts(begun, firstByteLeftMs(), s.IntervalTimeout, s.TimeoutConstant, byteUs));
        const std::size_t want = std::min(FReceiver.MinMoreBytes(), buffer.size());
        std::size_t got = 0;
        if (!S.FCommVelta->ReadFile(buffer.data(), want, got)) {
            return LR_PORT;
        }
        if (got == 0) {
            return done(LR_NO_ANSWER);
        }
        begun = true;
        std::size_t pos = 0;
        while (pos < got) {
            std::size_t used = 0;
            const auto state =
                FReceiver.Feed(std::span<const std::uint8_t>(buffer.data() + pos, got - pos), used);
            pos += used;
            if (state == TReceiver::RS_DONE) {
                packet = FReceiver.Packet();
                scrambled = FReceiver.WasScrambled();
                if (awaited(packet) || ++passedOver > LatePacketsPassedOver) {
                    return done(LR_OK);
                }
                // A late reply to an earlier packet: the console answers one packet after
                // the other, so ours is answered after it.
                FReceiver.Reset();
                begun = false;
                firstByteBy = TClock::now() + pollTimeout;
            } else if (state == TReceiver::RS_ERROR) {
                return done(FReceiver.Error());
            }
        }
    }
}

TConsoleMode::EReply TConsoleMode::Poll(std::uint8_t addr, TPacket& packet) {
    const std::uint8_t key = KeyOf(addr);
    std::uint8_t counter;
    {
        std::lock_guard lock(FLock);
        counter = key != 0 ? RandomCounter() : FPult[addr].PacksCounter;
        ++FAdv[addr].inqLpCount;
    }
    {
        std::lock_guard lock(S.FCountersLock);
        ++S.FCounters.StatSes;
    }
    TClock::time_point listenFrom;
    if (!Write(Marker(addr, counter, PT_POLL), key, &listenFrom)) {
        return RP_NONE;
    }
    const TRSSessionSettings s = S.GetSettings();
    bool scrambled = false;
    // Any packet of this console answers a poll: whether it carries data or not, it is what
    // the console has to say now.
    const ELinkResult r = Read(
        listenFrom, [addr](const TPacket& p) { return p.Addr == addr; }, packet, scrambled);
    if (r != LR_OK || packet.Addr != addr) {
        std::lock_guard lock(FLock);
        TAdvPKUData& adv = FAdv[addr];
        ++adv.InqLpBad;
        adv.derrPKUCRC += r == LR_MARKER_CRC || r == LR_BODY_CRC;
        adv.derrFraming += r == LR_FRAMING;
        adv.derrPKULength += r == LR_LENGTH;
        adv.derrPKUAddr += r == LR_OK;
        if (r == LR_FRAMING && s.LogCommand) {
            S.Log(S.Stamp() + Text(":ошибка кадра пульта:%d", addr));
        }
        return RP_NONE;
    }
    Answered(addr, scrambled);
    const std::uint8_t type = packet.Type & 0x0F;
    if (type == PT_DATA) {
        return RP_DATA;
    }
    return type == PT_NO_DATA ? RP_NO_DATA : RP_NONE;
}

void TConsoleMode::Acknowledge(std::uint8_t addr, std::uint8_t counter) {
    Write(Marker(addr, counter, PT_ACK), KeyOf(addr));
    S.Pause(AckPauseMs);
}

// ---------------------------------------------------------------- the pass

void TConsoleMode::RunPass() {
    TakeCallerQueue();
    ContactListed();
    for (std::uint8_t addr : Consoles()) {
        if (!S.WorkOn()) {
            return;
        }
        PollConsole(addr);
    }
    SendQueued();
    ExpireWaiting();
    if (S.FPSearchLostDevices.load()) {
        SearchStep();
    }
}

void TConsoleMode::TakeCallerQueue() {
    {
        std::lock_guard lock(FLock);
        for (auto& p : FOwnQueue) {
            FToSend.push_back(std::move(p));
        }
        FOwnQueue.clear();
    }
    const bool checked = S.GetSettings().CheckTranslateCommand != 0;
    for (auto& entry : S.FCallerQueue.TakeAll()) {
        TPending p;
        p.Entry = std::move(entry);
        if (!p.Entry.HasPackSender || p.Entry.Command.IsEmpty()) {
            // A line command has no way onto a console's line.
            Complete(p, TStringBytes());
            continue;
        }
        p.Console = p.Entry.PackSender.AddrPKU;
        const bool translated = p.Entry.mMessage.Msg == TranslatedCommandMessage ||
                                p.Entry.PackSender.cType == PK_TRANSLATED;
        p.Packet = Marker(p.Console, 0, PT_COMMAND);
        p.Packet.Append(translated ? std::uint8_t{DT_TRANSLATED_COMMAND}
                                   : p.Entry.PackSender.cType);
        p.Packet.Append(std::uint8_t{0});
        const auto bytes = p.Entry.Command.AsBytes();
        if (!p.Packet.Append(bytes)) {
            Complete(p, TStringBytes());
            continue;
        }
        if (translated && checked && ConsoleTable::NeedsEnlargement(GetPKU(p.Console).Version)) {
            const std::size_t extra = ConsoleTable::Enlargement(bytes);
            if (extra > 0 && p.Packet.BodySize + extra <= 255) {
                p.Packet.Append(std::vector<std::uint8_t>(extra, 0));
            }
        }
        FToSend.push_back(std::move(p));
    }
}

void TConsoleMode::ContactListed() {
    std::vector<std::uint8_t> listed;
    {
        std::lock_guard lock(FLock);
        for (int a = 1; a <= 127 && static_cast<int>(listed.size()) < ContactsPerPass; ++a) {
            const auto i = static_cast<std::size_t>(a);
            if ((FAdv[i].fConfig & TAdvPKUData::CF_CONTACT) && FPult[i].Status != 1) {
                listed.push_back(static_cast<std::uint8_t>(a));
            }
        }
    }
    for (std::uint8_t addr : listed) {
        if (!S.WorkOn()) {
            return;
        }
        TPacket packet;
        const EReply reply = Poll(addr, packet);
        if (reply == RP_NONE) {
            std::lock_guard lock(FLock);
            // An address the search listed is given up; a lost console stays listed.
            if (FPult[addr].Addr == 0) {
                FAdv[addr].fConfig &= static_cast<std::uint8_t>(~TAdvPKUData::CF_CONTACT);
            }
            continue;
        }
        EnterConsole(addr);
        if (reply == RP_DATA) {
            HandleData(packet);
        }
    }
}

void TConsoleMode::EnterConsole(std::uint8_t addr) {
    DropCommandsOf(addr);
    const TRSSessionSettings s = S.GetSettings();
    std::lock_guard lock(FLock);
    TTpPKU& pku = FPult[addr];
    const bool wasUnknown = pku.Addr == 0 || pku.IsUnknown;
    pku.Addr = addr;
    pku.Status = 1;
    pku.State = pku.Shifr != 0 ? 2 : 1;
    pku.IsUnknown = wasUnknown;
    if (pku.AccessConnected == 0) {
        pku.AccessConnected = FAccess;
    }
    TAdvPKUData& adv = FAdv[addr];
    adv.fConfig &= static_cast<std::uint8_t>(~TAdvPKUData::CF_CONTACT);
    adv.CountNoAnswered = 0;
    adv.tmLastAnswer = TClock::now();
    QueueOwn(
        addr,
        {ConsoleTable::CC_ACCESS, pku.AccessConnected == 0 ? std::uint8_t{3} : pku.AccessConnected},
        1);
    QueueOwn(addr, {ConsoleTable::CC_TYPE_VERSION}, 1);
    if (!s.NoTime) {
        const TDateTime t = Now() + 1.0 / 86400;
        QueueOwn(addr, ConsoleTable::TimeCommand(DecodeDateTime(t)), 1);
    }
    if (S.GetCodeSession() && pku.Shifr == 0 && pku.BeforeShifr == 0) {
        if (pku.LastKey == 0) {
            pku.LastKey = RandomCounter();
        }
        pku.BeforeShifr = pku.LastKey;
        QueueOwn(addr, {ConsoleTable::CC_KEY, pku.LastKey}, 1);
    }
}

void TConsoleMode::Answered(std::uint8_t addr, bool scrambled) {
    std::lock_guard lock(FLock);
    TAdvPKUData& adv = FAdv[addr];
    adv.CountNoAnswered = 0;
    adv.tmLastAnswer = TClock::now();
    if (FPult[addr].Status == 1) {
        FPult[addr].State = scrambled ? 2 : 1;
    }
}

void TConsoleMode::Missed(std::uint8_t addr) {
    const TRSSessionSettings s = S.GetSettings();
    bool lost = false;
    {
        std::lock_guard lock(FLock);
        TAdvPKUData& adv = FAdv[addr];
        ++adv.CountNoAnswered;
        const auto silent = TClock::now() - adv.tmLastAnswer;
        lost = adv.CountNoAnswered >= MissesBeforeLoss &&
               (s.SecIsSilence <= 0 || silent > std::chrono::seconds(s.SecIsSilence));
    }
    {
        std::lock_guard lock(S.FCountersLock);
        ++S.FCounters.StatBadSes;
    }
    if (lost) {
        LoseConsole(addr);
    }
}

void TConsoleMode::PollConsole(std::uint8_t addr) {
    for (int i = 0; i < DataPacketsInARow && S.WorkOn(); ++i) {
        TPacket packet;
        const EReply reply = Poll(addr, packet);
        if (reply == RP_NONE) {
            Missed(addr);
            return;
        }
        if (reply != RP_DATA) {
            return;
        }
        HandleData(packet);
    }
}

void TConsoleMode::HandleData(const TPacket& packet) {
    const std::uint8_t addr = packet.Addr;
    const std::uint8_t dataType = packet.DataType();
    const bool isEvent =
        dataType == DT_EVENT_NEW || dataType == DT_EVENT_OLD || dataType == DT_EVENT_INITIATIVE;
    // Without event reading the console keeps its events: they are neither acknowledged
    // nor delivered. Answers to commands are acknowledged all the same; the console would
    // otherwise repeat an answer for ever and never be identified or read.
    const bool acknowledge = !(isEvent && S.NoAcknowledge.load());
    if (acknowledge) {
        Acknowledge(addr, packet.Counter);
    }
    {
        std::lock_guard lock(FLock);
        TTpPKU& pku = FPult[addr];
        if (pku.LastReceivePack == packet.Counter) {
            return; // a repeat of what we had: acknowledged again, not delivered again
        }
        if (acknowledge) {
            pku.LastReceivePack = packet.Counter;
        }
    }
    switch (dataType) {
    case DT_EVENT_NEW:
    case DT_EVENT_OLD:
    case DT_EVENT_INITIATIVE:
        if (acknowledge) {
            HandleEvent(packet);
        }
        break;
    case DT_CONSOLE_ANSWER:
    case DT_TRANSLATED_ANSWER:
    case DT_OTHER_ANSWER:
        HandleAnswer(packet);
        break;
    default:
        break;
    }
}

void TConsoleMode::HandleEvent(const TPacket& packet) {
    const TDateTime now = Now();
    TConsoleEventNotice notice{.Event = ConsoleTable::ParseEvent(packet, now)};
    const TStructEventFromPKU& ev = notice.Event;
    if (ev.tpData == DT_EVENT_NEW && (ev.DataBody.Ev == 250 || ev.DataBody.Ev == 251) &&
        now - ev.DataBody.DateTime < TwoMinutes) {
        // The console's line changed: ask again which devices hang on it.
        std::lock_guard lock(FLock);
        QueueOwn(packet.Addr, {ConsoleTable::CC_CONNECTED}, 8);
    }
    S.Notify(std::move(notice));
}

void TConsoleMode::HandleAnswer(const TPacket& packet) {
    // A command whose confirmation got lost may be answered before it is sent again: it
    // is still on the send list then, already numbered.
    auto matches = [&](const TPending& p) {
        return p.Numbered && p.Console == packet.Addr && p.Packet.Nums() == packet.Nums();
    };
    TPending pending;
    if (auto it = std::find_if(FWaiting.begin(), FWaiting.end(), matches); it != FWaiting.end()) {
        pending = std::move(*it);
        FWaiting.erase(it);
    } else if (auto jt = std::find_if(FToSend.begin(), FToSend.end(), matches);
               jt != FToSend.end()) {
        pending = std::move(*jt);
        FToSend.erase(jt);
    } else {
        return; // an answer nobody waits for (any more)
    }
    // The console is working through the answers it owes: its other commands get a full
    // wait again, however long the line behind it keeps them queued.
    const auto deadline = TClock::now() + AnswerWait();
    for (TPending& waiting : FWaiting) {
        if (waiting.Console == packet.Addr) {
            waiting.Deadline = std::max(waiting.Deadline, deadline);
        }
    }
    if (pending.Own) {
        OwnAnswer(pending, packet);
    } else {
        Complete(pending, ConsoleTable::AnswerRecord(packet));
    }
}

void TConsoleMode::OwnAnswer(const TPending& pending, const TPacket& packet) {
    const auto body = packet.BodyView();
    if (body.size() < 3 || body[2] != pending.Command) {
        return;
    }
    const auto after = body.subspan(3);
    const std::uint8_t addr = packet.Addr;
    switch (pending.Command) {
    case ConsoleTable::CC_KEY: {
        if (after.empty()) {
            return;
        }
        std::lock_guard lock(FLock);
        FPult[addr].Shifr = after[0];
        FPult[addr].BeforeShifr = 0;
        FKeys[addr] = after[0];
        if (S.GetSettings().LogCommand) {
            S.Log(S.Stamp() + Text(":пульт %d ключ", addr));
        }
        return;
    }
    case ConsoleTable::CC_TYPE_VERSION: {
        bool found = false;
        {
            std::lock_guard lock(FLock);
            TTpPKU& pku = FPult[addr];
            if (!ConsoleTable::ApplyTypeAnswer(pku, after, packet.BodySize)) {
                return;
            }
            if (pku.IsUnknown) {
                pku.IsUnknown = false;
                pku.Addr = addr;
                pku.Status = 1;
                pku.State = std::max<std::uint8_t>(pku.State, 1);
                QueueOwn(addr, {ConsoleTable::CC_CONNECTED}, 8);
                found = true;
            }
            pku.Status = 1;
        }
        if (found) {
            S.Log("2:" + S.Stamp() + " Найден пульт:" + std::to_string(addr));
            S.Notify(TConsoleFoundNotice{PKUNotice(addr, -1, 0, 0)});
        }
        S.Notify(TDeviceHookedNotice{PKUNotice(addr, -1, 0, 0)});
        return;
    }
    case ConsoleTable::CC_CONNECTED: {
        std::lock_guard lock(FLock);
        bool ok = false;
        const auto ask = ConsoleTable::ApplyConnected(FPult[addr], after, ok);
        for (std::uint8_t d : ask) {
            QueueOwn(addr, {ConsoleTable::CC_DEVICE, d}, 1);
        }
        return;
    }
    case ConsoleTable::CC_DEVICE: {
        std::uint8_t device;
        THookEntry hook;
        {
            std::lock_guard lock(FLock);
            device = ConsoleTable::ApplyDeviceAnswer(FPult[addr], after, packet.BodySize);
            if (device == 0) {
                return;
            }
            hook = FPult[addr].hooking[device];
        }
        S.Notify(TDeviceHookedNotice{PKUNotice(addr, device, hook.Type, hook.Version)});
        return;
    }
    default:
        return;
    }
}

TPKUNotice TConsoleMode::PKUNotice(std::uint8_t addr, std::int32_t hook, std::uint8_t type,
                                   std::uint32_t version) const {
    return TPKUNotice{
        .PKU = GetPKU(addr), .AddrHook = hook, .DevType = type, .DevVersion = version};
}

void TConsoleMode::Complete(TPending& pending, const TStringBytes& record) {
    if (pending.Own && pending.Command == ConsoleTable::CC_KEY && record.IsEmpty()) {
        // The key never arrived: the next offer may try again.
        std::lock_guard lock(FLock);
        FPult[pending.Console].BeforeShifr = 0;
    }
    if (pending.Own || (pending.Entry.lFlag & TRSSession::OwnCommandFlag) != 0) {
        return;
    }
    {
        std::lock_guard lock(S.FCountersLock);
        ++S.FCounters.StatTotalCommand;
        if (record.IsEmpty()) {
            ++S.FCounters.StatBadCommand;
        } else {
            ++S.FCounters.StatCommand;
        }
    }
    S.Notify(TCommandAnswerNotice{.Entry = pending.Entry, .Answer = record});
}

void TConsoleMode::DropCommandsOf(std::uint8_t addr) {
    auto drop = [&](std::vector<TPending>& list) {
        for (auto it = list.begin(); it != list.end();) {
            if (it->Console == addr) {
                Complete(*it, TStringBytes());
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    };
    drop(FToSend);
    drop(FWaiting);
    std::lock_guard lock(FLock);
    std::erase_if(FOwnQueue, [&](const TPending& p) { return p.Console == addr; });
}

std::chrono::milliseconds TConsoleMode::AnswerWait() const {
    return std::chrono::milliseconds(
        std::max(MinAnswerWaitMs, 3 * S.GetSettings().CmdTimeoutConstant));
}

void TConsoleMode::SendQueued() {
    const TRSSessionSettings s = S.GetSettings();
    // The batch leaves the send list while it goes out: a console lost on the way drops
    // the commands on the lists, and those of the batch find it out of the cycle.
    std::vector<TPending> batch = std::move(FToSend);
    FToSend.clear();
    std::vector<TPending> later;
    std::vector<TPending> confirmed;
    for (TPending& p : batch) {
        if (!S.WorkOn()) {
            later.push_back(std::move(p));
            continue;
        }
        std::uint8_t key;
        bool inCycle;
        {
            std::lock_guard lock(FLock);
            TTpPKU& pku = FPult[p.Console];
            inCycle = pku.Status == 1;
            key = FKeys[p.Console];
            if (inCycle && !p.Numbered) {
                p.Packet.Counter = pku.PacksCounter;
                p.Packet.Body[1] = pku.PacksCounter;
                pku.PacksCounter = ConsoleTable::NextCounter(pku.PacksCounter);
                p.Numbered = true;
            }
            ++FAdv[p.Console].inqCmCount;
        }
        if (!inCycle) {
            Complete(p, TStringBytes());
            continue;
        }
        if (s.LogCommand && p.Own) {
            S.Log(S.Stamp() + Text(":пульт %d команда %d", p.Console, p.Command));
        }
        TPacket reply;
        bool scrambled = false;
        ELinkResult r = LR_PORT;
        TClock::time_point listenFrom;
        if (Write(p.Packet, key, &listenFrom)) {
            // Only the console's confirmation of this very packet: a late confirmation of
            // an earlier command or a late reply to a poll is passed over.
            const std::uint8_t nums = p.Packet.Nums();
            const std::uint8_t console = p.Console;
            r = Read(
                listenFrom,
                [nums, console](const TPacket& q) {
                    return q.Addr == console && (q.Type & 0x0F) == PT_NO_DATA && q.Counter == nums;
                },
                reply, scrambled);
        }
        if (r == LR_OK && reply.Addr == p.Console && (reply.Type & 0x0F) == PT_NO_DATA &&
            reply.Counter == p.Packet.Nums()) {
            Answered(p.Console, scrambled);
            confirmed.push_back(std::move(p));
            continue;
        }
        {
            std::lock_guard lock(FLock);
            ++FAdv[p.Console].InqCmBad;
        }
        Missed(p.Console);
        if (++p.Attempts >= CommandAttempts) {
            Complete(p, TStringBytes());
        } else {
            later.push_back(std::move(p));
        }
    }
    FToSend = std::move(later);
    // A console hands its answers over only when it is polled, after this batch: on a slow
    // line a long batch would otherwise eat up the wait of the commands sent first.
    const auto deadline = TClock::now() + AnswerWait();
    for (TPending& p : confirmed) {
        bool inCycle;
        {
            std::lock_guard lock(FLock);
            inCycle = FPult[p.Console].Status == 1;
        }
        if (!inCycle) {
            Complete(p, TStringBytes());
            continue;
        }
        p.Deadline = deadline;
        FWaiting.push_back(std::move(p));
    }
}

void TConsoleMode::ExpireWaiting() {
    const auto now = TClock::now();
    for (auto it = FWaiting.begin(); it != FWaiting.end();) {
        if (it->Deadline <= now) {
            Complete(*it, TStringBytes());
            it = FWaiting.erase(it);
        } else {
            ++it;
        }
    }
}

void TConsoleMode::LoseConsole(std::uint8_t addr) {
    TTpPKU copy;
    {
        // Out of the cycle at once; the reports below carry its entry as it was.
        std::lock_guard lock(FLock);
        FPult[addr].Status = 0;
        FPult[addr].State = 0;
        copy = FPult[addr];
    }
    S.Log(S.Stamp() + " Потеря пульта:" + std::to_string(addr));
    S.Notify(TConsoleLostNotice{PKUNotice(addr, -1, 0, 0)});
    const TDateTime now = Now();
    for (int d = 1; d <= 127; ++d) {
        const THookEntry& h = copy.hooking[static_cast<std::size_t>(d)];
        if (!h.Present && !h.Hooked()) {
            continue;
        }
        char text[96];
        std::snprintf(text, sizeof text, " Потеря устройства:%d.%d", addr, d);
        S.Log(S.Stamp() + text);
        S.Notify(TConsoleLostNotice{PKUNotice(addr, d, h.Type, h.Version)});
        TConsoleEventNotice lost;
        lost.Event.AdrPku = addr;
        lost.Event.tpData = DT_EVENT_NEW;
        lost.Event.DataBody.Addr = static_cast<std::uint8_t>(d);
        lost.Event.DataBody.Ev = ConsoleTable::LostDeviceEvent;
        lost.Event.DataBody.DateTime = now;
        lost.Event.Marker.Addr = addr;
        S.Notify(std::move(lost));
    }
    DropCommandsOf(addr);
    std::lock_guard lock(FLock);
    // It is contacted again, and found anew, when it comes back.
    TTpPKU& pku = FPult[addr];
    const std::uint8_t access = pku.AccessConnected;
    // The last counter stays: a console coming back sends its unacknowledged packet again.
    const std::uint8_t lastReceived = pku.LastReceivePack;
    pku = TTpPKU{};
    pku.Addr = addr;
    pku.AccessConnected = access;
    pku.LastReceivePack = lastReceived;
    FKeys[addr] = 0;
    FAdv[addr].CountNoAnswered = 0;
    FAdv[addr].fConfig |= TAdvPKUData::CF_CONTACT;
}

void TConsoleMode::SearchStep() {
    const bool fast = S.FFastSearch.load();
    if (!fast && ++FPassesSinceSearch < BackgroundSearchEvery) {
        return;
    }
    FPassesSinceSearch = 0;
    if (fast && S.isFirstSeach.exchange(false)) {
        FSearchNext = 1; // a fast search starts a full sweep
    }
    std::vector<std::uint8_t> listed;
    bool sweepDone = false;
    {
        std::lock_guard lock(FLock);
        for (int n = 0; n < ContactsPerPass && !sweepDone; ++n) {
            const auto i = static_cast<std::size_t>(FSearchNext);
            if (FPult[i].Addr == 0) {
                FAdv[i].fConfig |= TAdvPKUData::CF_CONTACT;
                listed.push_back(static_cast<std::uint8_t>(i));
            }
            if (++FSearchNext > 127) {
                FSearchNext = 1;
                sweepDone = true;
            }
        }
    }
    if (!fast) {
        return;
    }
    // Progress goes out without the table lock: the receiver may read the table.
    for (std::uint8_t a : listed) {
        S.LastSearchDev = a;
        S.Notify(TFastSearchNotice{a});
    }
    if (sweepDone) {
        S.SetFastSearch(false); // one sweep; sends the final progress message
    }
}
