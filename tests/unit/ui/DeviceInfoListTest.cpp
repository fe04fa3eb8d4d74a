/*
 * Exercises TDeviceInfoList, the row list of the device information window. Fill walks the
 * controller's sources, their lines and the devices under consoles, and builds one row of address,
 * name and version texts per device. Later, Found and Lost reports from a source append or remove
 * rows, and each change is announced to an observer as a before/after pair. RefreshQuality takes
 * one statistics snapshot per line from sources that implement ILineQualitySource and returns
 * whether any text changed. TDeviceSource builds the device tree by hand and sends the reports,
 * TRecorder captures the notifications, and the fixture gives each test source 0 with its COM3
 * line.
 */
#include "ui/deviceinfo/DeviceInfoList.h"

#include "core/Device.h"
#include "core/DeviceController.h"
#include "core/LineQualitySource.h"
#include "support/RecordingSource.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// A data source whose devices the test puts on its lines and reports found or lost.
class TDeviceSource : public TRecordingSource {
public:
    using TRecordingSource::TRecordingSource;

    // Returns the line with this port id, adding a COM line at 9600 first if there is none.
    // Repeated calls for one port therefore share a line, and lines keep the order in which they
    // were first asked for.
    ITreeInterface* Line(std::uint32_t port) {
        if (ITreeInterface* line = FindElement(port)) {
            return line;
        }
        AddCom(port, 9600, PT_Velta, true);
        return FindElement(port);
    }
    // A device at `address` under `parent` (a line, or a console of type 0).
    TDevice* Put(ITreeInterface* parent, std::uint32_t address, std::int32_t type,
                 const std::string& version) {
        // FNextHandle gives each device a distinct handle starting at 100. FAdapterID is the
        // source's id unless ReportAs changed it, and the device name is "type " followed by the
        // type number.
        auto device = std::make_unique<TDevice>(address, parent, FNextHandle++, FAdapterID, type,
                                                "type " + std::to_string(type), version);
        TDevice* added = device.get();
        // A console device takes children through AddChildDevice, which reports success; a line
        // takes them through AddChild.
        if (parent->level() == TEL_Device) {
            EXPECT_TRUE(static_cast<TDevice*>(parent)->AddChildDevice(device));
        } else {
            parent->AddChild(std::move(device));
        }
        // A newly put device is marked present, so Fill lists it.
        added->SetisLost(false);
        return added;
    }
    // Reports the device by tree id, type, version and path, the way a source reports a discovery.
    // The device must already be in the tree.
    void Found(TDevice* device) {
        DoFindNewDevice(static_cast<std::int32_t>(device->TreeID()), device->DeviceType(),
                        device->DeviceVersion(), device->GetPath());
    }
    // The lost flag is set before the report, so a listener sees the tree in its lost state.
    void Lost(TDevice* device) {
        device->SetisLost(true);
        DoLostDevice(static_cast<std::int32_t>(device->TreeID()), device->DeviceType(),
                     device->DeviceVersion(), device->GetPath());
    }

    // Changes the adapter id carried by later devices and by every report from this source, to
    // imitate reports under an id the controller does not know.
    void ReportAs(std::int32_t adapterID) { FAdapterID = adapterID; }

    std::int32_t FNextHandle = 100;
};

// Records the row changes as the view would see them.
class TRecorder : public IDeviceInfoObserver {
public:
    // Each callback adds a token ("+row", "+done", "-row", "-done", "clear", "clear done") so a
    // test can compare the whole sequence.
    void RowAboutToBeAppended(std::size_t row) override { Log("+" + std::to_string(row)); }
    void RowAppended() override { Log("+done"); }
    void RowAboutToBeRemoved(std::size_t row) override { Log("-" + std::to_string(row)); }
    void RowRemoved() override { Log("-done"); }
    void AboutToBeCleared() override { Log("clear"); }
    void Cleared() override { Log("clear done"); }

    void Log(const std::string& text) { FLog.push_back(text); }
    std::vector<std::string> FLog;
};

class DeviceInfoListTest : public ::testing::Test {
protected:
    void SetUp() override {
        local = Add(0);
        com3 = local->Line(3);
    }
    // The controller takes ownership of the source; the raw pointer is kept first so the test can
    // reach it.
    TDeviceSource* Add(std::uint32_t id) {
        auto source = std::make_unique<TDeviceSource>(id);
        TDeviceSource* added = source.get();
        EXPECT_TRUE(FController.AddAdapter(source));
        return added;
    }
    static std::vector<std::string> Addresses(const TDeviceInfoList& list) {
        std::vector<std::string> result;
        for (const TDeviceListData& row : list.Rows()) {
            result.push_back(row.Address);
        }
        return result;
    }

    TDeviceController FController;
    TDeviceSource* local = nullptr;
    ITreeInterface* com3 = nullptr;
};

