// The poll slot with the loss rule, the execution of queued commands with their attempts,
// and the request-answer step with its pacing and answer rules.

#include "common/DateTime.h"
#include "line/LineExchange.h"
#include "line/rssess.h"

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace LineFrames;

namespace {
constexpr std::uint8_t NoEventAnswer = LC_NO_EVENT;
constexpr int CommandsPerPollSlot = 25;
constexpr int RetryExtraWaitMs = 80;
constexpr auto BadLoopNoticeInterval = std::chrono::seconds(30);
constexpr std::uint32_t BadLoopMinRequests = 100;

std::string HexBytes(const TStringBytes& bytes) {
    std::string text;
    char part[4];
    for (std::size_t i = 1; i <= bytes.Size(); ++i) {
        std::snprintf(part, sizeof part, "%02X ", bytes[i]);
        text += part;
    }
    return text;
}

// Answers still owed for requests already settled: one per attempt given up on.
constexpr int MaxOwedAnswers = 4;

TCommTimeouts WithReadWait(TCommTimeouts timeouts, std::chrono::milliseconds wait) {
    timeouts.ReadTotalTimeoutConstant =
        static_cast<std::uint32_t>(std::max<long long>(wait.count(), 1));
    return timeouts;
}

bool NormalPollAnswer(int code) {
    return code == NoEventAnswer || CommandTable::IsEventAnswer(static_cast<std::uint8_t>(code));
}
} // namespace

// ---------------------------------------------------------------- one request

