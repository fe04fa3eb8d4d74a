/*
 * Simulates the consoles of one port behind a single mutex: HandleBytes cuts the program's bytes
 * into packets and hands each to Packet, which finds the console by address. Packet first pulls
 * the events of the console's devices into its send queue, then handles an acknowledgement, a
 * command or a poll. Commands run in Command and queue their answer; a poll takes the next queued
 * body through TakeNextPacket and sends it as a data packet. Send applies the configured faults,
 * scrambles with the console's key and stuffs the frame. The test hooks change the same
 * per-console state under the same lock.
 */
#include "SimConsole.h"

#include "SimConsoleRules.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

using namespace ConsoleLink;
using namespace SimConsoleRules;

namespace {
// The program reads a console's own elements as the device at this address under it.
constexpr std::uint8_t OwnDeviceAddress = 128;
} // namespace

// The random engine is seeded from the scenario, so the same seed gives the same sequence of fault
// rolls for the same traffic.
TSimConsoleLine::TSimConsoleLine(const TSimScenario& scenario)
    : FStart(std::chrono::steady_clock::now()), FWallStart(std::chrono::system_clock::now()),
      FRandom(scenario.FSeed) {
    // Every device starts from the same moment.
    const TSimNow now = Now();
    for (const auto& config : scenario.FConsoles) {
        TConsoleState& c = FConsoles[config.FAddress];
        c.Config = config;
        for (const auto& d : config.FDevices) {
            c.Devices[d.FAddress] = std::make_unique<TSimDeviceState>(d, now);
        }
        if (config.FOwn) {
            c.Own = std::make_unique<TSimDeviceState>(*config.FOwn, now);
        }
    }
    // Hands the receiver the key table that Packet updates when a key answer is acknowledged or
    // the program talks in clear.
    FReceiver.SetKeys(&FKeys);
}

// Event bodies start with one of the three event data types; anything else, answers included, is
// not an event. An empty body counts as an answer.
bool TSimConsoleLine::TOut::IsEvent() const {
    return !Body.empty() &&
           (Body[0] == DT_EVENT_NEW || Body[0] == DT_EVENT_OLD || Body[0] == DT_EVENT_INITIATIVE);
}

// FSinceStart is measured on the steady clock from construction and drives silence windows and
// device timing; FWall feeds the time stamps.
TSimNow TSimConsoleLine::Now() const {
    TSimNow now;
    now.FSinceStart =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
    now.FWall = std::chrono::system_clock::now();
    return now;
}

TSimConsoleLine::TConsoleState* TSimConsoleLine::Find(int addr) {
    auto it = FConsoles.find(addr);
    return it == FConsoles.end() ? nullptr : &it->second;
}

const TSimConsoleLine::TConsoleState* TSimConsoleLine::Find(int addr) const {
    auto it = FConsoles.find(addr);
    return it == FConsoles.end() ? nullptr : &it->second;
}

// A share of 0 or less is false without drawing a number, so faults that are off do not shift the
// random sequence; a share of 1 or more is always true.
bool TSimConsoleLine::Roll(double share) {
    return share > 0 && std::uniform_real_distribution<double>(0, 1)(FRandom) < share;
}

// Six bytes: hour, minute, second, day, month 1..12 and the year within the century (tm_year 125
// gives 25), taken from the wall clock moved by the offset that CMD_SET_CLOCK set.
std::vector<std::uint8_t> TSimConsoleLine::Stamp(const TConsoleState& c, const TSimNow& now) const {
    std::time_t seconds = std::chrono::system_clock::to_time_t(now.FWall + c.ClockOffset);
    std::tm local{};
    localtime_r(&seconds, &local);
    return {static_cast<std::uint8_t>(local.tm_hour),
            static_cast<std::uint8_t>(local.tm_min),
            static_cast<std::uint8_t>(local.tm_sec),
            static_cast<std::uint8_t>(local.tm_mday),
            static_cast<std::uint8_t>(local.tm_mon + 1),
            static_cast<std::uint8_t>((local.tm_year + 1900 - 2000) & 0xFF)};
}

