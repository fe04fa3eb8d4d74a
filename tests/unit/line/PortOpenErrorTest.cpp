/*
 * Checks three helpers for opening a serial port: ProbePortOpen returns 0 or an errno value,
 * PortOpenErrorText turns that value into a message for the path, and FindPortHolders lists the
 * processes that have the path open. Pseudo-terminals and files in a temporary folder serve as the
 * devices, so each case sets up one cause of failure and checks both the code and its text. The
 * busy case also checks that the message names this process by its command name and pid.
 * FindPortHolders is also run over a /proc-like folder built by the test.
 */
#include "line/PortOpenError.h"

#include "support/FileContent.h"
#include "support/TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A pseudo-terminal: its slave side stands for a serial port.
class TPty {
public:
    // If any of the three calls fails, FSlavePath stays empty, which is why each test asserts a
    // non-empty path before using it.
    TPty() {
        FMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (FMaster >= 0 && ::grantpt(FMaster) == 0 && ::unlockpt(FMaster) == 0) {
            FSlavePath = ::ptsname(FMaster);
        }
    }
    // Only the master descriptor is owned here; closing it ends the pseudo-terminal, so the object
    // must outlive every use of its slave path.
    ~TPty() {
        if (FMaster >= 0) {
            ::close(FMaster);
        }
    }
    const std::string& SlavePath() const { return FSlavePath; }

private:
    int FMaster = -1;
    std::string FSlavePath;
};

// Reads this process's name as the kernel reports it and drops trailing newlines, so it can be
// compared with the holder name that the error text prints.
std::string OwnCommandName() {
    std::string name = ReadWholeFile("/proc/self/comm");
    while (!name.empty() && name.back() == '\n') {
        name.pop_back();
    }
    return name;
}

TEST(PortOpenError, FreePseudoTerminalOpens) {
    const TPty pty;
    ASSERT_FALSE(pty.SlavePath().empty());
    EXPECT_EQ(ProbePortOpen(pty.SlavePath()), 0);
}

TEST(PortOpenError, MissingDevice) {
    const TTempFolder tmp;
    const std::string path = tmp.File("ttyUSB9");
    const int error = ProbePortOpen(path);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(PortOpenErrorText(path, error), "No such file or directory");
}

TEST(PortOpenError, PermissionDeniedNamesTheDialoutGroup) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root opens a file without permissions; the refusal cannot be shown";
    }
    const TTempFolder tmp;
    const std::string path = tmp.File("ttyS0");
    WriteWholeFile(path, "");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    const int error = ProbePortOpen(path);
    EXPECT_EQ(error, EACCES);
    const std::string text = PortOpenErrorText(path, error);
    // rfind with position 0 can only match at the start, so this checks that the text begins with
    // the system message.
    EXPECT_EQ(text.rfind("Permission denied", 0), 0u) << text;
    EXPECT_NE(text.find("dialout"), std::string::npos) << text;
}

TEST(PortOpenError, PlainFileIsNoSerialDevice) {
    const TTempFolder tmp;
    const std::string path = tmp.File("notatty");
    WriteWholeFile(path, "");
    const int error = ProbePortOpen(path);
    EXPECT_EQ(error, ENOTTY);
    EXPECT_EQ(PortOpenErrorText(path, error), "not a serial device");
}

TEST(PortOpenError, BusyPortNamesTheProcessHoldingIt) {
    const TPty pty;
    ASSERT_FALSE(pty.SlavePath().empty());
    // A second descriptor on the slave, locked exclusively and without blocking, is what the probe
    // must then meet as EBUSY.
    const int held = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    const int error = ProbePortOpen(pty.SlavePath());
    EXPECT_EQ(error, EBUSY);
    const std::string text = PortOpenErrorText(pty.SlavePath(), error);
    const std::string holder =
        "held by " + OwnCommandName() + " (pid " + std::to_string(::getpid()) + ")";
    EXPECT_EQ(text.rfind("Device or resource busy", 0), 0u) << text;
    EXPECT_NE(text.find(holder), std::string::npos) << text;

    ::close(held);
    // Closing the locked descriptor frees the port: the probe opens it again, and no process is
    // listed as holding it.
    EXPECT_EQ(ProbePortOpen(pty.SlavePath()), 0);
    EXPECT_TRUE(FindPortHolders(pty.SlavePath()).empty());
}

TEST(PortOpenError, HoldersFromAProcFolder) {
    // A /proc look-alike: process 7 has the port open, process 9 another file, "self" and
    // process 11 (another user's: no fd folder) are passed over.
    const TTempFolder tmp;
    const std::string port = tmp.File("ttyUSB0");
    const std::string other = tmp.File("other");
    WriteWholeFile(port, "");
    WriteWholeFile(other, "");
    const std::string proc = tmp.File("proc");
    for (const char* pid : {"7", "9", "11", "self"}) {
        std::filesystem::create_directories(proc + "/" + pid);
        WriteWholeFile(proc + "/" + pid + "/comm", std::string("prog") + pid + "\n");
    }
    std::filesystem::create_directories(proc + "/7/fd");
    std::filesystem::create_directories(proc + "/9/fd");
    std::filesystem::create_directories(proc + "/self/fd");
    std::filesystem::create_symlink(other, proc + "/7/fd/3");
    std::filesystem::create_symlink(port, proc + "/7/fd/4");
    std::filesystem::create_symlink(other, proc + "/9/fd/3");
    std::filesystem::create_symlink(port, proc + "/self/fd/5");

    // Of the four entries, only 7 has both an fd folder and a link to the port; its name is the
    // comm file's "prog7\n" without the newline.
    const auto holders = FindPortHolders(port, proc);
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].Pid, 7);
    EXPECT_EQ(holders[0].Name, "prog7");
}

} // namespace
