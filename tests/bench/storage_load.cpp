// Loading a large storage document: the whole load (JSON parse plus the tables), the JSON
// parse alone on the same bytes (their ratio is what the loader adds), and the whole file
// path (decipher, inflate, load). Throughput counts bytes of inflated JSON.
#include "descriptions/DescriptionKeys.h"
#include "descriptions/RC5.h"
#include "descriptions/StorageFile.h"
#include "descriptions/StorageStructs.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using nlohmann::ordered_json;

// About 10 MB: 1000 device types with 6 firmware versions of 24 elements each, and 120
// parameter tables of 16 blocks with 4 versions of 6 rows.
const std::string& Document() {
    static const std::string document = [] {
        ordered_json params = ordered_json::array();
        for (int t = 0; t < 120; ++t) {
            ordered_json blocks = ordered_json::array();
            for (int b = 0; b < 16; ++b) {
                ordered_json versions = ordered_json::array();
                for (int v = 0; v < 4; ++v) {
                    ordered_json rows = ordered_json::array();
                    for (int r = 0; r < 6; ++r) {
                        rows.push_back({{"name", "param_" + std::to_string(r)},
                                        {"type", r % 5},
                                        {"default", r < 2},
                                        {"params", {r + 1, 3, 2}}});
                    }
                    versions.push_back({{"version", v * 50}, {"elements", rows}});
                }
                blocks.push_back(
                    {{"id", b}, {"name", "sensor_" + std::to_string(b)}, {"elements", versions}});
            }
            params.push_back({{"id", t + 200}, {"elements", blocks}});
        }
        ordered_json devices = ordered_json::array();
        for (int d = 0; d < 1000; ++d) {
            ordered_json versions = ordered_json::array();
            for (int v = 0; v < 6; ++v) {
                ordered_json elements = ordered_json::array();
                for (int e = 0; e < 24; ++e) {
                    elements.push_back({{"id", e + 1},
                                        {"type", e % 4 == 0 ? 2045 : 3},
                                        {"table", e % 4 == 0 ? 200 + d % 120 : e % 16},
                                        {"level", e % 5},
                                        {"name", "sensor_zone" + std::to_string(e)}});
                }
                versions.push_back({{"version", 100 + 10 * v}, {"elements", elements}});
            }
            devices.push_back({{"id", d}, {"elements", versions}});
        }
        return ordered_json{{"params", params}, {"devices", devices}}.dump();
    }();
    return document;
}

void BM_StorageLoad(benchmark::State& state) {
    const std::string& document = Document();
    for (auto _ : state) {
        TStorage storage;
        if (!storage.LoadFromText(document)) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(storage.Devices().size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

void BM_JsonParseOnly(benchmark::State& state) {
    const std::string& document = Document();
    for (auto _ : state) {
        auto json = nlohmann::json::parse(document);
        benchmark::DoNotOptimize(json.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

void BM_StorageFileLoad(benchmark::State& state) {
    const std::string& document = Document();
    const auto cipher = TRC5W32::FromText(DefaultStorageKeyText, DescriptionCipherRounds);
    const std::vector<std::uint8_t> file = PackStorageFile(document, cipher);
    state.counters["file_bytes"] = static_cast<double>(file.size());
    for (auto _ : state) {
        const auto inflated = UnpackStorageFile(file, cipher);
        TStorage storage;
        if (!inflated || !storage.LoadFromText(*inflated)) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(storage.Devices().size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

} // namespace

BENCHMARK(BM_StorageLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_JsonParseOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StorageFileLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    std::printf("storage document: %.1f MB of JSON, 1000 device types x 6 versions\n",
                static_cast<double>(Document().size()) / 1e6);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
