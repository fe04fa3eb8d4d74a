/*
 * Tests TLogWriter, which appends entries to files in a folder supplied by a callback, and the
 * process-wide TLogFile. Each entry is written as its text followed by CR LF. The tests cover file
 * names that must stay inside the folder, reporting an unwritable folder, whole lines under
 * concurrent writers, size-based rotation into numbered older files, and entries following a
 * file's name after it is renamed or removed.
 */
#include "common/LogFile.h"

#include "common/ProgramFolders.h"
#include "support/EnvironmentScope.h"
#include "support/FileContent.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

class LogFileTest : public ::testing::Test {
protected:
    // The writer is given a callback for its folder, so it captures this. FTmp is declared before
    // FWriter and is therefore constructed first. The body creates the log subfolder before any
    // test writes.
    LogFileTest() : FWriter([this] { return FTmp.Folder() + "log/"; }) {
        fs::create_directory(FTmp.File("log"));
    }
    std::string Bytes(const std::string& name) const {
        return ReadWholeFile(FTmp.Folder() + "log/" + name);
    }

    TTempFolder FTmp;
    TLogWriter FWriter;
};

TEST_F(LogFileTest, LinesAreUtf8WithoutBomAndEndWithCrLf) {
    EXPECT_TRUE(FWriter.RsessSaveToFile("Event_20240305.log", "[/0/1/12] Пожар"));
    EXPECT_TRUE(FWriter.RsessSaveToFile("Event_20240305.log", ""));
    EXPECT_TRUE(FWriter.RsessSaveToFile("Event_20240305.log", "second"));
    // The text is stored as the same bytes with nothing in front. The empty entry still gets its
    // own CR LF.
    EXPECT_EQ(Bytes("Event_20240305.log"), "[/0/1/12] \xD0\x9F\xD0\xBE\xD0\xB6\xD0\xB0\xD1\x80\r\n"
                                           "\r\n"
                                           "second\r\n");
}

TEST_F(LogFileTest, AppendsToAnExistingFileAndNeverTruncates) {
    WriteWholeFile(FTmp.Folder() + "log/hub_a.log", "old\r\n");
    EXPECT_TRUE(FWriter.RsessSaveToFile("hub_a.log", "new"));
    EXPECT_EQ(Bytes("hub_a.log"), "old\r\nnew\r\n");
}

TEST_F(LogFileTest, SaveTextToFileOnlyForItsTwoFiles) {
    EXPECT_TRUE(FWriter.SaveTextToFile("CashLogs.txt", "a"));
    EXPECT_TRUE(FWriter.SaveTextToFile("script.txt", "b"));
    // An empty text is refused here, unlike with RsessSaveToFile.
    EXPECT_FALSE(FWriter.SaveTextToFile("script.txt", ""));
    // Only CashLogs.txt and script.txt are accepted, with their exact case.
    EXPECT_FALSE(FWriter.SaveTextToFile("other.txt", "c"));
    EXPECT_FALSE(FWriter.SaveTextToFile("Script.txt", "c"));
    // The folder count below shows that this call created no file here.
    FWriter.WriteToLog("nothing");
    EXPECT_EQ(Bytes("CashLogs.txt"), "a\r\n");
    EXPECT_EQ(Bytes("script.txt"), "b\r\n");
    EXPECT_EQ(
        std::distance(fs::directory_iterator(FTmp.Folder() + "log"), fs::directory_iterator()), 2);
}

TEST_F(LogFileTest, SafeThreadEntriesAreFollowedByAnEmptyLine) {
    EXPECT_FALSE(FWriter.SafeThreadSaveTextToFile("s.txt", "skipped", false));
    EXPECT_FALSE(FWriter.SafeThreadSaveTextToFile("s.txt", "", true));
    EXPECT_TRUE(FWriter.SafeThreadSaveTextToFile("s.txt", "one", true));
    EXPECT_TRUE(FWriter.SafeThreadSaveTextToFile("s.txt", "two", true));
    // Each accepted entry is followed by an extra CR LF, which makes the empty line.
    EXPECT_EQ(Bytes("s.txt"), "one\r\n\r\ntwo\r\n\r\n");
}

