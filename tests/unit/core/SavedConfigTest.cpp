// The saved configuration through the controller: the exact file text, reading it back,
// the reset before loading, lines and adapter objects that are refused, and writes that
// fail without harming the file already there.

#include "core/DeviceController.h"
#include "core/TreeDevice.h"
#include "local/LocalLineJson.h"
#include "support/FileContent.h"
#include "support/RecordingSource.h"
#include "support/SavedConfigExample.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Two serial lines: COM3 direct at 9600 with events, COM4 console mode at 19200 without.
class SavedConfig : public ::testing::Test {
protected:
    void SetUp() override {
        auto source = std::make_unique<TRecordingSource>(0);
        local = source.get();
        ASSERT_TRUE(controller.AddAdapter(source));
    }

    TRecordingSource* AddHub(std::uint32_t id) {
        auto hub = std::make_unique<TRecordingSource>(id, AT_HUB);
        TRecordingSource* raw = hub.get();
        EXPECT_TRUE(controller.AddAdapter(hub));
        return raw;
    }

    const TTempFolder temp;
    const fs::path dir = temp.Path();
    TDeviceController controller;
    TRecordingSource* local = nullptr;
};

TEST_F(SavedConfig, TwoLinesGiveTheTwentyThreeLineText) {
    local->AddCom(3, 9600, PT_Velta, true);
    local->AddCom(4, 19200, PT_VeltaPro, false);
    AddHub(1)->AddCom(9, 9600, PT_Velta, true); // hubs are not written

    ASSERT_TRUE(controller.SaveConfigToFile(dir / "lines.json"));
    const std::string text = ReadWholeFile(dir / "lines.json");
    EXPECT_EQ(text, TwoLinesText);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 23);
}

TEST_F(SavedConfig, LoadingTheTextOpensTheSameLinesAndSavesItAgain) {
    WriteWholeFile(dir / "in.json", TwoLinesText);
    TRecordingSource* hub = AddHub(5);
    local->AddCom(7, 1200, PT_Velta, false); // replaced by the file's lines
    controller.SelectedList().push_back(hub);

    ASSERT_TRUE(controller.LoadConfigFromFile(dir / "in.json"));

    EXPECT_TRUE(controller.SelectedList().empty());
    EXPECT_EQ(controller.AdapterMap().size(), 1u);
    ASSERT_EQ(controller.AdapterList().size(), 1u);
    EXPECT_EQ(controller.AdapterList()[0]->FID, 0);
    EXPECT_EQ(controller.AdapterList()[0]->FName, "source 0");
    ASSERT_EQ(local->ChildCount(), 2u);
    EXPECT_EQ(local->Child(0)->TreeID(), 3u);
    EXPECT_EQ(local->Line(0).Baud, 9600);
    EXPECT_EQ(local->Line(0).Protocol, PT_Velta);
    EXPECT_TRUE(local->Line(0).ReadEvent);
    EXPECT_EQ(local->Child(1)->GetPath(), "/0/4");
    EXPECT_EQ(local->Line(1).Baud, 19200);
    EXPECT_EQ(local->Line(1).Protocol, PT_VeltaPro);
    EXPECT_FALSE(local->Line(1).ReadEvent);

    ASSERT_TRUE(controller.SaveConfigToFile(dir / "out.json"));
    EXPECT_EQ(ReadWholeFile(dir / "out.json"), TwoLinesText);
}

// Line objects that must be refused while the others in the same file still open.
TEST_F(SavedConfig, RefusedLinesAreSkippedAndTheLoadReportsFalse) {
    struct TCase {
        const char* what;
        const char* line;
    };
    const TCase cases[] = {
        {"capital protocol", R"({"type":"com","number":5,"baudrate":9600,"protocol":"Velta"})"},
        {"unknown protocol", R"({"type":"com","number":5,"baudrate":9600,"protocol":"modbus"})"},
        {"missing protocol", R"({"type":"com","number":5,"baudrate":9600})"},
        {"number as text", R"({"type":"com","number":"5","baudrate":9600,"protocol":"velta"})"},
        {"negative number", R"({"type":"com","number":-5,"baudrate":9600,"protocol":"velta"})"},
        {"missing baud rate", R"({"type":"com","number":5,"protocol":"velta"})"},
        {"ethernet line", R"({"type":"ethernet","host":"h","port":1,"protocol":"velta"})"},
        {"unknown type", R"({"type":"usb","number":5,"baudrate":9600,"protocol":"velta"})"},
        {"not an object", R"([5])"},
        {"busy port", R"({"type":"com","number":66,"baudrate":9600,"protocol":"velta"})"},
    };
    local->FBusy = {66};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text =
            std::string(R"([{"adapter":"local","id":0,"params":{},"lines":[)") +
            R"({"type":"com","number":1,"baudrate":9600,"protocol":"velta"},)" + c.line +
            R"(,{"type":"com","number":2,"baudrate":4800,"protocol":"velta2","readevent":1}]}])";
        WriteWholeFile(dir / "in.json", text);
        EXPECT_FALSE(controller.LoadConfigFromFile(dir / "in.json"));
        ASSERT_EQ(local->ChildCount(), 2u);
        EXPECT_EQ(local->Child(0)->TreeID(), 1u);
        EXPECT_EQ(local->Child(1)->TreeID(), 2u);
        // Only the literal true turns event reading on; missing is off too.
        EXPECT_FALSE(local->Line(0).ReadEvent);
        EXPECT_FALSE(local->Line(1).ReadEvent);
    }
}

