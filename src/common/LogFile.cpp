#include "common/LogFile.h"

#include "common/FileWrite.h"
#include "common/ProgramFolders.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <mutex>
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
    return name.find_first_of(std::string_view("/\\\0\r\n", 5)) == std::string_view::npos;
}

bool TLogWriter::Append(std::string_view nameFile, std::string_view text,
                        std::string_view ending) const {
    if (!IsSafeFileName(nameFile)) {
        return false;
    }
    std::string bytes(text);
    bytes += ending;
    std::lock_guard guard(LogLock());
    const std::string path = FFolder() + std::string(nameFile);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        NoteResult(path, false, errno);
        return false;
    }
    bool written = WriteAll(fd, bytes);
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    NoteResult(path, written, error);
    return written;
}

void TLogWriter::NoteResult(const std::string& path, bool written, int error) const {
    if (written) {
        FFailing.erase(path);
        return;
    }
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
    return Append(nameFile, text, "\r\n");
}

bool TLogWriter::SaveTextToFile(std::string_view nameFile, std::string_view text) const {
    if (text.empty() || (nameFile != "CashLogs.txt" && nameFile != "script.txt")) {
        return false;
    }
    return Append(nameFile, text, "\r\n");
}

bool TLogWriter::SafeThreadSaveTextToFile(std::string_view nameFile, std::string_view text,
                                          bool createWriteFile) const {
    if (!createWriteFile || text.empty()) {
        return false;
    }
    return Append(nameFile, text, "\r\n\r\n");
}

TLogWriter& TLogFile::Writer() {
    static TLogWriter writer([] { return TProgramFolders::Instance().LogFolder(); },
                             [](const std::string& path, const std::string& reason) {
                                 std::cerr << ProgramFileName() << ": cannot write the log file "
                                           << path << " (" << reason << "); its entries are lost"
                                           << std::endl;
                             });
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