TEST_F(LogFileTest, NamesThatWouldLeaveTheLogFolderAreRefused) {
    fs::create_directory(FTmp.File("log/sub"));
    // Empty and dot-only names, anything with a slash or backslash, NUL, CR or LF, and a
    // 256-character name must all be refused.
    const std::string refused[] = {
        "",
        ".",
        "..",
        "../escape.log",
        "../../etc/x",
        "/tmp/x.log",
        "sub/x.log",
        "..\\x.log",
        "a\\b",
        std::string("a\0b", 3),
        "a\nb",
        "a\rb",
        std::string(256, 'n'),
    };
    for (const std::string& name : refused) {
        EXPECT_FALSE(TLogWriter::IsSafeFileName(name)) << name;
        // The writing methods check the name themselves, not only through IsSafeFileName.
        EXPECT_FALSE(FWriter.RsessSaveToFile(name, "x")) << name;
        EXPECT_FALSE(FWriter.SafeThreadSaveTextToFile(name, "x", true)) << name;
    }
    // Nothing was written anywhere: the temporary folder holds only the two folders.
    std::size_t entries = 0;
    for (const auto& entry : fs::recursive_directory_iterator(FTmp.Folder())) {
        EXPECT_TRUE(entry.is_directory()) << entry.path();
        ++entries;
    }
    // Only log and its sub folder exist, so no refused write created anything.
    EXPECT_EQ(entries, 2u);
    // Names that only look odd stay inside the folder and are fine.
    for (const std::string name : {"hub_192.168.0.10.log", "hub_..host.log", "...", "a b.log"}) {
        EXPECT_TRUE(FWriter.RsessSaveToFile(name, "ok")) << name;
        EXPECT_EQ(Bytes(name), "ok\r\n");
    }
}

TEST_F(LogFileTest, AnUnwritableLogIsReportedOncePerOutage) {
    std::vector<std::string> reports;
    // The second callback receives the path and the error text of a failed write.
    const TLogWriter writer([this] { return FTmp.Folder() + "missing/"; },
                            [&](const std::string& path, const std::string& reason) {
                                reports.push_back(path + ": " + reason);
                            });
    EXPECT_FALSE(writer.RsessSaveToFile("a.log", "x"));
    EXPECT_FALSE(writer.RsessSaveToFile("a.log", "y"));
    EXPECT_FALSE(writer.RsessSaveToFile("b.log", "z"));
    EXPECT_FALSE(fs::exists(FTmp.Folder() + "missing"));
    // The repeated failure on a.log is not reported again, but the first failure on b.log is.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], FTmp.Folder() + "missing/a.log: No such file or directory");
    // For b.log only the path prefix is checked, not the reason text.
    EXPECT_EQ(reports[1].rfind(FTmp.Folder() + "missing/b.log: ", 0), 0u) << reports[1];
    // Written once in between, a later failure is news again.
    fs::create_directory(FTmp.Folder() + "missing");
    // A success ends the outage, so the next failure is reported again.
    EXPECT_TRUE(writer.RsessSaveToFile("a.log", "w"));
    fs::remove_all(FTmp.Folder() + "missing");
    EXPECT_FALSE(writer.RsessSaveToFile("a.log", "v"));
    EXPECT_EQ(reports.size(), 3u);
}