TEST_F(DeviceInfoListTest, VersionTextsOfNumbers) {
    struct Case {
        std::int32_t version;
        const char* separator;
        const char* text;
    };
    // VersionText reads the number as hundredths with two decimals and the given separator: 312
    // gives "3.12", 5 gives "0.05", 12345 gives "123.45". Any negative number gives the
    // placeholder text.
    for (const Case& c : {Case{312, ".", "3.12"}, Case{312, ",", "3,12"}, Case{5, ".", "0.05"},
                          Case{0, ".", "0.00"}, Case{110, ".", "1.10"}, Case{12345, ".", "123.45"},
                          Case{-1, ".", "<НЕТ ЗНАЧЕНИЯ>"}, Case{-300, ",", "<НЕТ ЗНАЧЕНИЯ>"}}) {
        EXPECT_EQ(TDeviceInfoList::VersionText(c.version, c.separator), c.text) << c.version;
    }
    // DevVersionText appends the sub-version after the separator. -1 means none, but 0 is still
    // shown ("2.05,0").
    EXPECT_EQ(TDeviceInfoList::DevVersionText("2.05", -1, "."), "2.05");
    EXPECT_EQ(TDeviceInfoList::DevVersionText("2.05", 3, "."), "2.05.3");
    EXPECT_EQ(TDeviceInfoList::DevVersionText("2.05", 0, ","), "2.05,0");
}

TEST_F(DeviceInfoListTest, ARowHoldsTheDeviceAndItsStaticInformation) {
    TDevice* device = local->Put(com3, 12, 4, "2.05");
    TDeviceStaticInfo& info = device->StaticInfo();
    // These static values drive the row texts: sub-version 3 gives "2.05.3", configuration -1
    // gives the placeholder, minimum 207 gives "2.07" and monitor 15 gives "0.15".
    info.SetSubVersion(3);
    info.SetConfigVersion(-1);
    info.SetConfigMinVersion(207);
    info.SetMonitorVersion(15);
    TDeviceInfoList list(FController, ".");
    list.Fill();
    ASSERT_EQ(list.Rows().size(), 1u);
    const TDeviceListData& row = list.Rows()[0];
    EXPECT_EQ(row.AdapterID, 0);
    EXPECT_EQ(row.LineID, 3);
    EXPECT_EQ(row.DeviceID, device->DeviceID());
    // The address text is the path /adapter/line/address in brackets, while Devices() gives the
    // bare paths.
    EXPECT_EQ(row.Address, "[/0/3/12]");
    EXPECT_EQ(row.Name, "type 4");
    EXPECT_EQ(row.Version, "2.05");
    EXPECT_EQ(row.DevVersion, "2.05.3");
    // The minimal configuration version is its own, whatever the current one is.
    EXPECT_EQ(row.ConfigVer, "<НЕТ ЗНАЧЕНИЯ>");
    EXPECT_EQ(row.ConfigMinVer, "2.07");
    EXPECT_EQ(row.MonVersion, "0.15");
    EXPECT_EQ(list.Devices(), std::vector<std::string>{"/0/3/12"});
}

TEST_F(DeviceInfoListTest, FillingWalksSourcesLinesAndConsolesInOrder) {
    // Rows follow the sources in the order they were added, then each source's lines in creation
    // order, then each device in insertion order with a console's children right after it. COM3
    // comes before COM1 because SetUp created it first.
    TDevice* console = local->Put(com3, 1, 0, "2.10");
    local->Put(console, 2, 4, "1.10");
    local->Put(console, 7, 4, "1.10");
    local->Put(com3, 5, 4, "1.10");
    local->Put(local->Line(1), 9, 4, "1.10");
    TDeviceSource* hub = Add(4);
    hub->Put(hub->Line(1), 3, 4, "1.10");
    TDeviceInfoList list(FController, ".");
    list.Fill();
    EXPECT_EQ(Addresses(list), (std::vector<std::string>{"[/0/3/1]", "[/0/3/1/2]", "[/0/3/1/7]",
                                                         "[/0/3/5]", "[/0/1/9]", "[/4/1/3]"}));
    // A device under a console keeps the id of the line the console is on.
    EXPECT_EQ(list.Rows()[1].LineID, 3);
    EXPECT_EQ(list.Rows()[5].AdapterID, 4);
    // Filling again starts afresh.
    list.Fill();
    EXPECT_EQ(list.Rows().size(), 6u);
}

