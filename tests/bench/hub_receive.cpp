// The hub's receive path on large list answers: one device list of N devices arriving in
// one frame or cut into frames of a given size. Bytes per second staying flat as the list
// and the number of frames grow shows the framing and parsing do no quadratic work.
#include "hub/HubTransport.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <string>

namespace {

std::string DeviceListAnswer(int devices) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < devices; ++i) {
        list.push_back({{"deviceId", 1000 + i},
                        {"lineId", i / 100},
                        {"rsAddress", 1 + i % 100},
                        {"type", 25},
                        {"version", 110},
                        {"name", "Прибор " + std::to_string(i)},
                        {"state", "ready"}});
    }
    return nlohmann::ordered_json({{"jsonrpc", "2.0"}, {"id", 1}, {"result", list}}).dump() + "\n";
}

void ReceiveList(benchmark::State& state) {
    const std::string answer = DeviceListAnswer(static_cast<int>(state.range(0)));
    const auto frameSize = static_cast<std::size_t>(state.range(1));
    std::size_t results = 0;
    for (auto _ : state) {
        THubTransport transport;
        transport.AddQuery(jqtDevList, 0);
        transport.FCheckAnswer = [&results](TjqType, std::int32_t, const THubCommType*,
                                            const nlohmann::json& result) {
            results += result.size();
        };
        for (std::size_t pos = 0; pos < answer.size(); pos += frameSize) {
            transport.ReceiveFrame(answer.substr(pos, frameSize));
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
    state.counters["devices"] =
        static_cast<double>(results) / static_cast<double>(state.iterations());
    state.counters["frames"] = static_cast<double>((answer.size() + frameSize - 1) / frameSize);
}

} // namespace

// devices x frame size (bytes); 1 << 30 is one frame.
BENCHMARK(ReceiveList)
    ->Args({1000, 1 << 30})
    ->Args({1000, 4096})
    ->Args({1000, 64})
    ->Args({4000, 1 << 30})
    ->Args({4000, 4096})
    ->Args({4000, 64})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
