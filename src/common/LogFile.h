#pragma once
// The log writer. Every entry is appended to its file in the log folder as UTF-8 (no
// byte-order mark) with CR LF, in one write, so it is on disk (in the system's hands)
// before the call returns and a crash loses nothing. A file stays open between entries;
// one removed or renamed meanwhile (by hand, by another program of ours rotating it) is
// opened again by its name at the next entry.
//
// A file that would grow beyond the size cap (10 MiB unless set otherwise) is rotated
// before the entry is written: "name" becomes "name.1", "name.1" becomes "name.2" and so on,
// the oldest beyond the files kept (3) goes, and the entry starts a new "name". A single
// entry larger than the cap still goes whole into a file of its own.
//
// An entry that cannot be written is lost, but the failure is reported once per file
// (again only after the file was written in between), so a log that silently stays empty
// cannot happen. All writers of the process share one lock, so entries from several threads
// never interleave.
//
// A file name may come from outside (a hub's host name), so it must be a plain file name:
// empty names, ".", "..", and names holding "/", "\", NUL or a line break are refused.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

class TLogWriter {
public:
    // Told the path of a log file that cannot be written and the system's reason.
    using TFailureReport = std::function<void(const std::string& path, const std::string& reason)>;

    // folder gives the log folder (with a trailing "/") at each entry.
    static constexpr std::uint64_t DefaultMaxBytes = 10ULL * 1024 * 1024;
    static constexpr int DefaultKeptFiles = 3;

    explicit TLogWriter(std::function<std::string()> folder, TFailureReport report = nullptr)
        : FFolder(std::move(folder)), FReport(std::move(report)) {}
    // Closes the files it holds open.
    ~TLogWriter();
    TLogWriter(const TLogWriter&) = delete;
    TLogWriter& operator=(const TLogWriter&) = delete;

    // The size cap of every file and the number of older files kept beside it; a cap of 0
    // lets files grow without limit.
    void SetRotation(std::uint64_t maxBytes, int keptFiles);
    std::uint64_t MaxBytes() const;
    int KeptFiles() const;

    // Replaces the report (the windows show it; the default of the process writes stderr).
    void SetFailureReport(TFailureReport report);

    // Text + CR LF. True when written.
    bool RsessSaveToFile(std::string_view nameFile, std::string_view text) const;
    // Prefix + text + CR LF, put together once (a long text is not copied twice).
    bool RsessSaveToFile(std::string_view nameFile, std::string_view prefix,
                         std::string_view text) const;
    // Text + CR LF, only for "CashLogs.txt" and "script.txt" and a non-empty text.
    bool SaveTextToFile(std::string_view nameFile, std::string_view text) const;
    // Only when createWriteFile is true and the text is not empty: text + CR LF + CR LF.
    bool SafeThreadSaveTextToFile(std::string_view nameFile, std::string_view text,
                                  bool createWriteFile) const;
    // Writes nothing.
    void WriteToLog(std::string_view) const {}

    // True for a name that stays inside the log folder.
    static bool IsSafeFileName(std::string_view nameFile);

private:
    bool Append(std::string_view nameFile, std::string_view prefix, std::string_view text,
                std::string_view ending) const;
    // Under the log lock: reports the first failure of a path, forgets it once written.
    void NoteResult(const std::string& path, bool written, int error) const;
    // Under the log lock: the open descriptor of path (opened when it is not, or when the
    // file under that name is no longer the one held), -1 with errno set on failure; size
    // gets the file's current size.
    int OpenFor(const std::string& path, std::uint64_t& size) const;
    void Close(const std::string& path) const;
    // Under the log lock: shifts path, path.1, ... one number up and drops the oldest.
    void Rotate(const std::string& path) const;

    std::function<std::string()> FFolder;
    TFailureReport FReport;
    mutable std::set<std::string> FFailing;
    struct TOpenFile {
        int Fd;
        std::uint64_t Device;
        std::uint64_t Inode;
    };
    // Beyond this many, the open files are all closed before another is opened.
    static constexpr std::size_t MaxOpenFiles = 32;
    // Open files by path.
    mutable std::map<std::string, TOpenFile> FOpen;
    std::uint64_t FMaxBytes = DefaultMaxBytes;
    int FKeptFiles = DefaultKeptFiles;
};

// The log writer of the process, writing into the log folder of the program folders.
class TLogFile {
public:
    TLogFile() = delete;

    static bool RsessSaveToFile(std::string_view nameFile, std::string_view text);
    static bool SaveTextToFile(std::string_view nameFile, std::string_view text);
    static bool SafeThreadSaveTextToFile(std::string_view nameFile, std::string_view text,
                                         bool createWriteFile);
    static void WriteToLog(std::string_view) {}

    // Reports failures on stderr until SetFailureReport replaces that. Its size cap comes
    // from the common configuration file (section "Log", keys "MaxSizeMiB" and "KeepFiles").
    static TLogWriter& Writer();
};
