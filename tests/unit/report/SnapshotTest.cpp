// Snapshots of a site: the JSON read back as written, a newer format refused, files written
// once and never replaced, the newest readable one found, and site names as folder names.

#include "report/Snapshot.h"

#include "support/FileContent.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Every field is given a value that is not its default, so a field lost while writing or reading
// shows up in the round trip. The default creation time is what names the file written from it.
TSiteSnapshot Sample(const std::string& created = "2026-03-01 10:15:00") {
    TSiteSnapshot s;
    s.SiteName = "Школа 5";
    TServiceReport& r = s.Report;
    r.Site = "COM1 (/dev/ttyUSB0)";
    r.Created = created;
    r.ProgramVersion = "1.2.3";
    r.DustinessLimit = 70;
    TReportDevice d;
    d.Path = "/0/1/8";
    d.Address = 8;
    d.Type = 7;
    d.Name = "Прибор";
    d.Version = "4.10";
    // A negative sub-version must survive the round trip unchanged.
    d.SubVersion = -1;
    d.ConfigVersion = 120;
    d.ConfigMinVersion = 100;
    d.MonitorVersion = 9;
    d.Lost = true;
    TReportElement e;
    e.Path = "/0/1/8/3";
    e.Name = "Извещатель";
    e.Type = 83;
    e.State = "НОРМА";
    TReportRow row;
    row.Name = "Запылённость";
    row.Value = "22,50 %";
    row.Color = "#00A000";
    row.Extended = true;
    row.Raw = "0A1B";
    row.Kind = "dustiness";
    e.Rows.push_back(row);
    d.Elements.push_back(e);
    r.Devices.push_back(d);
    r.LostDuringRun.push_back({"/0/1/2", 1, "1.10", "10:14:00", true});
    r.Attention.push_back(
        {EReportAttention::Dusty, "/0/1/8/3", "Прибор [/0/1/8] / Извещатель", "22,50 % > 20.00"});
    TReportQualityEntry q;
    q.Path = "/0/1";
    q.Figures = {{"Опросы", "120"}};
    q.Measures = {{"polls", 120}, {"missPercent", 2.5}};
    q.Attention = "пропуски 2.5 %";
    r.LineQuality = std::vector<TReportQualityEntry>{q};
    return s;
}

TEST(Snapshot, ReadsBackWhatItWrote) {
    const TSiteSnapshot written = Sample();
    std::string error;
    // On failure the result is empty and the reason is in error.
    const auto read = ParseSnapshot(SnapshotJson(written), error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->Version, SnapshotFormatVersion);
    EXPECT_EQ(read->SiteName, written.SiteName);
    // Written again, the text is the same: nothing was lost on the way.
    EXPECT_EQ(SnapshotJson(*read), SnapshotJson(written));
    const TReportRow& row = read->Report.Devices.at(0).Elements.at(0).Rows.at(0);
    EXPECT_EQ(row.Raw, "0A1B");
    EXPECT_EQ(row.Kind, "dustiness");
    EXPECT_EQ(read->Report.Devices[0].SubVersion, -1);
    EXPECT_TRUE(read->Report.Devices[0].Lost);
    EXPECT_EQ(read->Report.Attention.at(0).Kind, EReportAttention::Dusty);
    ASSERT_TRUE(read->Report.LineQuality);
    // The measures keep their order, so index 1 is still missPercent.
    EXPECT_EQ(read->Report.LineQuality->at(0).Measures.at(1).second, 2.5);
}

TEST(Snapshot, RefusesWhatItCannotRead) {
    // The sample's JSON with only its version raised must be refused as coming from a newer
    // program.
    nlohmann::ordered_json newer = nlohmann::ordered_json::parse(SnapshotJson(Sample()));
    newer["version"] = SnapshotFormatVersion + 1;
    struct TCase {
        std::string Text;
        const char* Said;
    } const cases[] = {
        {newer.dump(), "newer program"},
        {"{\"format\":\"something else\",\"version\":1}", "not a Zonari snapshot"},
        {"not json", "not a Zonari snapshot"},
        {"{\"format\":\"zonari-snapshot\",\"version\":1,\"devices\":[{\"path\":3}]}", "damaged"},
        {"{\"format\":\"zonari-snapshot\",\"version\":1,\"findings\":[{\"kind\":\"odd\"}]}",
         "unknown kind"},
    };
    // Each text must be refused, and the message must contain the phrase that tells that kind of
    // failure apart from the others.
    for (const TCase& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseSnapshot(c.Text, error)) << c.Text;
        EXPECT_NE(error.find(c.Said), std::string::npos) << error;
    }
}