TEST_F(SavedConfig, AdapterObjectsOtherThanTheLocalOneAreRefused) {
    const char* line = R"({"type":"com","number":%d,"baudrate":9600,"protocol":"velta"})";
    auto lineOf = [&](int n) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, line, n);
        return std::string(buffer);
    };
    const std::string text = "[" + std::string(R"({"adapter":"hub","id":1,"lines":[)") + lineOf(8) +
                             "]}," + R"({"adapter":"local","id":0,"lines":[)" + lineOf(3) + "]}," +
                             R"({"id":"0","lines":[]},{"id":0},{"id":0,"lines":{}},)" +
                             R"({"adapter":"local","id":0,"lines":[)" + lineOf(4) + "]}]";
    WriteWholeFile(dir / "in.json", text);
    EXPECT_FALSE(controller.LoadConfigFromFile(dir / "in.json"));
    ASSERT_EQ(local->ChildCount(), 2u);
    EXPECT_EQ(local->Child(0)->TreeID(), 3u);
    EXPECT_EQ(local->Child(1)->TreeID(), 4u);
}

TEST_F(SavedConfig, FilesThatAreNotAnArrayOfObjectsLeaveNoLines) {
    const std::pair<const char*, const char*> cases[] = {
        {"missing", nullptr},        {"empty", ""},
        {"broken", "[{\"id\":0,"},   {"object", R"({"id":0,"lines":[]})"},
        {"array of numbers", "[1]"},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        local->AddCom(6, 9600, PT_Velta, true);
        fs::remove(dir / "in.json");
        if (text != nullptr) {
            WriteWholeFile(dir / "in.json", text);
        }
        EXPECT_FALSE(controller.LoadConfigFromFile(dir / "in.json"));
        EXPECT_EQ(local->ChildCount(), 0u);
    }
    WriteWholeFile(dir / "in.json", "\xEF\xBB\xBF[]");
    EXPECT_TRUE(controller.LoadConfigFromFile(dir / "in.json"));
}

TEST_F(SavedConfig, NoDataSourceWritesAnEmptyArray) {
    controller.clear();
    ASSERT_TRUE(controller.SaveConfigToFile(dir / "empty.lines"));
    EXPECT_EQ(ReadWholeFile(dir / "empty.lines"), "[\r\n]\r\n");
}

TEST_F(SavedConfig, AFailedSaveLeavesTheOldFileWhole) {
    local->AddCom(3, 9600, PT_Velta, true);
    local->AddCom(4, 19200, PT_VeltaPro, false);
    ASSERT_TRUE(controller.SaveConfigToFile(dir / "lines.json"));

    local->FSaveLines = false;
    EXPECT_FALSE(controller.SaveConfigToFile(dir / "lines.json"));
    EXPECT_EQ(ReadWholeFile(dir / "lines.json"), TwoLinesText);

    // The rename cannot replace a folder: nothing is written and no temporary file stays.
    local->FSaveLines = true;
    fs::create_directory(dir / "folder.json");
    EXPECT_FALSE(controller.SaveConfigToFile(dir / "folder.json"));
    EXPECT_FALSE(controller.SaveConfigToFile(dir / "no-such-folder" / "lines.json"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder.json", "lines.json"}));
}

TEST_F(SavedConfig, AWriteCutShortLeavesTheOldFileWhole) {
    // A file size limit makes the write fail part way, the way a full disk does.
    local->AddCom(3, 9600, PT_Velta, true);
    local->AddCom(4, 19200, PT_VeltaPro, false);
    ASSERT_TRUE(controller.SaveConfigToFile(dir / "lines.json"));
    local->AddCom(5, 9600, PT_Velta, false);

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = controller.SaveConfigToFile(dir / "lines.json");
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadWholeFile(dir / "lines.json"), TwoLinesText);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

} // namespace
