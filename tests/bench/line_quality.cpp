// Cost of the line-quality counters: one request recorded by the worker, and one snapshot
// taken by a reader (the device information window takes one per second).
//
//   build/tests/bench/bench_line_quality

#include "line/LineQuality.h"

#include <benchmark/benchmark.h>

namespace {

void RecordRequest(benchmark::State& state) {
    TLineQuality quality;
    const auto sent = TLineQuality::TClock::now();
    const auto done = sent + std::chrono::microseconds(1500);
    std::uint8_t address = 1;
    for (auto _ : state) {
        quality.Request(address, LC_POLL, sent, done, QO_ANSWERED);
        address = static_cast<std::uint8_t>(address % 127 + 1);
    }
}
BENCHMARK(RecordRequest);

// Recording with the clock read that ends each request, as the session does.
void RecordRequestEndingNow(benchmark::State& state) {
    TLineQuality quality;
    const auto sent = TLineQuality::TClock::now();
    for (auto _ : state) {
        quality.Request(5, LC_POLL, sent, QO_ANSWERED);
    }
}
BENCHMARK(RecordRequestEndingNow);

void TakeSnapshot(benchmark::State& state) {
    TLineQuality quality;
    const auto sent = TLineQuality::TClock::now();
    for (int a = 1; a < 128; ++a) {
        quality.Request(static_cast<std::uint8_t>(a), LC_POLL, sent, QO_ANSWERED);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(quality.Snapshot());
    }
}
BENCHMARK(TakeSnapshot);

} // namespace

BENCHMARK_MAIN();