TEST(Snapshot, WritesEachOnceAndNeverReplacesOne) {
    // A fixed umask of 022 makes the expected permissions, read-write for the owner and read for
    // everyone else, the same on every machine. The old mask is restored at the end.
    const mode_t umaskBefore = ::umask(022);
    const TTempFolder temp;
    const std::string folder = SiteSnapshotFolder(temp.Folder(), "Школа 5");
    std::string error;
    TSiteSnapshot first = Sample();
    const std::string a = WriteSnapshot(first, folder, error);
    ASSERT_FALSE(a.empty()) << error;
    // The file name comes from the creation time, with ':' turned into '-' and the space into '_'.
    EXPECT_EQ(fs::path(a).filename(), "2026-03-01_10-15-00.json");
    // Readable as any new file of the user (the umask's rule), for the copy sent to the
    // office.
    EXPECT_EQ(fs::status(a).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                               fs::perms::group_read | fs::perms::others_read);
    const std::string firstText = ReadWholeFile(a);
    // A second one of the same second gets a name of its own.
    TSiteSnapshot second = Sample();
    second.Report.Devices.clear();
    const std::string b = WriteSnapshot(second, folder, error);
    ASSERT_FALSE(b.empty()) << error;
    EXPECT_EQ(fs::path(b).filename(), "2026-03-01_10-15-00_2.json");
    EXPECT_EQ(ReadWholeFile(a), firstText);
    const std::string c = WriteSnapshot(Sample("2026-06-01 09:00:00"), folder, error);
    ASSERT_FALSE(c.empty()) << error;
    // Nothing but the snapshots is left in the folder: no temporary file.
    std::size_t files = 0;
    // Exactly three entries must be in the folder, so no temporary file may be left behind by any
    // of the writes.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
        ++files;
    }
    EXPECT_EQ(files, 3u);
    // The list comes back in the order the files were written here, including the "_2" file right
    // after its namesake.
    EXPECT_EQ(ListSnapshots(folder), (std::vector<std::string>{a, b, c}));
    ::umask(umaskBefore);
}

// A file in a newer format whose name sorts later is skipped. The older readable snapshot is
// returned, and one problem is reported naming the file and its version.
TEST(Snapshot, TheLastOneReadableIsTheOneComparedWith) {
    const TTempFolder temp;
    const std::string folder = temp.Folder();
    std::string error;
    ASSERT_FALSE(WriteSnapshot(Sample("2026-03-01 10:00:00"), folder, error).empty()) << error;
    // A newer program's snapshot, written later.
    nlohmann::ordered_json newer =
        nlohmann::ordered_json::parse(SnapshotJson(Sample("2026-09-01 10:00:00")));
    newer["version"] = SnapshotFormatVersion + 1;
    WriteWholeFile(temp.File("2026-09-01_10-00-00.json"), newer.dump());
    std::vector<std::string> problems;
    const auto last = LastSnapshot(folder, problems);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Report.Created, "2026-03-01 10:00:00");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("2026-09-01_10-00-00.json"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("format version 2"), std::string::npos) << problems[0];

    std::vector<std::string> none;
    // A folder that does not exist gives no snapshot and reports no problem.
    EXPECT_FALSE(LastSnapshot(temp.File("no such folder"), none));
    EXPECT_TRUE(none.empty());
}

// '/', ':' and tab become '_', and surrounding spaces are trimmed. A leading '.' becomes '_' while
// later dots stay, as in "../up" to "_._up". An empty or all-blank name becomes "_".
TEST(Snapshot, SiteNamesMakeSafeFolderNames) {
    struct TCase {
        const char* Site;
        const char* Folder;
    } const cases[] = {
        {"Школа 5", "Школа 5"}, {"COM1 (/dev/ttyUSB0)", "COM1 (_dev_ttyUSB0)"},
        {"../up", "_._up"},     {"..", "_."},
        {"  a:b  ", "a_b"},     {"", "_"},
        {"   ", "_"},           {"tab\there", "tab_here"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(SiteFolderName(c.Site), c.Folder) << c.Site;
    }
}

} // namespace
