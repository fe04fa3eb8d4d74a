// The device information window over a velta-sim line: it lists the devices with their
// versions and follows a device that goes away and comes back.

#include "VeltaSim.h"
#include "common/IniFile.h"
#include "common/Registry.h"
#include "core/Device.h"
#include "core/DeviceController.h"
#include "descriptions/StateParser.h"
#include "descriptions/StorageFile.h"
#include "descriptions/StorageStructs.h"
#include "line/MRSS.h"
#include "local/LineSettingsStore.h"
#include "local/LocalDataSource.h"
#include "local/LocalRSSessionLine.h"
#include "support/LocalSourceTest.h"
#include "support/PumpEvents.h"
#include "support/SimScenarios.h"
#include "support/TempFolder.h"
#include "support/TempRegistry.h"
#include "ui/deviceinfo/DeviceInfoTexts.h"
#include "ui/deviceinfo/frmDeviceInfo.h"
#include "ui/layout/WindowState.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

class DeviceInfoWindow : public TLocalSourceTest {
protected:
    void TearDown() override {
        TLocalSourceTest::TearDown();
        sim.reset();
    }

    // A line on COM3 with a device that reports its versions and one that does not. With
    // `answerMs`, the line waits that long for the answer to a poll.
    void StartLine(int answerMs = 0) {
        TSimDevice detailed = SimDevice(1, 4, 205);
        detailed.FSubVersion = 3;
        detailed.FConfigVersion = 312;
        detailed.FConfigMinVersion = 207;
        detailed.FMonitorVersion = 15;
        sim = std::make_unique<TVeltaSim>(
            FastSimLine({detailed, SimDevice(2, 4, 110)}, "device information"));
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
        ASSERT_TRUE(
            TRegistryStore::Default().WriteString(PortRegistryKey(3), "DEVICE", sim->SlavePath()));
        if (answerMs > 0) {
            ASSERT_TRUE(TRegistryStore::Default().WriteInteger(PortRegistryKey(3),
                                                               "TimeoutConstant", answerMs));
        }
        ASSERT_TRUE(local->AddComLine(3, PT_Velta, 9600, false));
        TLocalRSSessionLine* line = local->LineByPort(3);
        // Both found, and the versions of the first read.
        ASSERT_TRUE(PumpUntil(
            [&] {
                auto* first = dynamic_cast<TDevice*>(line->FindElement(1));
                return first != nullptr && line->FindElement(2) != nullptr &&
                       first->StaticInfo().ConfigVersion() >= 0 &&
                       first->StaticInfo().MonitorVersion() >= 0 &&
                       first->StaticInfo().SubVersion() >= 0;
            },
            seconds(60)));
    }

    static QString Cell(const QTreeView& view, int row, int column) {
        return view.model()->data(view.model()->index(row, column)).toString();
    }

    const TTempFolder temp;
    TIniSettings settings{temp.File("zonari.ini")};
    std::unique_ptr<TVeltaSim> sim;
};

TEST_F(DeviceInfoWindow, ListsTheDevicesAndFollowsOneThatGoesAndComesBack) {
    ASSERT_NO_FATAL_FAILURE(StartLine());
    TfrmDeviceInfo window(nullptr, GetController(), settings);
    window.Fill();
    window.show();
    const QTreeView& view = *window.DeviceList();
    const QString point = QLocale().decimalPoint();

    ASSERT_EQ(view.model()->rowCount(), 2);
    EXPECT_EQ(view.model()->columnCount(), DeviceInfoColumnCount);
    EXPECT_EQ(view.model()->headerData(1, Qt::Horizontal).toString(), "Адрес");
    EXPECT_EQ(view.model()->headerData(4, Qt::Horizontal).toString(),
              "Версия конфигурации (текущая)");
    EXPECT_GE(view.header()->height(), TfrmDeviceInfo::HeaderHeight);
    EXPECT_EQ(view.header()->sectionSize(2), 250);

    // The rows come in the order the devices were found: a late first answer may put the
    // second device first.
    const int first = Cell(view, 0, 1) == "[/0/3/1]" ? 0 : 1;
    const int second = 1 - first;
    EXPECT_EQ(Cell(view, first, 0), "");
    EXPECT_EQ(Cell(view, first, 1), "[/0/3/1]");
    EXPECT_EQ(Cell(view, first, 3), "2.05" + point + "3");
    EXPECT_EQ(Cell(view, first, 4), "3" + point + "12");
    EXPECT_EQ(Cell(view, first, 5), "2" + point + "07");
    EXPECT_EQ(Cell(view, first, 6), "0" + point + "15");
    EXPECT_EQ(Cell(view, second, 1), "[/0/3/2]");
    EXPECT_EQ(Cell(view, second, 3), "1.10");
    for (int column : {4, 5, 6}) {
        EXPECT_EQ(Cell(view, second, column), "<НЕТ ЗНАЧЕНИЯ>") << column;
    }
    const auto* device = dynamic_cast<TDevice*>(local->LineByPort(3)->FindElement(1));
    EXPECT_EQ(Cell(view, first, 2).toStdString(), device->NameOnly());

    // At 1280 pixels every column is on screen, and address and name are whole.
    window.resize(1280, 600);
    QCoreApplication::processEvents();
    int total = 0;
    for (int column = 0; column < DeviceInfoColumnCount; ++column) {
        total += view.header()->sectionSize(column);
    }
    EXPECT_LE(total, view.viewport()->width());
    const QFontMetrics metrics(view.font());
    for (int row = 0; row < 2; ++row) {
        for (int column : {1, 2}) {
            EXPECT_LT(metrics.horizontalAdvance(Cell(view, row, column)),
                      view.header()->sectionSize(column))
                << Cell(view, row, column).toStdString();
        }
    }

    // The first device goes away: its row goes; it comes back: its row is appended.
    ASSERT_TRUE(sim->Line().SetDevicePresent(1, false));
    ASSERT_TRUE(PumpUntil([&] { return view.model()->rowCount() == 1; }, seconds(90)));
    EXPECT_EQ(Cell(view, 0, 1), "[/0/3/2]");
    ASSERT_TRUE(sim->Line().SetDevicePresent(1, true));
    ASSERT_TRUE(PumpUntil([&] { return view.model()->rowCount() == 2; }, seconds(90)));
    EXPECT_EQ(Cell(view, 0, 1), "[/0/3/2]");
    EXPECT_EQ(Cell(view, 1, 1), "[/0/3/1]");
}