TEST_F(LogFileTest, ConcurrentWritersNeverTearLines) {
    constexpr int Threads = 8;
    constexpr int Lines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < Lines; ++i) {
                // Long lines so that a torn write would show.
                const std::string text = std::string("T")
                                             .append(std::to_string(t))
                                             .append(" L")
                                             .append(std::to_string(i))
                                             .append(" ")
                                             .append(500, static_cast<char>('a' + t));
                // Alternating the two write methods checks that their entries interleave without
                // tearing one another.
                if (i % 2 == 0) {
                    FWriter.RsessSaveToFile("shared.log", text);
                } else {
                    FWriter.SafeThreadSaveTextToFile("shared.log", text, true);
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::istringstream in(Bytes("shared.log"));
    std::map<int, int> perThread;
    std::string line;
    int empty = 0;
    while (std::getline(in, line)) {
        // Every line, the extra empty ones included, must end in CR once getline has removed the
        // LF.
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\r');
        line.pop_back();
        if (line.empty()) {
            ++empty;
            continue;
        }
        int t = -1;
        int i = -1;
        // The line is rebuilt from its thread and line numbers and must match whole.
        ASSERT_EQ(std::sscanf(line.c_str(), "T%d L%d", &t, &i), 2) << line.substr(0, 40);
        ASSERT_EQ(line, std::string("T")
                            .append(std::to_string(t))
                            .append(" L")
                            .append(std::to_string(i))
                            .append(" ")
                            .append(500, static_cast<char>('a' + t)));
        ++perThread[t];
    }
    // Only the SafeThread writes, half of all entries, add an empty line.
    EXPECT_EQ(empty, Threads * Lines / 2);
    for (int t = 0; t < Threads; ++t) {
        EXPECT_EQ(perThread[t], Lines) << t;
    }
}

// Entries of 10 bytes (8 + CR LF) under a cap of 35 bytes: three fit a file.
TEST_F(LogFileTest, FilesAreRotatedAtTheCapKeepingTheNewestEntriesWhole) {
    // Three 10-byte entries make 30 bytes; a fourth would make 40, past 35, so the file rotates
    // before the fourth is written.
    FWriter.SetRotation(35, 2);
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(FWriter.RsessSaveToFile("logvelta21.txt", "entry--" + std::to_string(i)));
    }
    // 0-2 went with the rotations, 3-5 and 6-8 are kept, 9 is the current file.
    EXPECT_EQ(Bytes("logvelta21.txt"), "entry--9\r\n");
    EXPECT_EQ(Bytes("logvelta21.txt.1"), "entry--6\r\nentry--7\r\nentry--8\r\n");
    EXPECT_EQ(Bytes("logvelta21.txt.2"), "entry--3\r\nentry--4\r\nentry--5\r\n");
    EXPECT_FALSE(fs::exists(FTmp.Folder() + "log/logvelta21.txt.3"));
    // An entry larger than the cap still goes whole, into a file of its own.
    const std::string large(100, 'x');
    EXPECT_TRUE(FWriter.RsessSaveToFile("logvelta21.txt", large));
    EXPECT_TRUE(FWriter.RsessSaveToFile("logvelta21.txt", "after"));
    // The 102-byte entry rotated entry 9 to .1. Then "after" rotated again, because the current
    // file already exceeded 35 bytes, pushing entry 9 to .2.
    EXPECT_EQ(Bytes("logvelta21.txt.2"), "entry--9\r\n");
    EXPECT_EQ(Bytes("logvelta21.txt.1"), large + "\r\n");
    EXPECT_EQ(Bytes("logvelta21.txt"), "after\r\n");
}

TEST_F(LogFileTest, AFileFoundAtTheCapIsRotatedAndCapsCanBeLifted) {
    WriteWholeFile(FTmp.Folder() + "log/old.log", std::string(40, 'o'));
    // The file already holds 40 bytes, the cap, so the first write rotates it. With no older files
    // kept, its content is discarded.
    FWriter.SetRotation(40, 0);
    // Nothing is kept: the full file goes.
    EXPECT_TRUE(FWriter.RsessSaveToFile("old.log", "new"));
    EXPECT_EQ(Bytes("old.log"), "new\r\n");
    EXPECT_FALSE(fs::exists(FTmp.Folder() + "log/old.log.1"));
    // A cap of 0 lifts rotation: 20 entries of 12 bytes join the 5 bytes of "new" and CR LF in one
    // file.
    FWriter.SetRotation(0, 3);
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(FWriter.RsessSaveToFile("old.log", "0123456789"));
    }
    EXPECT_EQ(Bytes("old.log").size(), 5u + 20 * 12);
    EXPECT_FALSE(fs::exists(FTmp.Folder() + "log/old.log.1"));
}

