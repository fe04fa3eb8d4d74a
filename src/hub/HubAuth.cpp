#include "hub/HubAuth.h"

#include "hub/HubJsonText.h"
#include "hub/HubPassHash.h"

// The hash could not be computed: the TLS library gives SHA-256.
static constexpr const char* NoHashText = "openssl не найден";

std::int32_t THubAuth::Login(const std::string& login, const std::string& pass) {
    Flogin = login;
    Fpass = pass;
    return SendStart ? SendStart() : -1;
}

std::string THubAuth::StartAuth(const std::string& salt) {
    const std::string hash = MakePassHash(Fpass, salt);
    if (hash.empty()) {
        return NoHashText;
    }
    if (SendLogin) {
        SendLogin(Flogin, JsonEscape(hash));
    }
    return {};
}