// The console polls its own line: device events move into its send queue. Events it
// collects before anybody talked to it go out as old events.
void TSimConsoleLine::Collect(TConsoleState& c, const TSimNow& now) {
    // An absent device is advanced but not read, so its journal keeps its events until it is
    // present again.
    for (auto& [addr, device] : c.Devices) {
        device->Advance(now);
        if (!device->IsPresent(now)) {
            continue;
        }
        TSimJournalEntry entry;
        while (device->TakeEvent(entry)) {
            const TSimEvent& e = entry.FEvent;
            TOut out;
            // Answer code 14 becomes an initiative event: a 0 byte before the address, and no time
            // stamp.
            if (e.FAnswerCode == 14) {
                out.Body = {DT_EVENT_INITIATIVE, 0, static_cast<std::uint8_t>(addr), e.FCode,
                            e.FZone};
                out.Body.insert(out.Body.end(), e.FData.begin(), e.FData.end());
            } else {
                out.Body = {c.Contacted ? DT_EVENT_NEW : DT_EVENT_OLD,
                            static_cast<std::uint8_t>(addr), e.FCode, e.FZone};
                out.Body.insert(out.Body.end(), e.FData.begin(), e.FData.end());
                // A journal entry with a full six-byte stamp keeps it; otherwise the console's
                // clock at collection is used.
                const auto stamp =
                    entry.FStampBytes.size() == 6 ? entry.FStampBytes : Stamp(c, now);
                out.Body.insert(out.Body.end(), stamp.begin(), stamp.end());
            }
            c.Out.push_back(std::move(out));
        }
    }
}

// Answers to commands go out before the events the console keeps: a program that does
// not acknowledge events (it leaves them in the console) still gets its answers. An
// event waiting for its acknowledgement steps back behind a new answer.
void TSimConsoleLine::TakeNextPacket(TConsoleState& c) {
    // The first answer in the queue, if any; events before it are skipped over.
    const auto answer =
        std::find_if(c.Out.begin(), c.Out.end(), [](const TOut& out) { return !out.IsEvent(); });
    // An unacknowledged packet is sent again with its old counter, unless it is an event and an
    // answer waits. Only answers can overtake a pending packet.
    if (c.Current && !(c.Current->IsEvent() && answer != c.Out.end())) {
        ++FCounters.FRepeats;
        return;
    }
    // Reached with Current empty only, since a pending event gets past the check above only when
    // an answer is queued.
    if (c.Out.empty()) {
        return;
    }
    TOut next;
    if (answer != c.Out.end()) {
        next = std::move(*answer);
        c.Out.erase(answer);
    } else {
        next = std::move(c.Out.front());
        c.Out.pop_front();
    }
    // The overtaken event goes back to the front, so it is the next event sent once the answers
    // are out.
    if (c.Current) {
        c.Out.push_front(std::move(*c.Current));
    }
    c.Current = std::move(next);
    // A new packet gets a new counter; the acknowledgement must carry CurrentCounter to clear it
    // in Packet.
    c.Counter = NextPacketCounter(c.Counter);
    c.CurrentCounter = c.Counter;
}

void TSimConsoleLine::Send(TConsoleState& c, const TPacket& packet,
                           std::vector<std::uint8_t>& out) {
    // A framing fault replaces the whole packet with a fixed four-byte broken frame.
    if (Roll(c.Config.FFaults.FFraming)) {
        const std::uint8_t broken[] = {StartByte, static_cast<std::uint8_t>(c.Config.FAddress),
                                       EscapeByte, 0x03};
        out.insert(out.end(), std::begin(broken), std::end(broken));
        return;
    }
    TRaw raw = Build(packet);
    // The checksum is damaged before scrambling and stuffing, so the frame stays well formed but
    // fails the program's check.
    if (Roll(c.Config.FFaults.FCorrupt)) {
        raw.Bytes[raw.Size - 1] ^= 0x5A; // the last checksum byte
    }
    Scramble(raw, c.Key);
    TWire wire;
    // When stuffing fails, nothing is sent for this packet.
    if (Stuff(raw, wire)) {
        out.insert(out.end(), wire.Bytes.begin(),
                   wire.Bytes.begin() + static_cast<long>(wire.Size));
    }
}