// A file stays open between entries, but entries follow the name: a file removed or renamed
// meanwhile (by hand, or by another program rotating it) is not written any more.
TEST_F(LogFileTest, EntriesFollowTheFileNameWhenTheFileIsRemovedOrRenamed) {
    EXPECT_TRUE(FWriter.RsessSaveToFile("hub_a.log", "one"));
    fs::rename(FTmp.Folder() + "log/hub_a.log", FTmp.Folder() + "log/hub_a.log.1");
    // The write goes to a new hub_a.log, not to the renamed file that was still open.
    EXPECT_TRUE(FWriter.RsessSaveToFile("hub_a.log", "two"));
    fs::remove(FTmp.Folder() + "log/hub_a.log");
    // The file holding "two" was removed, so this write recreates hub_a.log with "three" alone.
    EXPECT_TRUE(FWriter.RsessSaveToFile("hub_a.log", "three"));
    EXPECT_EQ(Bytes("hub_a.log.1"), "one\r\n");
    EXPECT_EQ(Bytes("hub_a.log"), "three\r\n");
}

// Rotation under the shared lock: with entries from many threads at a small cap, every file
// holds whole lines, and no entry is lost among the files kept.
TEST_F(LogFileTest, ConcurrentWritersRotateWithoutTearingOrLosingLines) {
    constexpr int Threads = 4;
    constexpr int Lines = 100;
    // 400 entries of about 100 bytes make roughly 40 KB, so a 4096-byte cap forces around ten
    // rotations; 100 kept files are enough to keep them all.
    FWriter.SetRotation(4096, 100);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < Lines; ++i) {
                FWriter.RsessSaveToFile("r.log", "T" + std::to_string(t) + " L" +
                                                     std::to_string(i) + std::string(90, 'z'));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::map<int, int> perThread;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(FTmp.Folder() + "log")) {
        ++files;
        const std::string bytes = ReadWholeFile(entry.path().string());
        // No file, the current one included, may exceed the cap.
        EXPECT_LE(bytes.size(), 4096u) << entry.path();
        std::istringstream in(bytes);
        std::string line;
        while (std::getline(in, line)) {
            int t = -1;
            int i = -1;
            ASSERT_EQ(std::sscanf(line.c_str(), "T%d L%d", &t, &i), 2) << line;
            // Each line must end in its 90 z's and the CR, so none was cut.
            ASSERT_EQ(line.substr(line.size() - 91), std::string(90, 'z') + "\r");
            ++perThread[t];
        }
    }
    EXPECT_GT(files, 5);
    for (int t = 0; t < Threads; ++t) {
        EXPECT_EQ(perThread[t], Lines) << t;
    }
}

TEST(LogFile, ProcessWideWriterUsesTheProgramHome) {
    TTempFolder tmp;
    // The program home comes from ZONARI_HOME, with ZONARI_REGISTRY unset for this test.
    const TEnvironmentScope home("ZONARI_HOME", tmp.Folder());
    const TEnvironmentScope noRegistry("ZONARI_REGISTRY", std::nullopt);
    // The process-wide folders are resolved here, on first use, from this home.
    const std::string logFolder = TProgramFolders::Instance().LogFolder();
    EXPECT_EQ(logFolder, tmp.Folder() + "zonari-logs/");
    EXPECT_TRUE(TLogFile::RsessSaveToFile("Event_1.log", "e"));
    EXPECT_EQ(ReadWholeFile(logFolder + "Event_1.log"), "e\r\n");
    // The process-wide writer refuses a name that leaves the folder, as TLogWriter does.
    EXPECT_FALSE(TLogFile::RsessSaveToFile("../Event_1.log", "e"));
}

} // namespace
