// The rows of the line monitor window without a display: the cells of a frame, the bound
// on kept rows, the pause, the filter by address and the copied text; the table model's
// tool tips of the text columns, which their widths may cut.

#include "ui/monitor/MonitorRows.h"

#include "line/CommandNames.h"
#include "line/LineMonitorText.h"
#include "ui/monitor/MonitorTableModel.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

TMonitorFrame Frame(const Bytes& wire, EFrameDir dir = FD_TX, std::int64_t latencyUs = -1) {
    TMonitorFrame f;
    std::copy(wire.begin(), wire.end(), f.Bytes.begin());
    f.Size = static_cast<std::uint16_t>(wire.size());
    f.Dir = dir;
    f.LatencyUs = latencyUs;
    f.WallUs = 1'700'000'000'004'211;
    return f;
}

// A poll of `address` (its checksum is not the point here).
TMonitorFrame Poll(std::uint8_t address) {
    return Frame({address, 0x06, 0x00, 0x01, 0x00, 0x01, 0x00});
}

std::vector<int> AddressesShown(const TMonitorRows& rows) {
    std::vector<int> addresses;
    for (std::size_t i = 0; i < rows.Count(); ++i) {
        addresses.push_back(rows.Row(i).Address);
    }
    return addresses;
}

TEST(MonitorRows, CellsOfARequestAndAnAnswer) {
    const TMonitorRow tx =
        TMonitorRows::RowOf(Frame({0x05, 0x06, 0x00, 0x0D, 0x00, 0x00, 0x67}), TMonitorWords{});
    EXPECT_EQ(tx.Cells[MC_Time], LocalIsoTime(1'700'000'000'004'211).substr(11));
    EXPECT_EQ(tx.Cells[MC_Time].substr(8), ".004211");
    EXPECT_EQ(tx.Cells[MC_Dir], "tx");
    EXPECT_EQ(tx.Cells[MC_Address], "5");
    EXPECT_EQ(tx.Cells[MC_Command], "13 type query");
    EXPECT_EQ(tx.Cells[MC_Data], "00 00");
    EXPECT_EQ(tx.Cells[MC_Crc], "ok");
    EXPECT_EQ(tx.Cells[MC_Latency], "");

    TMonitorWords words;
    words.CrcBad = "ошибка";
    const TMonitorRow rx =
        TMonitorRows::RowOf(Frame({0x05, 0x06, 0x00, 0x19, 0x78, 0x01, 0x73}, FD_RX, 4210), words);
    EXPECT_EQ(rx.Cells[MC_Dir], "rx");
    EXPECT_EQ(rx.Cells[MC_Command], "0 type and version");
    EXPECT_EQ(rx.Cells[MC_Data], "19 78 01");
    EXPECT_EQ(rx.Cells[MC_Crc], "ошибка");
    EXPECT_FALSE(rx.CrcOk);
    EXPECT_EQ(rx.Cells[MC_Latency], "4210");

    words.Short = "short!";
    EXPECT_EQ(TMonitorRows::RowOf(Frame({0x05, 0x06}), words).Cells[MC_Command], "short!");
}

TEST(MonitorRows, KeepsTheNewestRowsUpToTheLimit) {
    TMonitorRows rows(5);
    std::vector<TMonitorFrame> batch;
    for (std::uint8_t a = 1; a <= 3; ++a) {
        batch.push_back(Poll(a));
    }
    TMonitorRows::TChange change = rows.Append(batch);
    EXPECT_EQ(change.Removed, 0u);
    EXPECT_EQ(change.Added, 3u);
    batch.clear();
    for (std::uint8_t a = 4; a <= 8; ++a) {
        batch.push_back(Poll(a));
    }
    change = rows.Append(batch);
    // 3 + 5 rows, 5 kept: rows 1..3 leave the top, all five new ones stay.
    EXPECT_EQ(change.Removed, 3u);
    EXPECT_EQ(change.Added, 5u);
    EXPECT_EQ(AddressesShown(rows), (std::vector<int>{4, 5, 6, 7, 8}));
    batch.clear();
    for (std::uint8_t a = 10; a <= 17; ++a) {
        batch.push_back(Poll(a));
    }
    // A batch longer than the limit: its own first rows were never shown.
    change = rows.Append(batch);
    EXPECT_EQ(change.Removed, 5u);
    EXPECT_EQ(change.Added, 5u);
    EXPECT_EQ(AddressesShown(rows), (std::vector<int>{13, 14, 15, 16, 17}));
    EXPECT_EQ(rows.Kept(), 5u);
    EXPECT_EQ(rows.Seen(), 16u);
    EXPECT_EQ(TMonitorRows().Limit(), 10'000u);
}

TEST(MonitorRows, FilterShowsOneAddressAndKeepsTheOthers) {
    TMonitorRows rows(6);
    rows.Append({Poll(1), Poll(2), Poll(1), Poll(3)});
    rows.SetFilter(1);
    EXPECT_EQ(AddressesShown(rows), (std::vector<int>{1, 1}));
    // Under the filter, new rows of other addresses are kept but not shown; at the limit
    // the oldest kept row goes whether shown or not.
    TMonitorRows::TChange change = rows.Append({Poll(2), Poll(1), Poll(4)});
    EXPECT_EQ(change.Added, 1u);
    EXPECT_EQ(change.Removed, 1u); // the first row (address 1) left
    EXPECT_EQ(AddressesShown(rows), (std::vector<int>{1, 1}));
    EXPECT_EQ(rows.Kept(), 6u);
    rows.SetFilter(std::nullopt);
    EXPECT_EQ(AddressesShown(rows), (std::vector<int>{2, 1, 3, 2, 1, 4}));
    rows.SetFilter(9);
    EXPECT_EQ(rows.Count(), 0u);
}

TEST(MonitorRows, PauseCountsFramesWithoutKeepingThem) {
    TMonitorRows rows;
    rows.Append({Poll(1), Poll(2)});
    rows.SetPaused(true);
    const TMonitorRows::TChange change = rows.Append({Poll(3), Poll(4), Poll(5)});
    EXPECT_EQ(change.Added, 0u);
    EXPECT_EQ(AddressesShown(rows), (std::vector<int>{1, 2}));
    EXPECT_EQ(rows.Seen(), 5u);
    EXPECT_EQ(rows.SkippedWhilePaused(), 3u);
    rows.SetPaused(false);
    rows.Append({Poll(6)});
    EXPECT_EQ(AddressesShown(rows), (std::vector<int>{1, 2, 6}));
}

TEST(MonitorRows, CopyGivesTheSelectedRowsInOrderTabSeparatedWithCrLf) {
    TMonitorRows rows;
    rows.Append({Frame({0x05, 0x06, 0x00, 0x0D, 0x00, 0x00, 0x67}), Poll(2),
                 Frame({0x05, 0x06, 0x00, 0x19, 0x78, 0x00, 0x73}, FD_RX, 812)});
    const std::string time = LocalIsoTime(1'700'000'000'004'211).substr(11);
    // Selected bottom-up, twice, and past the end: copied once each, top-down.
    EXPECT_EQ(rows.CopyText({2, 0, 2, 7}),
              time + "\ttx\t5\t13 type query\t00 00\tok\t\r\n" + time +
                  "\trx\t5\t0 type and version\t19 78 00\tok\t812\r\n");
    // Under a filter the positions are those of the rows shown.
    rows.SetFilter(2);
    const std::string copied = rows.CopyText({0});
    EXPECT_EQ(copied.substr(time.size()), "\ttx\t2\t1 poll\t00 01\tbad\t\r\n");
    EXPECT_EQ(rows.CopyText({}), "");
}

TEST(MonitorTableModel, TextColumnsShowWholeInTheirToolTips) {
    TMonitorRows rows;
    TMonitorTableModel model(rows);
    Bytes wire{0x05, 0x06, 0x00, 0x19};
    for (int i = 0; i < 40; ++i) {
        wire.push_back(static_cast<std::uint8_t>(i));
    }
    rows.Append({Frame(wire, FD_RX, 1200)});
    model.Refill();
    ASSERT_EQ(model.rowCount(), 1);
    const QString data = model.index(0, MC_Data).data().toString();
    EXPECT_GT(data.size(), 100);
    for (int column : {MC_Time, MC_Command, MC_Data}) {
        EXPECT_EQ(model.index(0, column).data(Qt::ToolTipRole).toString(),
                  model.index(0, column).data().toString())
            << column;
    }
    EXPECT_FALSE(model.index(0, MC_Address).data(Qt::ToolTipRole).isValid());
}

// The widths of the columns are taken from these cells: each is at least as long as any
// real row's cell of its column.
TEST(MonitorRows, WidestCellsAreAtLeastAsLongAsRealOnes) {
    TMonitorWords words;
    words.Scrambled = "scrambled frame";
    words.Short = "short";
    words.CrcOk = "ok";
    words.CrcBad = "bad CRC";
    const TMonitorRow widest = TMonitorRows::WidestCells(words);
    const TMonitorRow poll = TMonitorRows::RowOf(
        Frame({7, 0x06, 0x00, 0x01, 0x00, 0x01, 0x00}, FD_RX, 1'234'567), words);
    for (int column = 0; column < MC_Count; ++column) {
        EXPECT_GE(widest.Cells[column].size(), poll.Cells[column].size()) << column;
    }
    // The time keeps its microseconds.
    EXPECT_EQ(widest.Cells[MC_Time].substr(8, 7), ".888888");
    EXPECT_EQ(poll.Cells[MC_Time].substr(8, 7), ".004211");
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        for (const std::string_view name :
             {CommandTable::CommandName(byte), CommandTable::AnswerName(byte)}) {
            EXPECT_GE(widest.Cells[MC_Command].size(), 4 + name.size()) << name;
        }
    }
    EXPECT_EQ(widest.Cells[MC_Crc], "bad CRC");
}

} // namespace
