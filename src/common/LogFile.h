#pragma once
// The log writer. Every entry opens its file in the log folder, appends the text as UTF-8
// (no byte-order mark) with CR LF, and closes it; log files are never truncated or
// rotated. Failures lose the entry silently. All writers of the process share one lock,
// so entries from several threads never interleave.
//
// A file name may come from outside (a hub's host name), so it must be a plain file name:
// empty names, ".", "..", and names holding "/", "\", NUL or a line break are refused.

#include <functional>
#include <string>
#include <string_view>

class TLogWriter {
public:
    // folder gives the log folder (with a trailing "/") at each entry.
    explicit TLogWriter(std::function<std::string()> folder) : FFolder(std::move(folder)) {}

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

    std::function<std::string()> FFolder;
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

    static const TLogWriter& Writer();
};
