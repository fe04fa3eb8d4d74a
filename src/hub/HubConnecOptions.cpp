/*
 * Copies and compares hub endpoint settings. AssignTo hands over to Dest->Assign, so both
 * directions copy the same five fields, and both throw std::invalid_argument on null.
 */
#include "hub/HubConnecOptions.h"

#include <QString>
#include <stdexcept>

void THubConnecOptions::Clear() {
    FEnabled = false;
    FHost.clear();
    FPort = 0;
    FUsername.clear();
    FPassword.clear();
}

void THubConnecOptions::Assign(const THubConnecOptions* Source) {
    if (Source == nullptr) {
        throw std::invalid_argument("Cannot assign a nil to a THubConnecOptions");
    }
    FEnabled = Source->FEnabled;
    FHost = Source->FHost;
    FPort = Source->FPort;
    FUsername = Source->FUsername;
    FPassword = Source->FPassword;
}

void THubConnecOptions::AssignTo(THubConnecOptions* Dest) const {
    if (Dest == nullptr) {
        throw std::invalid_argument("Cannot assign a THubConnecOptions to a nil");
    }
    Dest->Assign(this);
}

namespace {

// Host and login may hold any letters (a Cyrillic login), so the case is folded by Unicode.
bool SameTextAnyCase(const std::string& a, const std::string& b) {
    // fromStdString reads the bytes as UTF-8, so case is folded for non-ASCII letters too.
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

} // namespace

bool THubConnecOptions::Equal(const THubConnecOptions* Source) const {
    if (Source == nullptr) {
        return false;
    }
    // Flag and port are compared first, so the string conversions are skipped when these already
    // differ.
    return FEnabled == Source->FEnabled && FPort == Source->FPort &&
           SameTextAnyCase(FHost, Source->FHost) && SameTextAnyCase(FUsername, Source->FUsername) &&
           FPassword == Source->FPassword;
}
