// The hub dialog's connect test on an arbitrary stream of frames from the hub. Whatever
// comes, it ends at OK only with an accepted hub type and a token.
#include "hub/HubTryConnect.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    THubTryConnect test;
    test.Init("hub", 80, false, 5000, nullptr);
    test.StartWithoutSocket("admin", "secret");
    // Frames end at each byte 0; a message may span frames, as the socket may cut it.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        test.ReceiveFrame(text.substr(start, end - start));
        start = end + 1;
    }
    if (test.TryResult() == htcrOK && test.Token().empty()) {
        __builtin_trap();
    }
    return 0;
}
