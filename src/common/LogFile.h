#pragma once
// The log writer. Every entry opens its file in the log folder, appends the text as UTF-8
// (no byte-order mark) with CR LF, and closes it; log files are never truncated or
// rotated. An entry that cannot be written is lost, but the failure is reported once per
// file (again only after the file was written in between), so a log that silently stays
// empty cannot happen. All writers of the process share one lock, so entries from several
// threads never interleave.
//
// A file name may come from outside (a hub's host name), so it must be a plain file name:
// empty names, ".", "..", and names holding "/", "\", NUL or a line break are refused.

#include <functional>
#include <set>
#include <string>
#include <string_view>

class TLogWriter {
public:
    // Told the path of a log file that cannot be written and the system's reason.
    using TFailureReport = std::function<void(const std::string& path, const std::string& reason)>;

    // folder gives the log folder (with a trailing "/") at each entry.
    explicit TLogWriter(std::function<std::string()> folder, TFailureReport report = nullptr)
        : FFolder(std::move(folder)), FReport(std::move(report)) {}

    // Replaces the report (the windows show it; the default of the process writes stderr).
    void SetFailureReport(TFailureReport report);

    // Text + CR LF. True when written.
    bool RsessSaveToFile(std::string_view nameFile, std::string_view text) const;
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
    bool Append(std::string_view nameFile, std::string_view text, std::string_view ending) const;
    // Under the log lock: reports the first failure of a path, forgets it once written.
    void NoteResult(const std::string& path, bool written, int error) const;

    std::function<std::string()> FFolder;
    TFailureReport FReport;
    mutable std::set<std::string> FFailing;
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

    // Reports failures on stderr until SetFailureReport replaces that.
    static TLogWriter& Writer();
};
