/*
 * Writes a trend store as CSV text: a byte order mark, a header line with the time title and the
 * row names, then one line per second merged across all rows, with semicolons between fields and
 * CR LF line ends. Each row's samples are read in ring order through that row's own cursor.
 */
#include "ui/trends/TrendCsv.h"

#include "common/CsvText.h"
#include "ui/trends/TrendStore.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <vector>

namespace {

// Division truncates toward zero, so negative times are shifted first to floor them too: 1999
// gives 1, -1 gives -1, and -1001 gives -2.
std::int64_t SecondOf(std::int64_t timeMs) {
    return timeMs >= 0 ? timeMs / 1000 : (timeMs - 999) / 1000;
}

} // namespace

std::string TrendLocalTime(std::int64_t timeMs) {
    const std::time_t seconds = static_cast<std::time_t>(SecondOf(timeMs));
    std::tm local{};
    // localtime_r fills the caller's own std::tm.
    localtime_r(&seconds, &local);
    char buffer[32];
    // The 19-character result fits the 32-byte buffer.
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

std::string TrendCsv(const TTrendStore& store, const std::string& timeHeader,
                     const std::function<std::string(std::int64_t)>& timeText) {
    std::string csv = CsvByteOrderMark;
    std::vector<std::string> fields{timeHeader};
    for (std::size_t row = 0; row < store.RowCount(); ++row) {
        fields.push_back(store.Row(row).Name);
    }
    CsvRecord(csv, fields);
    // Merge the rows' samples by second: each line takes at most one sample of each row.
    std::vector<std::size_t> next(store.RowCount(), 0);
    for (;;) {
        // This finds the earliest second among the rows' next samples. If no row has a sample
        // left, the value stays at the maximum and the loop ends.
        std::int64_t second = std::numeric_limits<std::int64_t>::max();
        for (std::size_t row = 0; row < store.RowCount(); ++row) {
            const TTrendRing& samples = store.Row(row).Samples;
            if (next[row] < samples.Size()) {
                second = std::min(second, SecondOf(samples.At(next[row]).TimeMs));
            }
        }
        if (second == std::numeric_limits<std::int64_t>::max()) {
            break;
        }
        // A line as CsvRecord writes it, without making its fields first: a number needs
        // no quotes.
        csv += CsvField(timeText(second * 1000));
        for (std::size_t row = 0; row < store.RowCount(); ++row) {
            const TTrendRing& samples = store.Row(row).Samples;
            csv += ';';
            if (next[row] < samples.Size()) {
                const TTrendSample sample = samples.At(next[row]);
                // A row whose next sample falls in a later second gets an empty field. Example:
                // row A has samples at 1000 and 1500 ms and row B at 1200 ms. The line for second
                // 1 takes A's 1000 and B's 1200, and A's 1500 goes to a second line, also for
                // second 1.
                if (SecondOf(sample.TimeMs) == second) {
                    csv += CsvNumber(sample.Value);
                    ++next[row];
                }
            }
        }
        csv += "\r\n";
    }
    return csv;
}
