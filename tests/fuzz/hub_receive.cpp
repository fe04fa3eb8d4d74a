// The hub's receive path on arbitrary input: framing at line feeds, the cap on text
// without one, JSON parsing and the handling of answers, errors and notifications.
#include "hub/HubTransport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    THubTransport transport;
    transport.SetReceiveLimit(4096);
    // A few requests waiting, of the kinds whose errors go different ways.
    transport.AddQuery(jqtDevInfoGet, 0);
    transport.AddQuery(jqtChageAddr, 0);
    transport.AddQuery(jqtPing, 0);
    transport.AddQuery(jqtLogGetData, 0);
    std::size_t events = 0;
    const auto count = [&events](auto&&...) { ++events; };
    transport.FOnErrorEvent = count;
    transport.FOnTransErrorEvent = count;
    transport.FOnJsonAnswer = count;
    transport.FOnNotificationAnswer = count;
    transport.FOnJsonRPCError = count;
    transport.FOnReadyEvent = count;
    transport.FCheckAnswer = count;
    transport.FCheckEvent = count;
    // The first byte splits the rest into two frames.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = size > 0 ? data[0] % (size + 1) : 0;
    transport.ReceiveFrame(text.substr(0, cut));
    transport.ReceiveFrame(text.substr(cut));
    return transport.CommList().size() <= 4 ? 0 : 1;
}
