#pragma once
// The rows of the line monitor window: the frames taken from the monitor, read once into
// their cells and kept up to a bound (the oldest go first). A pause keeps new frames out of
// the rows and only counts them; a filter by address narrows the rows shown without losing
// the others. Toolkit-free, so that it is tested without a display.

#include "line/LineMonitorFrame.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

// The words of the cells that depend on the language.
struct TMonitorWords {
    std::string Scrambled = "scrambled";
    std::string Short = "short";
    std::string CrcOk = "ok";
    std::string CrcBad = "bad";
};

enum EMonitorColumn {
    MC_Time,
    MC_Dir,
    MC_Address,
    MC_Command,
    MC_Data,
    MC_Crc,
    MC_Latency,
    MC_Count
};

struct TMonitorRow {
    int Address = 0;
    bool CrcOk = false;
    std::string Cells[MC_Count];
};

class TMonitorRows {
public:
    static constexpr std::size_t DefaultLimit = 10'000;

    explicit TMonitorRows(std::size_t limit = DefaultLimit) : FLimit(limit > 0 ? limit : 1) {}

    void SetWords(TMonitorWords words) { FWords = std::move(words); }

    // What one batch did to the rows shown: `Removed` from the top, then `Added` at the end.
    struct TChange {
        std::size_t Removed = 0;
        std::size_t Added = 0;
    };
    TChange Append(const std::vector<TMonitorFrame>& frames);

    void SetPaused(bool paused) { FPaused = paused; }
    bool Paused() const { return FPaused; }
    // Shows the rows of one address only; nothing: every row.
    void SetFilter(std::optional<int> address);
    std::optional<int> Filter() const { return FFilter; }
    void Clear();

    // Rows shown (after the filter), oldest first.
    std::size_t Count() const { return FShown.size(); }
    const TMonitorRow& Row(std::size_t shown) const { return FRows[FShown[shown] - FFirst]; }
    // Rows kept, whatever the filter.
    std::size_t Kept() const { return FRows.size(); }
    std::size_t Limit() const { return FLimit; }

    // Every frame appended, the paused ones included.
    std::uint64_t Seen() const { return FSeen; }
    // Frames that arrived during a pause (counted, not kept).
    std::uint64_t SkippedWhilePaused() const { return FSkipped; }

    // The rows shown at these positions, in the order of the rows, as tab-separated text
    // with CR LF line ends (as the main window copies its table).
    std::string CopyText(std::vector<std::size_t> shown) const;

    // The cells of one frame.
    static TMonitorRow RowOf(const TMonitorFrame& frame, const TMonitorWords& words);
    // The widest cell each column is to show whole: the time with its microseconds, the
    // longest command or answer name with its code, the longest latency, and so on.
    static TMonitorRow WidestCells(const TMonitorWords& words);

private:
    bool Passes(const TMonitorRow& row) const { return !FFilter || row.Address == *FFilter; }

    std::size_t FLimit;
    TMonitorWords FWords;
    bool FPaused = false;
    std::optional<int> FFilter;
    std::deque<TMonitorRow> FRows;
    std::uint64_t FFirst = 0;         // the sequence number of FRows.front()
    std::deque<std::uint64_t> FShown; // sequence numbers of the rows shown
    std::uint64_t FSeen = 0;
    std::uint64_t FSkipped = 0;
};
