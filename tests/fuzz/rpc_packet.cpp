// Feeds arbitrary text to the core server's packet decoding (hex text, answer packets, the
// device report, the subscriber check) and arbitrary item lists to the OnState handling:
// nothing may read outside what arrived, and a rebuilt answer is always a whole line frame.
#include "line/xmlrpc/RpcPacket.h"
#include "line/xmlrpc/RpcState.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void CheckAnswer(const std::vector<std::uint8_t>& packet) {
    const auto answer = RpcPacket::DecodeAnswer(packet);
    if (answer && !answer->Frame.IsEmpty() && answer->Frame[2] != answer->Frame.Size()) {
        __builtin_trap(); // the length byte must tell the frame's own length
    }
    (void)RpcPacket::DeviceVersionReport(packet);
}

// Items from bytes: a tag byte each, then an integer (4 bytes), a text (length byte and
// its bytes) or nothing.
std::vector<TRpcItem> Items(const std::uint8_t* data, std::size_t size) {
    std::vector<TRpcItem> items;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t tag = data[i++] % 3;
        if (tag == 0 && i + 4 <= size) {
            std::int32_t v =
                static_cast<std::int32_t>(data[i] | data[i + 1] << 8 | data[i + 2] << 16 |
                                          static_cast<std::uint32_t>(data[i + 3]) << 24);
            items.emplace_back(static_cast<std::int64_t>(v));
            i += 4;
        } else if (tag == 1 && i < size) {
            const std::size_t wanted = data[i++];
            const std::size_t n = std::min(wanted, size - i);
            items.emplace_back(std::string(reinterpret_cast<const char*>(data + i), n));
            i += n;
        } else {
            items.emplace_back(std::monostate{});
        }
    }
    return items;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::uint8_t> decoded = RpcPacket::FromHex(text);
    if (decoded.size() > size / 2) {
        __builtin_trap();
    }
    CheckAnswer(decoded);
    CheckAnswer(std::vector<std::uint8_t>(data, data + size));
    (void)RpcPacket::ValidClient(text, "Mirto", "127.0.0.1", 4040);

    const std::vector<TRpcItem> items = Items(data, size);
    (void)RpcState::LogLine(items);
    const auto change = RpcState::FromItems(items);
    if (change.has_value() != (items.size() >= 2)) {
        __builtin_trap();
    }
    return 0;
}