TRSSession::TExchangeResult TRSSession::Exchange(TStringBytes request, bool forced, int waitMs,
                                                 bool noConfirmation, std::uint8_t keyByte) {
    TExchangeResult result;
    const TRSSessionSettings s = GetSettings();
    const std::uint8_t addr = PlainAddress(request[1]);
    const std::uint8_t cmd = RequestCommand(request);
    if (cmd == LC_SET_TIME) {
        RebuildSetTime(request, TLineTime::Now());
    }
    TSealedRequest sealed;
    bool lost;
    {
        std::lock_guard lock(PostCritSect);
        CryptString(request, FKeys, FCodeSession.load(), keyByte);
        sealed = SealRequest(request, FKeys);
        lost = FTable.IsLost(addr);
    }
    if (sealed.Wire.IsEmpty()) {
        return result;
    }
    const bool awaitAnswer = addr != 0;
    const TCommTimeouts timeouts =
        LineExchange::RequestTimeouts(TimeoutSettingsOf(s), cmd, lost, forced, waitMs);
    // The quiet time after the previous answer and the pause before this request run as
    // one wait, which also covers whatever the worker did in between.
    auto sendAt = FQuietUntil.load();
    if ((awaitAnswer && s.PauseFromSession > 0) || s.ALLPAUSE) {
        sendAt = std::max(sendAt, std::chrono::steady_clock::now()) +
                 std::chrono::milliseconds(std::max(s.PauseFromSession, 0));
    }
    if (!PauseUntil(sendAt)) {
        return result;
    }
    const bool logThis = s.LogCommand && (s.LogLoop || cmd != LC_POLL);
    if (logThis) {
        Log(Stamp() + (awaitAnswer ? ":before sending(c) at addr:" : ":before sending(nc) at:") +
            std::to_string(addr) + " " + HexBytes(sealed.Wire));
    }
    std::vector<std::uint8_t> received;
    bool ok;
    const auto sentAt = std::chrono::steady_clock::now();
    {
        std::lock_guard send(FSendLock);
        ok = WriteRead(sealed, timeouts, awaitAnswer, received);
        // Given up on without an answer: whatever it sends afterwards comes late.
        FLastAwaited = ok && awaitAnswer && received.empty() ? addr : 0;
    }
    if (!ok) {
        result.PortFailed = true;
        return result;
    }
    if (!awaitAnswer) {
        FQuality.Request(addr, cmd, sentAt, QO_SENT);
        KeepQuiet(BroadcastPauseMs(request, s.StartTimeOut, s.PauseTotalCommand));
        return result;
    }
    if (received.empty()) {
        FQuality.Request(addr, cmd, sentAt, QO_MISSED);
        FAnswerOwedBy = addr;
        return result;
    }
    TAnswerCheck check = CheckAnswer(received, sealed.Info);
    const auto waitEnd = sentAt + std::chrono::milliseconds(timeouts.ReadTotalTimeoutConstant);
    for (;;) {
        if (check.Result == AC_ADDRESS) {
            FQuality.Late(check.Address); // its own request was given up on before
        }
        if (check.Result != AC_OK && s.LogCommand) {
            const std::string text = RejectionText(check, Stamp());
            if (!text.empty()) {
                Log(text);
            }
        }
        // A whole frame from another address, or with an answer code this request does not
        // allow, is a late answer to an earlier request: this request's own answer may
        // still follow within its wait.
        if (check.Result != AC_ADDRESS && check.Result != AC_CODE) {
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            waitEnd - std::chrono::steady_clock::now());
        std::vector<std::uint8_t> next;
        if (left.count() <= 0 || !ReadMore(sealed, WithReadWait(timeouts, left), next) ||
            next.empty()) {
            break;
        }
        received = std::move(next);
        check = CheckAnswer(received, sealed.Info);
    }
    FQuality.Request(addr, cmd, sentAt, QualityOutcomeOf(check.Result));
    if (check.Result != AC_OK) {
        FAnswerOwedBy = addr;
        return result;
    }
    if (logThis) {
        Log(Stamp() + ":answer " + HexBytes(check.Answer));
    }
    // This device was given up on before: the answer just taken may be the one it owed,
    // and the answer to this request may still be on its way. Whatever it still sends is
    // dropped here, or the next request would take it for its own answer, and every answer
    // after it would be one request behind.
    if (std::uint8_t owed = addr; FAnswerOwedBy.compare_exchange_strong(owed, 0)) {
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - sentAt);
        const auto pollWait =
            std::chrono::milliseconds(s.TimeoutConstant > 0 ? s.TimeoutConstant : 30);
        DropOwedAnswers(sealed, timeouts,
                        std::min(std::max(took, pollWait),
                                 std::chrono::milliseconds(timeouts.ReadTotalTimeoutConstant)));
    }
    const TAfterAnswer after = AfterAnswer(check.Answer, noConfirmation, NoAcknowledge.load(),
                                           s.tmCONFIRMATION, s.StartTimeOut);
    if (after.SendReceipt) {
        Pause(after.PauseMs);
        // The receipt is the fixed frame a, 6, 0, 3, 0, 1 in clear, whatever key the device
        // holds: it is not one of the requests that are scrambled.
        TStringBytes receipt = ReceiptRequest(addr);
        TSealedRequest sealedReceipt;
        {
            std::lock_guard lock(PostCritSect);
            sealedReceipt = SealRequest(receipt, FKeys);
        }
        if (s.LogCommand) {
            Log(Stamp() + ":send comm receipt");
        }
        std::vector<std::uint8_t> none;
        const auto receiptAt = std::chrono::steady_clock::now();
        {
            std::lock_guard send(FSendLock);
            WriteRead(sealedReceipt, timeouts, false, none);
        }
        FQuality.Request(addr, sealedReceipt.Info.Command, receiptAt, QO_SENT);
        // Give the device the time to take the receipt before the next request.
        KeepQuiet(static_cast<int>(receipt[2]) + s.StartTimeOut);
    } else {
        KeepQuiet(after.PauseMs);
    }
    if (after.QueueSetTime) {
        QueueOwnCommand(SetTimeRequest(addr, TLineTime::Now()), true);
    }
    result.IsEvent = after.IsEvent;
    result.Answer = std::move(check.Answer);
    return result;
}

