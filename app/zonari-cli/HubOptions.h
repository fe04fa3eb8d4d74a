#pragma once
// The hub options of zonari-cli: --hub HOST[:PORT] [--login USER] [--tls]
// [--trust-certificate MD5] [--proxy HOST:PORT [--proxy-login USER]]. Passwords never come
// from the command line (see ReadSecret).

#include <string>
#include <vector>

struct TCliHubOptions {
    bool Given = false;
    std::string Host;
    int Port = 0; // 0 until the options are finished: then 80, or 443 with --tls
    std::string Login;
    bool Tls = false;
    std::string TrustFingerprint; // upper case, "AA:BB:..."
    std::string ProxyHost;
    int ProxyPort = 0;
    std::string ProxyLogin;
};

enum EHubOptionParse { HOP_NotHub, HOP_Taken, HOP_Error };

// Takes args[i] (and its value) when it is a hub option.
EHubOptionParse ParseHubOption(const std::vector<std::string>& args, std::size_t& i,
                               TCliHubOptions& hub, std::string& error);
// Checks what belongs together and fills the default port. False with the reason.
bool FinishHubOptions(TCliHubOptions& hub, std::string& error);

// "AA:BB:..." of 16 bytes in any case, upper-cased; empty when it is not one.
std::string NormaliseFingerprint(const std::string& text);

// The environment variable when it is set, else the terminal without echo when standard
// input is one (the prompt on standard error), else empty.
std::string ReadSecret(const char* environmentName, const std::string& prompt);

extern const char* CliHubUsageText;
