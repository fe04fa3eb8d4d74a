// Files written whole: a new file, a replaced one keeping its mode, a symbolic link
// written through, and targets that are refused without a trace.

#include "common/FileWrite.h"

#include "support/FileContent.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class FileWrite : public ::testing::Test {
protected:
    // Only the files the test made itself: no temporary file is left over.
    std::size_t Entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
    }

    TTempFolder temp;
    fs::path folder{temp.Folder()};
};

TEST_F(FileWrite, NewFileGetsTheContentAndTheUsualMode) {
    const fs::path file = folder / "lines.json";
    ASSERT_TRUE(WriteFileAtomically(file.string(), "[]\r\n"));
    EXPECT_EQ(ReadWholeFile(file), "[]\r\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileWrite, ReplacedFileKeepsItsMode) {
    const fs::path file = folder / "zonari.ini";
    WriteWholeFile(file, "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(WriteFileAtomically(file.string(), "new"));
    EXPECT_EQ(ReadWholeFile(file), "new");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileWrite, SymbolicLinkIsWrittenThrough) {
    const fs::path real = folder / "real.ini";
    const fs::path link = folder / "link.ini";
    WriteWholeFile(real, "old");
    fs::create_symlink(real, link);
    ASSERT_TRUE(WriteFileAtomically(link.string(), "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(real), "new");
    EXPECT_EQ(Entries(), 2u);
}

TEST_F(FileWrite, TargetsThatAreNoFilesAreRefused) {
    fs::create_directories(folder / "a-folder");
    for (const std::string& path : {(folder / "a-folder").string(), folder.string() + "/",
                                    std::string(), (folder / "missing-folder" / "file").string()}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(WriteFileAtomically(path, "text"));
    }
    EXPECT_TRUE(fs::is_directory(folder / "a-folder"));
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileWrite, WriteProtectedFileIsLeftAlone) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write any file";
    }
    const fs::path file = folder / "zonari.lines";
    WriteWholeFile(file, "old");
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_FALSE(WriteFileAtomically(file.string(), "new"));
    EXPECT_EQ(ReadWholeFile(file), "old");
    EXPECT_EQ(Entries(), 1u);
}

} // namespace