void TRSSession::DropOwedAnswers(const TSealedRequest& request, const TCommTimeouts& timeouts,
                                 std::chrono::milliseconds wait) {
    for (int n = 0; n < MaxOwedAnswers && wait.count() > 0; ++n) {
        std::vector<std::uint8_t> late;
        if (!ReadMore(request, WithReadWait(timeouts, wait), late) || late.empty()) {
            return;
        }
        FQuality.Late(request.Info.Address);
        if (GetSettings().LogCommand) {
            Log(Stamp() + ":late answer dropped " +
                HexBytes(TStringBytes(std::span<const std::uint8_t>(late))));
        }
    }
}

void TRSSession::KeepQuiet(int ms) {
    FQuietUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ms, 0));
}

// ---------------------------------------------------------------- poll slot

void TRSSession::LoopProc() {
    std::uint8_t addr = 0;
    {
        std::lock_guard lock(PostCritSect);
        const int n = MainSequenceCount;
        for (int k = 0; k < n && addr == 0; ++k) {
            LoopIndex = LoopIndex >= n ? 1 : LoopIndex + 1;
            const std::uint8_t a = MainSequence[static_cast<std::size_t>(LoopIndex)];
            if (a >= 1 && a <= 127) {
                addr = a;
            }
        }
    }
    if (addr != 0) {
        PollAddress(addr);
    }
}

void TRSSession::ClearStatistic(std::uint8_t addr) {
    std::lock_guard lock(PostCritSect);
    FTable.ClearStatistic(addr);
}

void TRSSession::PollAddress(std::uint8_t addr) {
    {
        std::lock_guard lock(PostCritSect);
        ++FTable.Statistic[addr].Requests;
    }
    {
        std::lock_guard lock(FCountersLock);
        ++FCounters.StatSes;
    }
    const TExchangeResult r = Exchange(PollRequest(addr), false, 0, false, RandomKeyByte());
    // An answer that failed the checks (an answer code the poll does not allow included)
    // is a missed answer; only an accepted answer with another code tells of a false device.
    if (r.Answer.Size() < MinAnswerSize) {
        if (!WorkOn() && !r.PortFailed) {
            return; // the work was switched off during the wait: not a miss
        }
        {
            std::lock_guard lock(FCountersLock);
            ++FCounters.StatBadSes;
            if (StatLastWasBad) {
                ++FCounters.StatDoubleBadSes;
            }
        }
        StatLastWasBad = true;
        if (GetSettings().LogLoop) {
            char text[64];
            std::snprintf(text, sizeof text, ":нет ответа на запрос н.событий %d", addr);
            Log(Stamp() + text);
        }
        NoteMiss(addr);
        CheckLoss(addr);
        return;
    }
    StatLastWasBad = false;
    const int code = AnswerCode(r.Answer);
    bool wasLost;
    bool wasFalse;
    {
        std::lock_guard lock(PostCritSect);
        FTable.NoAnswerCount[addr] = 0;
        FTable.ContractNoAnswer[addr] = 0;
        FTable.LastAnswerTime[addr] = std::chrono::steady_clock::now();
        wasLost = FTable.IsLost(addr);
        wasFalse = FTable.Devices[addr] == DEV_SILENT;
    }
    if (!NormalPollAnswer(code)) {
        // A false device already reported stays so; it is not identified again on every
        // poll, which would report it found and false by turns.
        if (!(wasLost && wasFalse)) {
            MarkFalse(addr);
        }
        return;
    }
    if (wasLost) {
        {
            std::lock_guard lock(PostCritSect);
            FTable.PostLostDevice.reset(addr);
            FTable.FirstLostDevice.reset(addr);
        }
        if (IdentifyAddress(addr, false)) {
            ClearStatistic(addr);
            Notify(TDeviceFoundNotice{addr});
        } else {
            std::lock_guard lock(PostCritSect);
            FTable.PostLostDevice.set(addr);
        }
    }
    if (r.IsEvent) {
        HandleEventAnswer(r.Answer);
    }
}