void TSimConsoleLine::Command(TConsoleState& c, const TPacket& packet, const TSimNow& now) {
    const auto body = packet.BodyView();
    // Byte 0 is the data type, byte 1 the numbers echoed in the answer, and byte 2 the command; a
    // shorter body queues no answer.
    if (body.size() < 3) {
        return;
    }
    const std::uint8_t nums = body[1];
    TOut out;
    if (body[0] == DT_CONSOLE_COMMAND) {
        const std::uint8_t cmd = body[2];
        out.Body = {DT_CONSOLE_ANSWER, nums, cmd};
        switch (cmd) {
        case CMD_SET_KEY:
            if (body.size() < 4) {
                return;
            }
            out.Body.push_back(body[3]);
            // The key only takes effect when the program acknowledges this answer; Packet then
            // reads it from Body[3].
            out.KeyAnswer = true;
            ++FCounters.FKeySets;
            break;
        case CMD_TYPE_VERSION:
            out.Body.push_back(static_cast<std::uint8_t>(c.Config.FType));
            // The version goes out low byte first.
            out.Body.push_back(static_cast<std::uint8_t>(c.Config.FVersion & 0xFF));
            out.Body.push_back(static_cast<std::uint8_t>(c.Config.FVersion >> 8));
            break;
        case CMD_SET_CLOCK:
            ++FCounters.FClockSets;
            // Bytes 3..8 are hour, minute, second, day, month and year since 2000, read as local
            // time. The clock set is counted even when the body is too short to carry a time.
            if (body.size() >= 9) {
                std::tm t{};
                t.tm_hour = body[3];
                t.tm_min = body[4];
                t.tm_sec = body[5];
                t.tm_mday = body[6];
                t.tm_mon = body[7] - 1;
                t.tm_year = body[8] + 100;
                t.tm_isdst = -1;
                const std::time_t set = std::mktime(&t);
                if (set != -1) {
                    c.ClockOffset = std::chrono::system_clock::from_time_t(set) - now.FWall;
                }
            }
            break;
        case CMD_CONNECTED_DEVICES: {
            // Two 16-byte bitmaps: present devices in the first, absent ones in the second. Device
            // 10 that is present sets bit 2 of byte 1; if it is absent, bit 2 of byte 17.
            std::vector<std::uint8_t> maps(32, 0);
            for (const auto& [addr, device] : c.Devices) {
                const std::size_t half = device->IsPresent(now) ? 0 : 16;
                maps[half + static_cast<std::size_t>(addr / 8)] |=
                    static_cast<std::uint8_t>(1 << (addr % 8));
            }
            out.Body.insert(out.Body.end(), maps.begin(), maps.end());
            break;
        }
        case CMD_DEVICE_IDENTITY: {
            if (body.size() < 4) {
                return;
            }
            auto it = c.Devices.find(body[3]);
            // An unknown device gets an answer carrying only its address.
            out.Body.push_back(body[3]);
            if (it != c.Devices.end()) {
                const TSimDevice& d = it->second->Config();
                out.Body.push_back(static_cast<std::uint8_t>(d.FType));
                out.Body.push_back(static_cast<std::uint8_t>(d.FVersion & 0xFF));
                out.Body.push_back(static_cast<std::uint8_t>(d.FVersion >> 8));
            }
            break;
        }
        case CMD_ACCESS_MODE:
            break;
        default:
            // Unknown console commands are answered with the other-answer type and no data.
            out.Body = {DT_OTHER_ANSWER, nums, cmd};
            break;
        }
    } else if (body[0] == DT_TRANSLATED_COMMAND) {
        ++FCounters.FTranslated;
        // The translated command is device address, device command, data; the body check above
        // guarantees at least the address byte.
        std::vector<std::uint8_t> command(body.begin() + 2, body.end());
        c.LastTranslated = command;
        const std::uint8_t device = command[0];
        out.Body = {DT_TRANSLATED_ANSWER, nums, device};
        bool whole = true;
        if (FirmwareWantsPadding(c.Config.FVersion)) {
            // This firmware wants the padded command and drops the padding itself.
            const std::size_t extra = PaddingOf(command);
            if (extra > 0) {
                // The padding must be all zeros and leave at least address and command; otherwise
                // the device is not asked and the answer carries only the device address.
                whole = command.size() >= 2 + extra &&
                        std::all_of(command.end() - static_cast<long>(extra), command.end(),
                                    [](std::uint8_t b) { return b == 0; });
                if (whole) {
                    command.resize(command.size() - extra);
                }
            }
        }
        TSimDeviceState* target = nullptr;
        // Address 128 reaches the console's own elements rather than a device on its line.
        if (device == OwnDeviceAddress) {
            target = c.Own.get();
        } else if (auto it = c.Devices.find(device); it != c.Devices.end()) {
            target = it->second.get();
        }
        // An unknown or absent device, or one without an answer, leaves the body as type, numbers
        // and device address.
        if (whole && target != nullptr && command.size() >= 2 && target->IsPresent(now)) {
            std::vector<std::uint8_t> data(command.begin() + 2, command.end());
            auto answer = target->Handle(command[1], data, now);
            if (answer) {
                out.Body.insert(out.Body.end(), answer->begin(), answer->end());
            }
        }
    } else {
        out.Body = {DT_OTHER_ANSWER, nums, body[2]};
    }
    // A body over 255 bytes is dropped, so no answer is queued.
    if (out.Body.size() <= 255) {
        c.Out.push_back(std::move(out));
    }
}

