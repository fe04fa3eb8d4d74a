// Feeds arbitrary bytes to the console link receiver (unstuffing, unscrambling with a key,
// both checksums) and to the event and answer readers: nothing may be read outside the
// bytes received, whatever a length byte claims.
#include "line/ConsoleLink.h"
#include "line/ConsoleTable.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    ConsoleLink::TKeys keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i] = static_cast<std::uint8_t>(data[0] + i * 7);
    }
    ConsoleLink::TReceiver rx(&keys);
    std::span<const std::uint8_t> bytes(data + 1, size - 1);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t used = 0;
        const auto state = rx.Feed(bytes.subspan(pos), used);
        pos += used;
        (void)rx.MinMoreBytes();
        if (state == ConsoleLink::TReceiver::RS_DONE) {
            const auto& packet = rx.Packet();
            (void)ConsoleTable::ParseEvent(packet, 45000.5);
            (void)ConsoleTable::AnswerRecord(packet);
            TTpPKU pku;
            const auto body = packet.BodyView();
            const auto after = body.size() > 3 ? body.subspan(3) : body.subspan(body.size());
            bool ok = false;
            (void)ConsoleTable::ApplyTypeAnswer(pku, after, packet.BodySize);
            (void)ConsoleTable::ApplyConnected(pku, after, ok);
            (void)ConsoleTable::ApplyDeviceAnswer(pku, after, packet.BodySize);
            (void)ConsoleTable::Enlargement(body);
            // Whatever was read must survive a round trip.
            const auto wire = ConsoleLink::Encode(packet, keys[packet.Addr]);
            ConsoleLink::TReceiver again(&keys);
            std::size_t n = 0;
            if (wire.Size > 0 && again.Feed(wire.View(), n) != ConsoleLink::TReceiver::RS_DONE) {
                __builtin_trap();
            }
        }
        if (used == 0) {
            break;
        }
    }
    // The pure parser over the raw bytes as they stand.
    ConsoleLink::TPacket packet;
    (void)ConsoleLink::Parse(bytes, packet);
    return 0;
}
