/*
 * Appends log entries to files in a folder that is asked for anew at each entry, keeping one
 * descriptor per path open between entries. Append builds the entry, then under the process-wide
 * log lock gets a descriptor and size from OpenFor and rotates when the entry would pass the cap.
 * It then writes and hands the outcome to NoteResult. TLogFile wraps one writer for the whole
 * process.
 */
#include "common/LogFile.h"

#include "common/FileWrite.h"
#include "common/ProgramFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex& LogLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

bool TLogWriter::IsSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 255) {
        return false;
    }
    // The length 5 makes the view include the NUL, where a plain string literal would end.
    return name.find_first_of(std::string_view("/\\\0\r\n", 5)) == std::string_view::npos;
}

bool TLogWriter::Append(std::string_view nameFile, std::string_view prefix, std::string_view text,
                        std::string_view ending) const {
    if (!IsSafeFileName(nameFile)) {
        return false;
    }
    std::string bytes;
    // Built before the lock is taken, so copying a long text does not hold up other threads.
    bytes.reserve(prefix.size() + text.size() + ending.size());
    bytes += prefix;
    bytes += text;
    bytes += ending;
    std::lock_guard guard(LogLock());
    const std::string path = FFolder() + std::string(nameFile);
    std::uint64_t size = 0;
    int fd = OpenFor(path, size);
    // Example with the 10 MiB cap: a file 100 bytes short of it plus a 200-byte entry rotates
    // first. An empty file never rotates, so an entry over the cap still goes whole into it.
    if (fd >= 0 && FMaxBytes > 0 && size > 0 && size + bytes.size() > FMaxBytes) {
        Rotate(path);
        fd = OpenFor(path, size);
    }
    if (fd < 0) {
        NoteResult(path, false, errno);
        return false;
    }
    const bool written = WriteAll(fd, bytes);
    // errno is taken at once, before Close or the report can change it.
    const int error = written ? 0 : errno;
    if (!written) {
        Close(path); // opened afresh by the next entry
    }
    NoteResult(path, written, error);
    return written;
}

int TLogWriter::OpenFor(const std::string& path, std::uint64_t& size) const {
    struct stat named {};
    const bool exists = ::stat(path.c_str(), &named) == 0;
    if (const auto held = FOpen.find(path); held != FOpen.end()) {
        // A matching device and inode mean the name still leads to the held file. A removed or
        // renamed file fails this test, so the held descriptor is dropped and the name is opened
        // afresh.
        if (exists && held->second.Device == named.st_dev && held->second.Inode == named.st_ino) {
            size = static_cast<std::uint64_t>(named.st_size);
            return held->second.Fd;
        }
        Close(path);
    }
    if (FOpen.size() >= MaxOpenFiles) {
        // Files of days gone by are not kept open for ever.
        for (const auto& [name, file] : FOpen) {
            ::close(file.Fd);
        }
        FOpen.clear();
    }
    // O_APPEND puts every write at the current end of the file, even when another process appends
    // to it too.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return -1;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    size = static_cast<std::uint64_t>(opened.st_size);
    FOpen.emplace(path, TOpenFile{fd, opened.st_dev, opened.st_ino});
    return fd;
}

void TLogWriter::Close(const std::string& path) const {
    if (const auto held = FOpen.find(path); held != FOpen.end()) {
        ::close(held->second.Fd);
        FOpen.erase(held);
    }
}

void TLogWriter::Rotate(const std::string& path) const {
    Close(path);
    // With no older files kept, rotation only deletes the file, and the entry starts a new one.
    if (FKeptFiles <= 0) {
        ::unlink(path.c_str());
        return;
    }
    // Renames go highest number first, so each file moves onto a name already freed. With 3 kept,
    // .2 goes to .3, replacing the oldest, then .1 goes to .2 and the file to .1.
    for (int n = FKeptFiles - 1; n >= 1; --n) {
        ::rename((path + "." + std::to_string(n)).c_str(),
                 (path + "." + std::to_string(n + 1)).c_str());
    }
    ::rename(path.c_str(), (path + ".1").c_str());
}

TLogWriter::~TLogWriter() {
    std::lock_guard guard(LogLock());
    for (const auto& [path, file] : FOpen) {
        ::close(file.Fd);
    }
}

void TLogWriter::SetRotation(std::uint64_t maxBytes, int keptFiles) {
    std::lock_guard guard(LogLock());
    FMaxBytes = maxBytes;
    // A negative count is stored as 0, which makes rotation delete the file instead of shifting
    // it.
    FKeptFiles = std::max(keptFiles, 0);
}

std::uint64_t TLogWriter::MaxBytes() const {
    std::lock_guard guard(LogLock());
    return FMaxBytes;
}

int TLogWriter::KeptFiles() const {
    std::lock_guard guard(LogLock());
    return FKeptFiles;
}

void TLogWriter::NoteResult(const std::string& path, bool written, int error) const {
    if (written) {
        FFailing.erase(path);
        return;
    }
    // insert is true only for a path not already failing, so a run of failures gives one report. A
    // successful write erases the path, so the next failure is reported again.
    if (FFailing.insert(path).second && FReport) {
        try {
            FReport(path, std::strerror(error));
        } catch (...) {
            // A failing report must not take the writer down with it.
        }
    }
}

void TLogWriter::SetFailureReport(TFailureReport report) {
    std::lock_guard guard(LogLock());
    FReport = std::move(report);
}

bool TLogWriter::RsessSaveToFile(std::string_view nameFile, std::string_view text) const {
    return Append(nameFile, {}, text, "\r\n");
}

bool TLogWriter::RsessSaveToFile(std::string_view nameFile, std::string_view prefix,
                                 std::string_view text) const {
    return Append(nameFile, prefix, text, "\r\n");
}

bool TLogWriter::SaveTextToFile(std::string_view nameFile, std::string_view text) const {
    if (text.empty() || (nameFile != "CashLogs.txt" && nameFile != "script.txt")) {
        return false;
    }
    return Append(nameFile, {}, text, "\r\n");
}

bool TLogWriter::SafeThreadSaveTextToFile(std::string_view nameFile, std::string_view text,
                                          bool createWriteFile) const {
    if (!createWriteFile || text.empty()) {
        return false;
    }
    return Append(nameFile, {}, text, "\r\n\r\n");
}

TLogWriter& TLogFile::Writer() {
    // As a function-local static, it is built once, on the first call, even when several threads
    // call at once.
    static TLogWriter& writer = []() -> TLogWriter& {
        // Never destroyed: worker threads may still log while the process ends.
        auto* created = new TLogWriter([] { return TProgramFolders::Instance().LogFolder(); },
                                       [](const std::string& path, const std::string& reason) {
                                           std::cerr << ProgramFileName()
                                                     << ": cannot write the log file " << path
                                                     << " (" << reason << "); its entries are lost"
                                                     << std::endl;
                                       });
        const CVeltaConfig& config = TProgramFolders::Instance().Config();
        // The configuration is read once, when the writer is created.
        created->SetRotation(config.LogMaxBytes(), config.LogKeptFiles());
        return *created;
    }();
    return writer;
}

bool TLogFile::RsessSaveToFile(std::string_view nameFile, std::string_view text) {
    return Writer().RsessSaveToFile(nameFile, text);
}

bool TLogFile::SaveTextToFile(std::string_view nameFile, std::string_view text) {
    return Writer().SaveTextToFile(nameFile, text);
}

bool TLogFile::SafeThreadSaveTextToFile(std::string_view nameFile, std::string_view text,
                                        bool createWriteFile) {
    return Writer().SafeThreadSaveTextToFile(nameFile, text, createWriteFile);
}
