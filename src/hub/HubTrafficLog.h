#pragma once
// The traffic log of one hub, "hub_<host>.log" in the log folder: every message received
// (with its line feed) and every request sent, each followed by CR LF. The password hash
// of a login request is masked: a logged salt and hash would allow an offline guess of the
// password. A host that is not a plain name (a path, a line break) cannot lead the file
// out of the log folder: such characters become "_".

#include <string>
#include <string_view>

class TLogWriter;

class THubTrafficLog {
public:
    // writer: the process's log writer when none is given.
    explicit THubTrafficLog(std::string_view host, const TLogWriter* writer = nullptr);

    // The file name used for host.
    static std::string FileNameFor(std::string_view host);
    // The request text as it is logged (a login's hash replaced by "***").
    static std::string MaskSecrets(std::string_view requestText);

    void Received(std::string_view message) const;
    void Sent(std::string_view request) const;

    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
    const TLogWriter* FWriter;
};
