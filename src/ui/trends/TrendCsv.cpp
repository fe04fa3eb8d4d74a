#include "ui/trends/TrendCsv.h"

#include "ui/trends/TrendStore.h"

#include <charconv>
#include <ctime>
#include <limits>
#include <vector>

namespace {

std::string Quoted(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string result = "\"";
    for (char c : text) {
        result += c;
        if (c == '"') {
            result += '"';
        }
    }
    return result + "\"";
}

std::string NumberText(float value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

std::int64_t SecondOf(std::int64_t timeMs) {
    return timeMs >= 0 ? timeMs / 1000 : (timeMs - 999) / 1000;
}

} // namespace

std::string TrendLocalTime(std::int64_t timeMs) {
    const std::time_t seconds = static_cast<std::time_t>(SecondOf(timeMs));
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

std::string TrendCsv(const TTrendStore& store, const std::string& timeHeader,
                     const std::function<std::string(std::int64_t)>& timeText) {
    std::string csv = "\xEF\xBB\xBF" + Quoted(timeHeader);
    for (std::size_t row = 0; row < store.RowCount(); ++row) {
        csv += "," + Quoted(store.Row(row).Name);
    }
    csv += "\r\n";
    // Merge the rows' samples by second: each line takes at most one sample of each row.
    std::vector<std::size_t> next(store.RowCount(), 0);
    for (;;) {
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
        csv += timeText(second * 1000);
        for (std::size_t row = 0; row < store.RowCount(); ++row) {
            const TTrendRing& samples = store.Row(row).Samples;
            csv += ',';
            if (next[row] < samples.Size()) {
                const TTrendSample sample = samples.At(next[row]);
                if (SecondOf(sample.TimeMs) == second) {
                    csv += NumberText(sample.Value);
                    ++next[row];
                }
            }
        }
        csv += "\r\n";
    }
    return csv;
}
