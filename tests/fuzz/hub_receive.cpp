// The hub's receive path on arbitrary input, with its traffic log as the programs run it:
// framing at line feeds, the caps on size and nesting, JSON parsing, the handling of
// answers, errors and notifications, and the masking of the session token while a login
// answer is awaited.
#include "common/LogFile.h"
#include "hub/HubTrafficLog.h"
#include "hub/HubTransport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The log's masking runs in full; its file cannot be written and nobody is told.
    static const TLogWriter writer([] { return std::string("/proc/self/no-such-folder/"); },
                                   [](const std::string&, const std::string&) {});
    THubTrafficLog trafficLog("hub", 443, &writer);
    THubTransport transport;
    transport.FOnGetSplitMsgEvent = [&trafficLog](THubTransport*, const std::string& message) {
        trafficLog.Received(message);
    };
    // A few requests waiting, of the kinds whose errors go different ways, and a login
    // whose answer carries the token.
    transport.AddQuery(jqtDevInfoGet, 0);
    transport.AddQuery(jqtChageAddr, 0);
    transport.AddQuery(jqtPing, 0);
    transport.AddQuery(jqtLogGetData, 0);
    const std::int32_t login =
        transport.AddQuery(jqtAuLogin, 0, nlohmann::ordered_json::array({"admin", "hash"}));
    trafficLog.Sent(R"({"jsonrpc":"2.0","id":)" + std::to_string(login) +
                    R"(,"method":"Auth.Session.login","params":["admin","hash"]})");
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
    return transport.CommList().size() <= 5 ? 0 : 1;
}
