#pragma once
// The traffic log of one hub, "hub_<host>.log" in the log folder: every message received
// (with its line feed) and every request sent, each followed by CR LF. Credentials are
// masked: the password hash of a login request (a logged salt and hash would allow an
// offline guess of the password), and the session token, which opens the hub to anyone who
// holds it: in the answer to a login or restore request, in the restore request itself and
// wherever a known token appears later. A host that is not a plain name (a path, a line
// break) cannot lead the file out of the log folder: such characters become "_".

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

class TLogWriter;

class THubTrafficLog {
public:
    // writer: the process's log writer when none is given.
    explicit THubTrafficLog(std::string_view host, const TLogWriter* writer = nullptr);

    // The file name used for host.
    static std::string FileNameFor(std::string_view host);
    // The request text as it is logged (a login's hash, a restore's token replaced by "***").
    static std::string MaskSecrets(std::string_view requestText);

    void Received(std::string_view message);
    void Sent(std::string_view request);

    const std::string& FileName() const { return FFileName; }

private:
    // The answer text as it is logged; learns the token a login answer carries.
    std::string MaskAnswer(std::string_view message);
    // text with every token seen so far replaced by "***".
    std::string MaskKnownTokens(std::string text) const;

    std::string FFileName;
    const TLogWriter* FWriter;
    // Ids of login and restore requests whose answers carry a token.
    std::set<std::int32_t> FTokenAnswerIds;
    std::set<std::string> FTokens;
};