TEST_F(DeviceInfoListTest, DevicesFoundWhileOpenAreAppendedOnce) {
    local->Put(com3, 1, 4, "1.10");
    TDeviceInfoList list(FController, ".");
    list.Fill();
    TRecorder recorder;
    // The observer is attached after Fill, so only later changes are logged.
    list.SetObserver(&recorder);
    TDevice* second = local->Put(com3, 2, 4, "1.10");
    // The first report appends row 1 and logs "+1" and "+done".
    local->Found(second);
    // Found again (a second report of the same device) changes nothing.
    local->Found(second);
    EXPECT_EQ(Addresses(list), (std::vector<std::string>{"[/0/3/1]", "[/0/3/2]"}));
    EXPECT_EQ(recorder.FLog, (std::vector<std::string>{"+1", "+done"}));
}

TEST_F(DeviceInfoListTest, ALostDeviceIsRemovedAndComesBackAtTheEnd) {
    TDevice* first = local->Put(com3, 1, 4, "1.10");
    local->Put(com3, 2, 4, "1.10");
    local->Put(com3, 3, 4, "1.10");
    TDeviceInfoList list(FController, ".");
    list.Fill();
    TRecorder recorder;
    list.SetObserver(&recorder);
    // Removing row 0 logs "-0" and "-done", and the remaining rows move up.
    local->Lost(first);
    EXPECT_EQ(Addresses(list), (std::vector<std::string>{"[/0/3/2]", "[/0/3/3]"}));
    EXPECT_EQ(list.Devices(), (std::vector<std::string>{"/0/3/2", "/0/3/3"}));
    // Another device found meanwhile does not bring back the lost one, still in the tree.
    local->Found(local->Put(com3, 4, 4, "1.10"));
    EXPECT_EQ(Addresses(list), (std::vector<std::string>{"[/0/3/2]", "[/0/3/3]", "[/0/3/4]"}));
    // Once reported present again, the device is appended as row 3 and does not return to its old
    // place.
    first->SetisLost(false);
    local->Found(first);
    EXPECT_EQ(Addresses(list),
              (std::vector<std::string>{"[/0/3/2]", "[/0/3/3]", "[/0/3/4]", "[/0/3/1]"}));
    EXPECT_EQ(recorder.FLog,
              (std::vector<std::string>{"-0", "-done", "+2", "+done", "+3", "+done"}));
    // A loss of a device that is not listed changes nothing.
    local->Lost(first);
    // The loss just before removed the re-listed row at the end, leaving three rows. This second
    // loss finds nothing to remove.
    local->Lost(first);
    EXPECT_EQ(list.Rows().size(), 3u);
}

TEST_F(DeviceInfoListTest, TheLossOfADeviceOnOneSourceLeavesTheSamePathOfAnother) {
    local->Put(com3, 1, 4, "1.10");
    TDeviceSource* hub = Add(2);
    TDevice* remote = hub->Put(hub->Line(3), 1, 4, "1.10");
    TDeviceInfoList list(FController, ".");
    list.Fill();
    // The same device put on a second line (a line added again): listed once per path.
    TDevice* again = local->Put(local->Line(5), 1, 4, "1.10");
    local->Found(again);
    EXPECT_EQ(Addresses(list), (std::vector<std::string>{"[/0/3/1]", "[/2/3/1]", "[/0/5/1]"}));
    // Rows are matched by source as well as path, so the hub's loss of /2/3/1 leaves local rows
    // alone.
    hub->Lost(remote);
    EXPECT_EQ(Addresses(list), (std::vector<std::string>{"[/0/3/1]", "[/0/5/1]"}));
}

TEST_F(DeviceInfoListTest, ADeviceHookedToAListedConsoleLaterIsFound) {
    TDevice* console = local->Put(com3, 1, 0, "2.10");
    TDeviceInfoList list(FController, ".");
    list.Fill();
    // A device added under an already listed console is appended with its four-part path.
    local->Found(local->Put(console, 4, 4, "1.10"));
    EXPECT_EQ(Addresses(list), (std::vector<std::string>{"[/0/3/1]", "[/0/3/1/4]"}));
}

TEST_F(DeviceInfoListTest, ADeviceReportedUnderAnUnknownSourceIsIgnored) {
    TDeviceSource* hub = Add(4);
    TDevice* device = hub->Put(hub->Line(1), 1, 4, "1.10");
    TDeviceInfoList list(FController, ".");
    list.Fill();
    ASSERT_EQ(list.Rows().size(), 1u);
    // With id 9, both the found and the lost report are dropped. The row stays even though its
    // device is now marked lost in the tree.
    hub->ReportAs(9); // an id the controller does not know
    hub->Found(hub->Put(hub->Line(1), 2, 4, "1.10"));
    hub->Lost(device);
    EXPECT_EQ(Addresses(list), std::vector<std::string>{"[/4/1/1]"});
}

} // namespace

