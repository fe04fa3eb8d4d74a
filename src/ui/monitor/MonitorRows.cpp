/*
 * Turns monitor frames into table rows and keeps them in a bounded deque. Each row gets a sequence
 * number, so the filter's list of shown rows stays valid when old rows leave the front. Append
 * decodes each frame once into cells with the current words, drops the oldest row when the limit
 * is reached, and reports the change as rows removed from the top and rows added at the end.
 * SetFilter rebuilds the shown list from the kept rows, Clear empties both lists, and CopyText
 * reads rows through their shown positions.
 */
#include "ui/monitor/MonitorRows.h"

#include "line/CommandNames.h"
#include "line/LineMonitorText.h"
#include "ui/main/TableLook.h"

#include <algorithm>
#include <cstdio>

TMonitorRow TMonitorRows::WidestCells(const TMonitorWords& words) {
    TMonitorRow row;
    // The time of a frame at noon, in the same form as every row's.
    const std::string iso = LocalIsoTime(std::int64_t{43'200} * 1'000'000 + 888'888);
    const std::size_t t = iso.find('T');
    row.Cells[MC_Time] = t == std::string::npos ? iso : iso.substr(t + 1);
    row.Cells[MC_Dir] = "tx";
    row.Cells[MC_Address] = "255";
    std::string_view longest;
    // This finds the longest name across both commands and answers. On a tie, the first name found
    // stays.
    for (const auto names : {CommandTable::CommandNames(), CommandTable::AnswerNames()}) {
        for (const TCodeName& name : names) {
            longest = name.Name.size() > longest.size() ? name.Name : longest;
        }
    }
    row.Cells[MC_Command] = "255 " + std::string(longest);
    for (const std::string* word : {&words.Scrambled, &words.Short}) {
        // The scrambled or short word replaces the command cell only when it is longer. On equal
        // length, std::max keeps the first.
        row.Cells[MC_Command] =
            std::max(row.Cells[MC_Command], *word, [](const std::string& a, const std::string& b) {
                return a.size() < b.size();
            });
    }
    row.Cells[MC_Data] = "00 00 00 00";
    row.Cells[MC_Crc] = words.CrcOk.size() > words.CrcBad.size() ? words.CrcOk : words.CrcBad;
    // Seven digits leave room for latencies up to 9'999'999 microseconds.
    row.Cells[MC_Latency] = "9999999";
    return row;
}

TMonitorRow TMonitorRows::RowOf(const TMonitorFrame& frame, const TMonitorWords& words) {
    const TDecodedFrame d = DecodeFrame(frame.View(), frame.Dir, frame.Mask);
    TMonitorRow row;
    row.Address = d.Address;
    row.CrcOk = d.CrcOk;
    // The time of day to the microsecond; the date is the same for almost every row.
    const std::string iso = LocalIsoTime(frame.WallUs);
    const std::size_t t = iso.find('T');
    // When there is no 'T', the whole text is kept.
    row.Cells[MC_Time] = t == std::string::npos ? iso : iso.substr(t + 1);
    row.Cells[MC_Dir] = frame.Dir == FD_TX ? "tx" : "rx";
    row.Cells[MC_Address] = std::to_string(d.Address);
    // A scrambled frame gets its word before its code is looked at. A negative code gets the short
    // word.
    if (d.Scrambled) {
        row.Cells[MC_Command] = words.Scrambled;
    } else if (d.Code < 0) {
        row.Cells[MC_Command] = words.Short;
    } else {
        row.Cells[MC_Command] = std::to_string(d.Code);
        if (!d.Name.empty()) {
            row.Cells[MC_Command] += " " + std::string(d.Name);
        }
    }
    std::string data;
    char hex[4];
    for (std::uint8_t b : d.Data) {
        // The hex buffer holds " %02X" with its terminator, 4 bytes. For example, bytes 1, 2 and
        // 171 become "01 02 AB".
        std::snprintf(hex, sizeof hex, data.empty() ? "%02X" : " %02X", b);
        data += hex;
    }
    row.Cells[MC_Data] = std::move(data);
    row.Cells[MC_Crc] = d.CrcOk ? words.CrcOk : words.CrcBad;
    // Latency is shown only for received frames, and only when it is not negative.
    if (frame.Dir == FD_RX && frame.LatencyUs >= 0) {
        row.Cells[MC_Latency] = std::to_string(frame.LatencyUs);
    }
    return row;
}

TMonitorRows::TChange TMonitorRows::Append(const std::vector<TMonitorFrame>& frames) {
    TChange change;
    for (const TMonitorFrame& frame : frames) {
        ++FSeen;
        // A paused frame counts in FSeen and FSkipped but makes no row.
        if (FPaused) {
            ++FSkipped;
            continue;
        }
        if (FRows.size() == FLimit) {
            // The evicted row was shown only if its number heads FShown. If fewer shown rows
            // remain than Added, the evicted row came from this batch. Example: limit 2, no rows,
            // a batch of three passing frames. The third frame evicts the first, Added goes from 2
            // to 1 and back to 2, and Removed stays 0.
            if (!FShown.empty() && FShown.front() == FFirst) {
                FShown.pop_front();
                // A row added in this batch and dropped again was never shown.
                if (change.Added > FShown.size()) {
                    --change.Added;
                } else {
                    ++change.Removed;
                }
            }
            FRows.pop_front();
            ++FFirst;
        }
        FRows.push_back(RowOf(frame, FWords));
        if (Passes(FRows.back())) {
            // FFirst + size - 1 is the sequence number of the row just pushed.
            FShown.push_back(FFirst + FRows.size() - 1);
            ++change.Added;
        }
    }
    return change;
}

void TMonitorRows::SetFilter(std::optional<int> address) {
    FFilter = address;
    // Rows the filter rejects stay kept and come back when the filter changes, because the list is
    // rebuilt from every kept row.
    FShown.clear();
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        if (Passes(FRows[i])) {
            FShown.push_back(FFirst + i);
        }
    }
}

void TMonitorRows::Clear() {
    // FFirst moves past the cleared rows, so sequence numbers are never reused.
    FFirst += FRows.size();
    FRows.clear();
    FShown.clear();
}

std::string TMonitorRows::CopyText(std::vector<std::size_t> shown) const {
    // Sorting and removing duplicates puts each row out once, oldest first.
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    std::vector<TCopiedRow> copied;
    for (std::size_t i : shown) {
        // Positions past the rows shown are skipped.
        if (i >= Count()) {
            continue;
        }
        TCopiedRow row;
        const TMonitorRow& r = Row(i);
        row.Cells.assign(std::begin(r.Cells), std::end(r.Cells));
        copied.push_back(std::move(row));
    }
    // The global CopyText joins the cells into text.
    return ::CopyText(copied);
}