void TSimConsoleLine::Packet(const TPacket& packet, bool scrambled,
                             std::vector<std::uint8_t>& out) {
    // Packets for an unknown console are ignored and get no reply.
    TConsoleState* found = Find(packet.Addr);
    if (found == nullptr) {
        return;
    }
    TConsoleState& c = *found;
    const TSimNow now = Now();
    // Scenario silence windows and SilenceFor both swallow packets completely, acknowledgements
    // included.
    for (const auto& w : c.Config.FSilent) {
        if (now.FSinceStart >= w.FFromSec && now.FSinceStart < w.FFromSec + w.FForSec) {
            return;
        }
    }
    if (now.FSinceStart < c.SilentUntil) {
        return;
    }
    if (!scrambled && c.Key != 0) {
        // The program talks in clear: it has lost the key, so has the console.
        c.Key = 0;
        // Clearing the key in the receiver's table as well keeps later packets from this console
        // readable in clear.
        FKeys[packet.Addr] = 0;
    }
    c.Contacted = true;
    Collect(c, now);
    // Only the low four bits carry the packet type.
    const std::uint8_t type = packet.Type & 0x0F;
    if (type == PT_ACK) {
        ++FCounters.FAcks;
        // Only an acknowledgement with the current counter clears the pending packet. A missed or
        // rolled-away acknowledgement leaves it in place, so the next poll sends it again.
        if (c.Current && packet.Counter == c.CurrentCounter) {
            if (c.MissAck || Roll(c.Config.FFaults.FRepeat)) {
                c.MissAck = false;
                return;
            }
            if (c.Current->KeyAnswer) {
                c.Key = c.Current->Body[3];
                FKeys[packet.Addr] = c.Key;
            }
            c.Current.reset();
        }
        return;
    }
    // A dropped command or poll changes no state and gets no reply, so the command is not carried
    // out.
    if (Roll(c.Config.FFaults.FDrop)) {
        return;
    }
    if (type == PT_COMMAND) {
        ++FCounters.FCommands;
        const std::uint8_t nums = packet.Nums();
        // A repeated command with the same numbers is confirmed again but not run twice.
        if (nums != c.LastNums) {
            c.LastNums = nums;
            Command(c, packet, now);
        }
        // The one-shot late confirmation is spent on the next command packet, new or repeated.
        FReplyDelay += std::exchange(c.LateConfirmation, std::chrono::milliseconds{0});
        if (Roll(c.Config.FFaults.FLate)) {
            FReplyDelay += std::chrono::milliseconds(std::lround(c.Config.FFaults.FLateMs));
        }
        // The confirmation is a no-data marker carrying the command's numbers.
        Send(c, Marker(packet.Addr, nums, PT_NO_DATA), out);
        return;
    }
    if (type != PT_POLL) {
        return;
    }
    ++FCounters.FPolls;
    TakeNextPacket(c);
    if (!c.Current) {
        // With nothing to send, the marker carries the last counter used.
        Send(c, Marker(packet.Addr, c.Counter, PT_NO_DATA), out);
        return;
    }
    TPacket data = Marker(packet.Addr, c.CurrentCounter, PT_DATA);
    data.Append(c.Current->Body);
    ++FCounters.FDataSent;
    Send(c, data, out);
}

std::chrono::milliseconds TSimConsoleLine::TakeReplyDelay() {
    std::lock_guard lock(FLock);
    // Read and reset in one step, so a delay applies to one reply only.
    return std::exchange(FReplyDelay, std::chrono::milliseconds{0});
}

