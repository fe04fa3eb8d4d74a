#pragma once
// The proxy dialog without widgets: the options it was given (OldPrm) and the ones being
// edited (curPrm); the fields follow the "used" tick; OK only while something differs.

#include "hub/HubConnecOptions.h"

#include <cstdint>
#include <string>

class TProxyDialogModel {
public:
    explicit TProxyDialogModel(const THubConnecOptions& given);

    const THubConnecOptions& OldPrm() const { return FOldPrm; }
    const THubConnecOptions& curPrm() const { return FCurPrm; }

    void SetUsed(bool used) { FCurPrm.FEnabled = used; }
    void SetHost(std::string host) { FCurPrm.FHost = std::move(host); }
    void SetPort(std::uint16_t port) { FCurPrm.FPort = port; }
    void SetLogin(std::string user) { FCurPrm.FUsername = std::move(user); }
    void SetPasswd(std::string password) { FCurPrm.FPassword = std::move(password); }

    bool FieldsEnabled() const { return FCurPrm.FEnabled; }
    bool OkEnabled() const { return !FCurPrm.Equal(&FOldPrm); }

private:
    THubConnecOptions FOldPrm;
    THubConnecOptions FCurPrm;
};
