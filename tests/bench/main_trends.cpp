// The trends of the main window: what a full day (86 400 samples a row, one a second) of
// 1 000 rows costs. It prints the memory the samples take (counted and as the process's
// resident size grew), the cost of one sample appended to a ring, the cost of a reading's
// row through the store (value text read, row looked up), the points a chart draws of a
// full row, and the CSV export of a day of 100 rows.
//
// Usage: bench_main_trends [rows = 1000] [seconds = 86400]

#include "support/FakeLoopElement.h"
#include "ui/trends/TrendCsv.h"
#include "ui/trends/TrendPoints.h"
#include "ui/trends/TrendStore.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Resident memory of the process in bytes.
double ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// An element whose rows show a drifting ADC value.
class TDriftingElement : public TFakeLoopElement {
public:
    TDriftingElement(int key, std::size_t rows) : TFakeLoopElement(key, rows) {}
    std::string GetValue(std::size_t row) const override {
        return std::to_string(500 + (FTick + row) % 37) + ",5";
    }
    long FTick = 0;
};

} // namespace

int main(int argc, char** argv) {
    const std::size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
    const std::int64_t seconds = argc > 2 ? std::strtoll(argv[2], nullptr, 10) : 86'400;
    const std::int64_t start = 1'797'000'000'000;

    // A full day of every row, appended second by second as periodic reading does.
    {
        const double before = ResidentBytes();
        std::vector<TTrendRing> rings(rows);
        const auto t0 = TClock::now();
        for (std::int64_t s = 0; s < seconds; ++s) {
            for (std::size_t row = 0; row < rows; ++row) {
                rings[row].Append(start + s * 1000, static_cast<float>(row + s % 100));
            }
        }
        const double elapsed = Seconds(TClock::now() - t0);
        std::size_t counted = 0, samples = 0;
        for (const TTrendRing& ring : rings) {
            counted += ring.MemoryBytes();
            samples += ring.Size();
        }
        const double grown = ResidentBytes() - before;
        std::printf("rings: %zu rows x %lld s = %zu samples\n", rows,
                    static_cast<long long>(seconds), samples);
        std::printf("  memory: %.1f MiB counted (%.2f bytes/sample), resident grew %.1f MiB\n",
                    counted / 1048576.0, static_cast<double>(counted) / samples, grown / 1048576.0);
        std::printf("  append: %.1f ns/sample (%.3f s for the day)\n", elapsed * 1e9 / samples,
                    elapsed);
        // One more day on the full rings: the oldest replaced, nothing grows.
        const auto t1 = TClock::now();
        for (std::int64_t s = seconds; s < 2 * seconds; ++s) {
            for (std::size_t row = 0; row < rows; ++row) {
                rings[row].Append(start + s * 1000, 1.0f);
            }
        }
        const double full = Seconds(TClock::now() - t1);
        std::size_t after = 0;
        for (const TTrendRing& ring : rings) {
            after += ring.MemoryBytes();
        }
        std::printf("  append when full: %.1f ns/sample, memory %s\n", full * 1e9 / samples,
                    after == counted ? "unchanged" : "CHANGED");

        const auto t2 = TClock::now();
        const std::vector<TTrendSample> points = TrendPoints(rings.front(), 2000);
        std::printf("  chart points of one full row: %zu in %.2f ms\n", points.size(),
                    Seconds(TClock::now() - t2) * 1e3);
    }

    // Through the store as the window records a reading: ten rows an element.
    {
        const std::size_t elementCount = (rows + 9) / 10;
        std::vector<std::unique_ptr<TDriftingElement>> elements;
        for (std::size_t e = 0; e < elementCount; ++e) {
            elements.push_back(std::make_unique<TDriftingElement>(static_cast<int>(e), 10));
        }
        TTrendStore store;
        const std::int64_t cycles = 600;
        const auto t0 = TClock::now();
        for (std::int64_t s = 0; s < cycles; ++s) {
            for (auto& element : elements) {
                element->FTick = s;
                store.Record(*element, start + s * 1000);
            }
        }
        const double elapsed = Seconds(TClock::now() - t0);
        const double samples = static_cast<double>(cycles) * elementCount * 10;
        std::printf("store: %zu rows, %lld readings each: %.0f ns/row recorded, %.2f ms a cycle "
                    "of every row\n",
                    store.RowCount(), static_cast<long long>(cycles), elapsed * 1e9 / samples,
                    elapsed * 1e3 / cycles);
    }

    // The CSV of a full day of 100 rows.
    {
        TTrendStore store;
        const std::size_t csvRows = std::min<std::size_t>(rows, 100);
        for (std::int64_t s = 0; s < seconds; ++s) {
            for (std::size_t row = 0; row < csvRows; ++row) {
                store.Append("r" + std::to_string(row), "row " + std::to_string(row),
                             start + s * 1000, "12.5");
            }
        }
        const auto t0 = TClock::now();
        const std::string csv = TrendCsv(store, "time");
        std::printf("csv: %zu rows x %lld s: %.1f MiB in %.2f s\n", csvRows,
                    static_cast<long long>(seconds), csv.size() / 1048576.0,
                    Seconds(TClock::now() - t0));
    }
    return 0;
}
