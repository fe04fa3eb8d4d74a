// The hub data source's tree on arbitrary answers: list answers and notifications go
// through the whole receive path, with the traffic log, into the lines and devices of the
// tree. Whatever comes, the tree stays within the lists' bounds.
#include "hub/HubDataSource.h"
#include "hub/HubListBounds.h"
#include "hub/HubTransport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    THubDataSource source(1, nullptr);
    THubAdapter& adapter = source.HubAdapter();
    THubAdapt& lists = *adapter.Adapter();
    // Requests 1, 2 and 3: the lists; 4: a raw command.
    lists.GetPortList();
    lists.GetBusList();
    lists.GetDevList();
    lists.SendRaw(1, TStringBytes{0x01});
    const std::string text(reinterpret_cast<const char*>(data), size);
    THubTransport& transport = adapter.Transport();
    // Fed twice: a second list answer replaces the first, notifications update in place.
    transport.ReceiveFrame(text);
    transport.ReceiveFrame("\n" + text + "\n");
    if (source.Childs().size() > HubMaxLines || lists.BusList().size() > HubMaxLines) {
        __builtin_trap();
    }
    return 0;
}
