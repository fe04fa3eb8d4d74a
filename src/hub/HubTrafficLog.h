#pragma once
// The traffic log of one hub, "hub_<host>_<port>.log" in the log folder: every message
// received (with its line feed) and every request sent, each after the local time it was
// logged at ("2026-03-05 14:07:09.123 ") and followed by CR LF. Pings, sent every second
// or so for as long as the hub is connected, are logged only when they fail: a ping and
// its answer are kept back until the answer shows; an answer with an error is logged with
// its ping, and pings still unanswered when the hub is given up (PingsUnanswered) are
// logged with a note. Credentials are
// masked: the password hash of a login request (a logged salt and hash would allow an
// offline guess of the password), and the session token, which opens the hub to anyone who
// holds it: in the answer to a login or restore request, in the restore request itself and
// wherever a known token appears later. A host that is not a plain name (a path, a line
// break) cannot lead the file out of the log folder: such characters become "_".

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>

class TLogWriter;

class THubTrafficLog {
public:
    // writer: the process's log writer when none is given.
    THubTrafficLog(std::string_view host, std::uint16_t port, const TLogWriter* writer = nullptr);

    // The file name used for host and port.
    static std::string FileNameFor(std::string_view host, std::uint16_t port);
    // The stamp an entry starts with: local time to the millisecond and a space.
    static std::string TimeStamp(std::chrono::system_clock::time_point at);
    // The request text as it is logged (a login's hash, a restore's token replaced by "***").
    static std::string MaskSecrets(std::string_view requestText);

    void Received(std::string_view message);
    void Sent(std::string_view request);
    // The pings still waiting for their answers failed (they were given up, or the
    // connection ended): each is logged with a note.
    void PingsUnanswered();

    const std::string& FileName() const { return FFileName; }

private:
    struct THeldPing {
        std::int32_t Id;
        std::string Entry; // the request as it is logged, stamped
    };
    // At most this many pings are held back; beyond, the oldest is logged.
    static constexpr std::size_t MaxHeldPings = 64;
    // Answers longer than this are no ping answers: no hub writes a ping answer that long,
    // and the long answers (device lists) are not read again for their id.
    static constexpr std::size_t MaxPingAnswer = 4096;

    void Write(std::string_view text) const;
    // True when the request is a ping, which is then held back.
    bool HoldPing(std::string_view request, const std::string& entry);
    // True when message answers a held ping successfully: neither is logged. An error
    // answer logs its ping first and gives false.
    bool SettlesPing(std::string_view message);
    // The answer text as it is logged, nullopt when that is the message unchanged; learns
    // the token a login answer carries.
    std::optional<std::string> MaskAnswer(std::string_view message);
    // text with every token seen so far replaced by "***"; nullopt when none is in it.
    std::optional<std::string> MaskKnownTokens(std::string_view text) const;

    std::string FFileName;
    const TLogWriter* FWriter;
    // Ids of login and restore requests whose answers carry a token.
    std::set<std::int32_t> FTokenAnswerIds;
    std::set<std::string> FTokens;
    std::deque<THeldPing> FPings;
};
