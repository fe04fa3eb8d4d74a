#include "hub/HubReceiveBuffer.h"

bool THubReceiveBuffer::Append(std::string_view frame, std::vector<std::string>& messages) {
    // Only the text after the last line feed of this frame waits; it alone is capped.
    const std::size_t lastFeed = frame.rfind('\n');
    const std::size_t waiting =
        lastFeed == std::string_view::npos ? Pending() + frame.size() : frame.size() - lastFeed - 1;
    if (waiting > FLimit) {
        Clear();
        return false;
    }
    FText.append(frame);
    std::size_t pos = FStart + FScanned;
    while (true) {
        const std::size_t feed = FText.find('\n', pos);
        if (feed == std::string::npos) {
            break;
        }
        messages.emplace_back(FText, FStart, feed + 1 - FStart);
        FStart = feed + 1;
        pos = FStart;
    }
    FScanned = FText.size() - FStart;
    // Drop what was handed out once it is the larger part, so each byte moves a bounded
    // number of times.
    if (FStart > 0 && FStart >= FText.size() / 2) {
        FText.erase(0, FStart);
        FStart = 0;
    }
    return true;
}

void THubReceiveBuffer::Clear() {
    FText.clear();
    FStart = 0;
    FScanned = 0;
}