void TRSSession::NoteMiss(std::uint8_t addr) {
    std::optional<TBadLoopNotice> notice;
    {
        std::lock_guard lock(PostCritSect);
        if (FTable.IsLost(addr)) {
            return;
        }
        auto& st = FTable.Statistic[addr];
        ++st.Unanswered;
        ++FTable.NoAnswerCount[addr];
        ++FTable.ContractNoAnswer[addr];
        if (st.Requests > BadLoopMinRequests) {
            const double ratio = 100.0 * st.Unanswered / st.Requests;
            const auto now = std::chrono::steady_clock::now();
            if (ratio > st.LastBadRatio && ratio > FSettings.PercentBadLoop &&
                (st.LastBadLoopNotice == TSteadyTime{} ||
                 now - st.LastBadLoopNotice >= BadLoopNoticeInterval)) {
                st.LastBadLoopNotice = now;
                notice = TBadLoopNotice{.Address = addr, .LoopInterface = LoopInterface.load()};
            }
            st.LastBadRatio = ratio;
        }
    }
    if (notice) {
        Notify(*notice);
    }
}

void TRSSession::CheckLoss(std::uint8_t addr) {
    bool report = false;
    bool changed = false;
    {
        std::lock_guard lock(PostCritSect);
        if (!FTable.HasAnswered(addr)) {
            return;
        }
        const auto elapsed = std::chrono::steady_clock::now() - FTable.LastAnswerTime[addr];
        if (elapsed <= std::chrono::seconds(FSettings.DeviceTimeout) ||
            FTable.ContractNoAnswer[addr] <=
                static_cast<std::uint32_t>(FSettings.ContractsNoAnswer)) {
            return;
        }
        if (FSettings.LogCommand) {
            const double secs = std::chrono::duration<double>(elapsed).count();
            Log(Stamp() +
                ":Время ожидания:" + FormatDateTime("dd.mm.yy hh:nn:ss.zzz", secs / 86400.0));
        }
        if (FTable.DeviceVersions[addr] == VERSION_SEARCHING) {
            FTable.Devices[addr] = DEV_NONE;
            FTable.DeviceVersions[addr] = VERSION_CLEARED;
            changed = true;
        }
        if (!FTable.IsLost(addr)) {
            FTable.Devices[addr] = DEV_SILENT;
            FTable.PostLostDevice.set(addr);
            FTable.ClearStatistic(addr);
            FKeys.Clear(addr);
            report = true;
            changed = true;
        }
    }
    // A device already reported lost keeps missing on every poll of its slot; the schedule
    // only changes when its entry does.
    if (changed) {
        Rebuild();
    }
    if (report) {
        Notify(TDeviceLostNotice{addr});
    }
}

void TRSSession::MarkFalse(std::uint8_t addr) {
    {
        std::lock_guard lock(PostCritSect);
        FKeys.Clear(addr);
        FTable.Devices[addr] = DEV_SILENT;
        FTable.PostLostDevice.set(addr);
    }
    Rebuild();
    Notify(TFalseDeviceNotice{addr});
}

// ---------------------------------------------------------------- queued commands

void TRSSession::ExecuteQueue() {
    for (auto& entry : FCallerQueue.TakeAll()) {
        PostMessageLoop.push_back(std::move(entry));
    }
    std::size_t done = 0;
    while (done < PostMessageLoop.size() && WorkOn()) {
        TLoopMessage& entry = PostMessageLoop[done];
        RunQueuedCommand(entry);
        ++done;
        if (++FCommandsSinceSlot >= CommandsPerPollSlot && WorkOn()) {
            FCommandsSinceSlot = 0;
            LoopProc();
        }
    }
    PostMessageLoop.erase(PostMessageLoop.begin(),
                          PostMessageLoop.begin() + static_cast<std::ptrdiff_t>(done));
}

void TRSSession::RunQueuedCommand(TLoopMessage& entry) {
    entry.tmSended = std::chrono::steady_clock::now();
    const TStringBytes answer = CommandSession(entry.Command, entry.Power, 0);
    if (entry.lFlag == OwnCommandFlag) {
        return;
    }
    Notify(TCommandAnswerNotice{.Entry = entry, .Answer = answer});
    if (GetSettings().LogCommand) {
        char text[96];
        std::snprintf(text, sizeof text, "Ответ на %d команду Осталось:%zu", entry.GUID,
                      FCallerQueue.Count());
        LogCmd(text);
    }
    if (answer.IsEmpty() && WorkOn()) {
        LoopProc();
    }
}