std::vector<std::uint8_t> TSimConsoleLine::HandleBytes(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(FLock);
    std::vector<std::uint8_t> out;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t used = 0;
        // The receiver reports how many bytes it used. Each completed packet is answered in turn,
        // so replies to several packets in one call come back concatenated in order.
        const auto state = FReceiver.Feed(bytes.subspan(pos), used);
        pos += used;
        if (state == TReceiver::RS_DONE) {
            Packet(FReceiver.Packet(), FReceiver.WasScrambled(), out);
        } else if (state == TReceiver::RS_ERROR) {
            ++FCounters.FBadFrames;
        }
        // Stops when the receiver used no bytes, so the loop cannot run forever.
        if (used == 0) {
            break;
        }
    }
    return out;
}

bool TSimConsoleLine::InjectEvent(int console, std::uint8_t dataType, std::uint8_t device,
                                  std::uint8_t code, std::vector<std::uint8_t> data,
                                  std::optional<std::vector<std::uint8_t>> stamp) {
    std::lock_guard lock(FLock);
    TConsoleState* c = Find(console);
    if (c == nullptr) {
        return false;
    }
    TOut out;
    // Same layouts as Collect builds; a missing stamp takes the console's clock now. The event
    // goes to the end of the queue.
    if (dataType == DT_EVENT_INITIATIVE) {
        out.Body = {dataType, 0, device, code};
        out.Body.insert(out.Body.end(), data.begin(), data.end());
    } else {
        out.Body = {dataType, device, code};
        out.Body.insert(out.Body.end(), data.begin(), data.end());
        const auto s = stamp ? *stamp : Stamp(*c, Now());
        out.Body.insert(out.Body.end(), s.begin(), s.end());
    }
    c->Out.push_back(std::move(out));
    return true;
}

bool TSimConsoleLine::InjectDeviceEvent(int console, int device, const TSimEvent& event) {
    std::lock_guard lock(FLock);
    TConsoleState* c = Find(console);
    if (c == nullptr || c->Devices.count(device) == 0) {
        return false;
    }
    // The event only reaches the send queue at the next Collect, which runs on the next packet
    // addressed to this console.
    c->Devices[device]->AddEvent(event, Now());
    return true;
}

void TSimConsoleLine::SilenceFor(int console, double seconds) {
    std::lock_guard lock(FLock);
    if (TConsoleState* c = Find(console)) {
        // Counted from now; unknown consoles are ignored.
        c->SilentUntil = Now().FSinceStart + seconds;
    }
}

void TSimConsoleLine::SetFaults(int console, const TSimConsoleFaults& faults) {
    std::lock_guard lock(FLock);
    if (TConsoleState* c = Find(console)) {
        // Replaces every fault share of the console at once.
        c->Config.FFaults = faults;
    }
}

void TSimConsoleLine::MissNextAck(int console) {
    std::lock_guard lock(FLock);
    if (TConsoleState* c = Find(console)) {
        // One-shot: the next matching acknowledgement clears it instead of the packet.
        c->MissAck = true;
    }
}

void TSimConsoleLine::ConfirmNextCommandLate(int console, std::chrono::milliseconds delay) {
    std::lock_guard lock(FLock);
    if (TConsoleState* c = Find(console)) {
        c->LateConfirmation = delay;
    }
}

TSimConsoleCounters TSimConsoleLine::Counters() const {
    std::lock_guard lock(FLock);
    return FCounters;
}

std::optional<std::uint8_t> TSimConsoleLine::Key(int console) const {
    std::lock_guard lock(FLock);
    const TConsoleState* c = Find(console);
    // nullopt marks an unknown console, which is distinct from key 0, meaning the console talks in
    // clear.
    return c ? std::optional<std::uint8_t>(c->Key) : std::nullopt;
}

std::vector<std::uint8_t> TSimConsoleLine::LastTranslated(int console) const {
    std::lock_guard lock(FLock);
    const TConsoleState* c = Find(console);
    return c ? c->LastTranslated : std::vector<std::uint8_t>{};
}

std::size_t TSimConsoleLine::PendingPackets(int console) const {
    std::lock_guard lock(FLock);
    const TConsoleState* c = Find(console);
    // Counts the queued bodies plus the one sent and not yet acknowledged.
    return c ? c->Out.size() + (c->Current ? 1 : 0) : 0;
}