namespace {

// A data source that keeps line statistics, as the local one does: one snapshot per line.
class TQualitySource : public TDeviceSource, public ILineQualitySource {
public:
    using TDeviceSource::TDeviceSource;
    // Every query is counted in Asked. A line with no entry gives nullopt, which means no
    // statistics for that line.
    std::optional<TLineQualitySnapshot> LineQuality(std::uint32_t lineID) const override {
        ++Asked;
        const auto found = Lines.find(lineID);
        return found == Lines.end() ? std::nullopt : std::optional(found->second);
    }
    std::map<std::uint32_t, TLineQualitySnapshot> Lines;
    mutable int Asked = 0;
};

// QualityTexts gives six texts: polls, misses, CRC errors, two latency figures and losses. The
// samples 1250 and 4000 show as 2.6 and 4.0, which matches their mean and their maximum in
// thousands to one decimal, with the locale separator.
TEST(DeviceInfoQuality, TextsOfTheCounters) {
    TDeviceListData row;
    row.HasQuality = true;
    row.Quality.Polls = 1200;
    row.Quality.Misses = 7;
    row.Quality.CrcErrors = 3;
    row.Quality.Lost = 1;
    row.Quality.Latency.Add(1250);
    row.Quality.Latency.Add(4000);
    using TTexts = std::array<std::string, 6>;
    EXPECT_EQ(TDeviceInfoList::QualityTexts(row, "."),
              (TTexts{"1200", "7", "3", "2.6", "4.0", "1"}));
    EXPECT_EQ(TDeviceInfoList::QualityTexts(row, ","),
              (TTexts{"1200", "7", "3", "2,6", "4,0", "1"}));
    // No answer yet: no latency to show.
    row.Quality.Latency = {};
    EXPECT_EQ(TDeviceInfoList::QualityTexts(row, "."), (TTexts{"1200", "7", "3", "", "", "1"}));
    // Without quality data every text is the placeholder.
    row.HasQuality = false;
    EXPECT_EQ(TDeviceInfoList::QualityTexts(row, "."),
              (TTexts{"н/д", "н/д", "н/д", "н/д", "н/д", "н/д"}));
}

TEST(DeviceInfoQuality, RowsTakeTheirDevicesCountersFromTheirLines) {
    TDeviceController controller;
    // Only the local source implements ILineQualitySource, so rows of the hub on source 7 never
    // get counters.
    auto owned = std::make_unique<TQualitySource>(0);
    TQualitySource* local = owned.get();
    ASSERT_TRUE(controller.AddAdapter(owned));
    auto plain = std::make_unique<TDeviceSource>(7); // keeps no statistics (a hub)
    TDeviceSource* hub = plain.get();
    ASSERT_TRUE(controller.AddAdapter(plain));
    ITreeInterface* com3 = local->Line(3);
    local->Put(com3, 12, 4, "1.10");
    TDevice* console = local->Put(com3, 20, 0, "1.00");
    // The resulting row order is [/0/3/12], [/0/3/20], [/0/3/20/2] and [/7/1/5]. The console's
    // child has LineAddress -1 and no counters.
    local->Put(console, 2, 4, "1.10"); // polled by the console, not by the line's session
    hub->Put(hub->Line(1), 5, 4, "1.10");

    TLineQualitySnapshot snapshot;
    // Snapshot counters are keyed by device address on the line: 12 and 20 here.
    snapshot.Devices[12].Polls = 40;
    snapshot.Devices[12].CrcErrors = 2;
    snapshot.Devices[20].Polls = 9;
    local->Lines[3] = snapshot;

    TDeviceInfoList list(controller, ".");
    list.Fill();
    ASSERT_EQ(list.Rows().size(), 4u);
    EXPECT_TRUE(list.RefreshQuality());
    // The three COM3 rows share a single LineQuality call.
    EXPECT_EQ(local->Asked, 1); // one snapshot for the three rows of the line
    const auto& rows = list.Rows();
    EXPECT_EQ(rows[0].Address, "[/0/3/12]");
    EXPECT_EQ(rows[0].QualityTexts[0], "40");
    EXPECT_EQ(rows[0].QualityTexts[2], "2");
    EXPECT_EQ(rows[1].QualityTexts[0], "9");
    EXPECT_EQ(rows[2].LineAddress, -1);
    EXPECT_EQ(rows[2].QualityTexts[0], "н/д");
    EXPECT_EQ(rows[3].AdapterID, 7);
    EXPECT_EQ(rows[3].QualityTexts[0], "н/д");

    // Nothing new: nothing to repaint. New counts: the texts follow.
    EXPECT_FALSE(list.RefreshQuality());
    local->Lines[3].Devices[12].Polls = 41;
    EXPECT_TRUE(list.RefreshQuality());
    EXPECT_EQ(list.Rows()[0].QualityTexts[0], "41");
    // The line closed: no statistics any more.
    local->Lines.clear();
    EXPECT_TRUE(list.RefreshQuality());
    EXPECT_EQ(list.Rows()[0].QualityTexts[0], "н/д");
}

} // namespace
