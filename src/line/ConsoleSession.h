#pragma once
// Console mode of a line session: the port talks to KT50 consoles, each the master of its
// own line. The worker contacts consoles, polls them for data packets (events and the
// answers to commands), acknowledges what it receives, sends the console commands the
// engine needs and the device commands callers queue for devices under a console, and
// reports consoles found and lost and the devices hooked to them.

#include "line/ConsoleLink.h"
#include "line/ConsoleTable.h"
#include "line/LoopMessage.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class TRSSession;

// Packet kinds of queued console commands.
enum EConsolePackKind : std::uint8_t { PK_CONSOLE_COMMAND = 7, PK_TRANSLATED = 9 };
// Message number of the engine's own console commands; message kind of translated device
// commands.
constexpr std::uint32_t ConsoleCommandMessage = 544;
constexpr std::uint32_t TranslatedCommandMessage = 1026;

class TConsoleMode {
public:
    explicit TConsoleMode(TRSSession& session);

    // ---- worker ----
    // One pass of the console poll cycle.
    void RunPass();

    // ---- any thread ----
    TTpPKU GetPKU(int addr) const;
    TAdvPKUData GetAPKU(int addr) const;
    // Consoles in the poll cycle, in address order.
    std::vector<std::uint8_t> Consoles() const;
    // Puts a console address (0 = every address without a console) on the contact list.
    void Contact(int addr);
    // Empties the console table.
    void Clear();
    // Queues one of the engine's console commands for a console (0 = every console that
    // was contacted).
    void QueueConsoleCommand(std::uint8_t addr, std::vector<std::uint8_t> command,
                             std::uint8_t request = 1);
    // Offers a key to each console (0 = every contacted console) that has none and is not
    // being keyed; nothing while scrambling is off.
    void OfferKeys(std::uint8_t addr);
    // Sets the clock of a console (0 = every contacted console) unless clocks are left alone.
    void SetClock(std::uint8_t addr);
    // Access mode sent with command 11 to consoles found from now on.
    void SetAccess(std::uint8_t access) { FAccess = access; }

private:
    struct TPending {
        TLoopMessage Entry;
        std::uint8_t Console = 0;
        bool Own = false;            // an engine command: its answer fills the table
        std::uint8_t Command = 0;    // console command code (own commands)
        ConsoleLink::TPacket Packet; // counter and nums are set when first sent
        bool Numbered = false;
        int Attempts = 0;
        std::chrono::steady_clock::time_point Deadline{};
    };
    enum EReply { RP_NONE, RP_NO_DATA, RP_DATA };

    // Whether a packet read is the reply awaited.
    using TAwaited = std::function<bool(const ConsoleLink::TPacket&)>;
    // Link I/O (worker). Write sends a packet the way a line request goes (direction
    // switching and the release of the line) and tells from when a reply may come; Read
    // waits for the reply awaited: its first byte within the poll time-out from that
    // moment, then byte after byte (see ReadTimeouts). A late reply to an earlier packet
    // that comes first is passed over, and the reply awaited gets the poll time-out again
    // from its end; a few at most, then the last packet read is returned as it is.
    bool Write(const ConsoleLink::TPacket& packet, std::uint8_t key,
               std::chrono::steady_clock::time_point* listenFrom = nullptr);
    ConsoleLink::ELinkResult Read(std::chrono::steady_clock::time_point listenFrom,
                                  const TAwaited& awaited, ConsoleLink::TPacket& packet,
                                  bool& scrambled);
    EReply Poll(std::uint8_t addr, ConsoleLink::TPacket& packet);
    void Acknowledge(std::uint8_t addr, std::uint8_t counter);

    // How long a command the console confirmed may wait for its answer packet.
    std::chrono::milliseconds AnswerWait() const;
    void TakeCallerQueue();
    void ContactListed();
    void PollConsole(std::uint8_t addr);
    void SendQueued();
    void ExpireWaiting();
    void SearchStep();
    void Answered(std::uint8_t addr, bool scrambled);
    void Missed(std::uint8_t addr);
    void EnterConsole(std::uint8_t addr);
    void LoseConsole(std::uint8_t addr);
    void HandleData(const ConsoleLink::TPacket& packet);
    void HandleEvent(const ConsoleLink::TPacket& packet);
    void HandleAnswer(const ConsoleLink::TPacket& packet);
    void OwnAnswer(const TPending& pending, const ConsoleLink::TPacket& packet);
    void Complete(TPending& pending, const TStringBytes& record);
    void DropCommandsOf(std::uint8_t addr);
    void QueueOwn(std::uint8_t addr, std::vector<std::uint8_t> command, std::uint8_t request);
    // The record a console notice carries: a copy of the console's entry and the hooked
    // device (hook -1: the console itself).
    TPKUNotice PKUNotice(std::uint8_t addr, std::int32_t hook, std::uint8_t type,
                         std::uint32_t version) const;
    std::uint8_t KeyOf(std::uint8_t addr) const;

    TRSSession& S;
    mutable std::mutex FLock; // table and the engine's own queue
    std::array<TTpPKU, 128> FPult{};
    std::array<TAdvPKUData, 128> FAdv{};
    ConsoleLink::TKeys FKeys{};
    std::vector<TPending> FOwnQueue; // engine commands queued from any thread

    // Worker-only.
    std::vector<TPending> FToSend;
    std::vector<TPending> FWaiting;
    ConsoleLink::TReceiver FReceiver;
    int FSearchNext = 1;
    int FPassesSinceSearch = 0;
    std::uint8_t FAccess = 3;
};
