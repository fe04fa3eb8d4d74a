// The hub's configuration lists on arbitrary input through the whole receive path: answers
// to the port, line and device list requests and the notifications that change single
// entries. Whatever comes, every listed entry stays reachable by its id.
#include "hub/HubAdapter.h"
#include "hub/HubTransport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    THubAdapter adapter({hstAdapter, hstAuth});
    THubTransport& transport = adapter.Transport();
    transport.SetReceiveLimit(1 << 16);
    THubAdapt& lists = *adapter.Adapter();
    // Requests 1, 2 and 3: the lists; 4: a raw command.
    lists.GetPortList();
    lists.GetBusList();
    lists.GetDevList();
    lists.SendRaw(1, TStringBytes{0x01});
    std::size_t told = 0;
    adapter.FOnDeviceState = [&told](auto&&...) { ++told; };
    adapter.FOnGetRawEvent = [&told](auto&&...) { ++told; };
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Fed twice: a second list answer replaces the first, notifications update in place.
    transport.ReceiveFrame(text);
    transport.ReceiveFrame("\n" + text + "\n");
    for (const auto& device : lists.DevList()) {
        const THubDevType* found = lists.GetDevById(device->Id);
        if (found == nullptr || found->Id != device->Id) {
            __builtin_trap();
        }
    }
    for (const auto& bus : lists.BusList()) {
        const THubBusType* found = lists.GetBusById(bus->Id);
        if (found == nullptr || found->Id != bus->Id) {
            __builtin_trap();
        }
    }
    return 0;
}
