#pragma once
// One endpoint of a hub connection: used twice per hub, for the hub itself (operator login
// and password) and for its HTTP proxy (proxy user and password; FEnabled says whether the
// proxy is used at all, it means nothing for the hub endpoint).

#include <cstdint>
#include <string>

class THubConnecOptions {
public:
    THubConnecOptions() { Clear(); }
    virtual ~THubConnecOptions() = default;

    bool FEnabled = false;
    std::string FHost; // host name or IPv4 address
    std::uint16_t FPort = 0;
    std::string FUsername;
    std::string FPassword;

    // false, empty, 0, empty, empty.
    void Clear();
    // Copies all five fields; a missing source fails with "Cannot assign a nil to a
    // THubConnecOptions" (std::invalid_argument).
    void Assign(const THubConnecOptions* Source);
    void AssignTo(THubConnecOptions* Dest) const;
    // False without a source; else the same enabled flag and port, host and user equal
    // ignoring letter case, the password equal exactly.
    bool Equal(const THubConnecOptions* Source) const;
};
