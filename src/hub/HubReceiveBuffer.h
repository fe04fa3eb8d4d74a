#pragma once
// The receive side's framing: every message ends with a line feed; a message may span
// several frames and a frame may hold several messages. The text waiting for its line
// feed is capped, so a peer that never sends one cannot grow it without end. Each byte is
// scanned once, so a large message in many frames costs linear time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One WebSocket message may carry several messages of ours, so it may be larger than the
// text allowed to wait for a line feed; the WebSocket layer still stops a message of any
// size from being collected in memory before the line-feed rule can see it. The transport
// and the connect test set this cap on their sockets.
constexpr std::uint64_t HubWebSocketMessageLimit(std::size_t receiveLimit) {
    return static_cast<std::uint64_t>(receiveLimit) * 4 + 1;
}

class THubReceiveBuffer {
public:
    static constexpr std::size_t DefaultLimit = 16 * 1024 * 1024;

    explicit THubReceiveBuffer(std::size_t limit = DefaultLimit) : FLimit(limit) {}

    // Appends a frame and returns the complete messages it finished, each with its line
    // feed, in order. False (and nothing appended) when the text still waiting for a line
    // feed would pass the limit; the buffer is then cleared.
    bool Append(std::string_view frame, std::vector<std::string>& messages);

    void Clear();
    std::size_t Pending() const { return FText.size() - FStart; }
    std::size_t Limit() const { return FLimit; }
    void SetLimit(std::size_t limit) { FLimit = limit; }

private:
    std::string FText;
    std::size_t FStart = 0;   // first byte not yet handed out
    std::size_t FScanned = 0; // bytes known to hold no line feed, from FStart
    std::size_t FLimit;
};