TStringBytes TRSSession::CommandSession(const TStringBytes& frame, bool forced, int waitMs,
                                        bool* wasSent) {
    if (wasSent != nullptr) {
        *wasSent = false;
    }
    {
        std::lock_guard lock(FCountersLock);
        ++FCounters.StatTotalCommand;
    }
    if (frame.Size() < 5 || (frame[1] & 0x80) != 0) {
        return {};
    }
    const TRSSessionSettings s = GetSettings();
    const std::uint8_t addr = frame[1];
    const std::uint8_t cmd = frame[4];
    const std::uint8_t keyByte = RandomKeyByte();
    int attempts = s.AssignmentReloop;
    if (cmd == LC_SET_KEY) {
        attempts = 1;
    } else if (addr == 0) {
        attempts = s.AssignmentReloopTotalCmd;
    } else if (cmd == LC_SET_TIME) {
        attempts = s.AssignmentSpecReloop;
    }
    bool ok = false;
    bool tried = false;
    TStringBytes answer;
    int wait = waitMs;
    for (int attempt = 0; attempt < attempts && WorkOn(); ++attempt) {
        if (s.LogCommand) {
            Log(Stamp() + ": " + HexBytes(frame));
        }
        bool lost;
        {
            std::lock_guard lock(PostCritSect);
            lost = addr != 0 && FTable.IsLost(addr);
        }
        if (lost && !forced) {
            if (s.LogCommand) {
                Log(" нет ответа, устройство потеряно");
            }
            break;
        }
        tried = true;
        if (attempt > 0) {
            FQuality.Retry(addr);
        }
        if (wasSent != nullptr) {
            *wasSent = true;
        }
        {
            std::lock_guard lock(FCountersLock);
            ++FCounters.StatCommand;
        }
        TExchangeResult r = Exchange(frame, forced, wait, false, keyByte);
        if (addr == 0 && !r.PortFailed) {
            if (s.LogCommand) {
                Log("общая команда не ждем ответа");
            }
            ok = true;
            break;
        }
        bool good = r.Answer.Size() >= 5;
        if (good && cmd == LC_SET_KEY && AnswerCode(r.Answer) == LC_KEY_CONFIRM) {
            // The key counts only when the device confirms the value that was offered.
            good = IsKeyConfirmed(r.Answer, frame[5]);
            if (good) {
                std::lock_guard lock(PostCritSect);
                FKeys.Set(addr, frame[5]);
            }
        }
        if (s.LogCommand) {
            Log(good ? Stamp() + ":" + HexBytes(r.Answer) : std::string(":нет ответа"));
        }
        if (good) {
            ok = true;
            answer = std::move(r.Answer);
            break;
        }
        {
            std::lock_guard lock(FCountersLock);
            ++FCounters.StatBadCommand;
        }
        wait = s.CmdTimeoutConstant + RetryExtraWaitMs;
        {
            std::lock_guard lock(PostCritSect);
            if (FTable.HasAnswered(addr) &&
                std::chrono::steady_clock::now() - FTable.LastAnswerTime[addr] >
                    std::chrono::seconds(s.DeviceTimeout)) {
                break;
            }
        }
    }
    if (addr >= 1 && addr <= 127 && tried) {
        std::lock_guard lock(PostCritSect);
        if (ok) {
            FTable.NoAnswerCount[addr] = 0;
            FTable.ContractNoAnswer[addr] = 0;
            FTable.LastAnswerTime[addr] = std::chrono::steady_clock::now();
        } else {
            ++FTable.NoAnswerCount[addr];
            ++FTable.ContractNoAnswer[addr];
        }
    }
    return ok ? answer : TStringBytes();
}
