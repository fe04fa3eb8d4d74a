// Feeds arbitrary bytes to the answer check, the device-side request check and the converter
// datagram decoder: none may read outside the bytes received, whatever a length byte claims.
#include "DeviceFrames.h"
#include "line/EthernetPack.h"
#include "line/LineFrames.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    // The first three bytes choose the request the answer is checked against.
    LineFrames::TRequestInfo request;
    request.Address = data[0] & 0x7F;
    request.Command = data[1];
    request.Mask = data[2];
    request.Length = 6;
    std::span<const std::uint8_t> received(data + 3, size - 3);

    LineFrames::TAnswerCheck check = LineFrames::CheckAnswer(received, request);
    if (check.Result == LineFrames::AC_OK) {
        TStringBytes payload = LineFrames::AnswerPayload(check.Answer);
        (void)LineFrames::AfterAnswer(check.Answer, false, false, 2, 4);
        (void)LineFrames::ParseTypeAnswer(check.Answer);
        (void)payload;
    }
    TSessionKeys keys;
    keys.Set(request.Address, request.Mask);
    (void)DeviceFrames::CheckRequest(received, keys);
    // The same bytes as a converter datagram.
    TEthernet_KT50_Pack pack;
    if (TEthernet_KT50_Pack::Decode(received, pack)) {
        (void)LineFrames::CheckAnswer(pack.Data, request);
    }
    return 0;
}