// The line-quality columns follow the session's counters while the window is open: the
// answers velta-sim spoils for the second device show as its checksum errors.
TEST_F(DeviceInfoWindow, ShowsTheLineQualityOfEachDevice) {
    // A long answer time: on a loaded machine, an answer that comes late would be a miss the
    // simulator did not cause (the default is 30 ms).
    ASSERT_NO_FATAL_FAILURE(StartLine(250));
    TfrmDeviceInfo window(nullptr, GetController(), settings);
    window.Fill();
    window.show();
    const QTreeView& view = *window.DeviceList();
    ASSERT_EQ(view.model()->rowCount(), 2);
    const int polls = DeviceInfoFirstQualityColumn;
    const int misses = polls + 1, crc = polls + 2, mean = polls + 3, max = polls + 4,
              lost = polls + 5;
    EXPECT_EQ(view.model()->headerData(polls, Qt::Horizontal).toString(), "Опросы");
    EXPECT_EQ(view.model()->headerData(crc, Qt::Horizontal).toString(), "Ошибки CRC");

    TSimFaultShares spoil;
    spoil.FCorruptCrc = 0.2;
    sim->Line().ModifyDevice(2, [&](TSimDevice& d) { d.FFaults = spoil; });
    ASSERT_TRUE(
        PumpUntil([&] { return sim->Counters().FCorruptedCrcByAddress[2] >= 5; }, seconds(60)));
    // The line stops; once the last request is over the window shows the final counts.
    local->LineByPort(3)->PortProperty()->Port()->setWork(false);
    auto requests = sim->Counters().FRequests;
    for (auto still = std::chrono::steady_clock::now();
         std::chrono::steady_clock::now() - still < std::chrono::milliseconds(1500);) {
        PumpUntil([] { return false; }, std::chrono::milliseconds(100));
        if (const auto now = sim->Counters().FRequests; now != requests) {
            requests = now;
            still = std::chrono::steady_clock::now();
        }
    }
    const TSimCounters c = sim->Counters();
    ASSERT_TRUE(
        PumpUntil([&] { return Cell(view, 1, crc).toULongLong() == c.FCorruptedCrcByAddress[2]; },
                  seconds(5)))
        << Cell(view, 1, crc).toStdString() << " shown, " << c.FCorruptedCrcByAddress[2]
        << " spoiled";
    EXPECT_EQ(Cell(view, 0, crc), "0");
    EXPECT_GT(Cell(view, 0, polls).toULongLong(), 0u);
    EXPECT_GT(Cell(view, 1, polls).toULongLong(), 0u);
    EXPECT_EQ(Cell(view, 1, lost), "0");
    EXPECT_EQ(Cell(view, 1, misses).toULongLong(), c.FDroppedByAddress[2]);
    // Latencies in milliseconds with one decimal: the mean is not above the largest.
    const QString point = QLocale().decimalPoint();
    const double meanMs = Cell(view, 1, mean).replace(point, ".").toDouble();
    const double maxMs = Cell(view, 1, max).replace(point, ".").toDouble();
    EXPECT_GT(maxMs, 0.0);
    EXPECT_LE(meanMs, maxMs);
}

TEST_F(DeviceInfoWindow, KeepsItsLayoutWhenClosed) {
    {
        TfrmDeviceInfo window(nullptr, GetController(), settings);
        EXPECT_EQ(window.size(), QSize(TfrmDeviceInfo::DesignWidth, TfrmDeviceInfo::DesignHeight));
        window.show();
        window.DeviceList()->header()->resizeSection(2, 320);
        // The empty first column stays between its limits.
        window.DeviceList()->header()->resizeSection(0, 40);
        EXPECT_EQ(window.DeviceList()->header()->sectionSize(0), 10);
    }
    const TIniFile file(settings.SettingsFilePath());
    EXPECT_EQ(file.ReadString(TWindowState::DefaultSection, "frmDeviceInfo.Position", ""), "6");
    EXPECT_EQ(file.ReadString(TWindowState::DefaultSection,
                              "frmDeviceInfo.DeviceList.Column[2].Width", ""),
              "250");
    EXPECT_EQ(
        file.ReadString(TWindowState::LastSection, "frmDeviceInfo.DeviceList.Column[2].Width", ""),
        "320");
    TfrmDeviceInfo again(nullptr, GetController(), settings);
    EXPECT_EQ(again.DeviceList()->header()->sectionSize(2), 320);
}

} // namespace
